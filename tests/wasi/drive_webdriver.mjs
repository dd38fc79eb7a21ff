// WebKitGTK's rows see less: with no console, only what the page hears after
// its load, and the requests over http, reach the checks, so the first run
// after each load is judged by what the page shows.
// Drives WebKitGTK's MiniBrowser through WebKitWebDriver, in the W3C WebDriver
// protocol over HTTP (Node's fetch), for page_checks.mjs. MiniBrowser draws
// its window on an Xvfb display of its own, which Xvfb numbers itself
// (-displayfd), so that two such tests can run at once. WebDriver has no
// console and no network log: page_checks.mjs listens in the page, and the
// server over http notes every request it gets. WebKitGTK has no phone
// emulation: the phone size is a window of 390x844 CSS pixels.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// MiniBrowser's toolbar would keep its window wider than a phone's screen.
const toolbar_style = 'headerbar, toolbar, entry, button { min-width: 0; min-height: 0; margin: 0; padding: 0; }\n';
const keys = {
    Tab: '\uE004',
    Enter: '\uE007',
    Space: '\uE00D',
    ArrowRight: '\uE014',
    ArrowLeft: '\uE012',
    ArrowDown: '\uE015',
    ArrowUp: '\uE013',
    Home: '\uE011',
    End: '\uE010',
    S: 's',
    M: 'm',
    Shift: '\uE008',
};

function free_port() {
    return new Promise((resolve, reject) => {
        const server = createServer();
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

// Starts Xvfb on the first free display and resolves to its name.
function start_xvfb(children) {
    return new Promise((resolve, reject) => {
        const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
            stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
        });
        children.push(xvfb);
        let said = '';
        let number = '';
        xvfb.stderr.on('data', (data) => {
            said += data;
        });
        xvfb.stdio[3].on('data', (data) => {
            number += data;
            if (number.endsWith('\n')) {
                resolve(`:${number.trim()}`);
            }
        });
        xvfb.on('error', reject);
        xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with status ${code} before it named its display: ${said}`)));
    });
}

async function wait_for(what, attempt) {
    const deadline = Date.now() + 20000;
    for (;;) {
        try {
            return await attempt();
        } catch (error) {
            if (Date.now() > deadline) {
                throw new Error(`${what}: ${error.message}`);
            }
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
    }
}

export async function launch(webdriver, minibrowser) {
    const children = [];
    const home = mkdtempSync(join(tmpdir(), 'kelbo12-webkit-'));
    let session;
    let base;
    let version;
    async function call(method, path, body) {
        const response = await fetch(`${base}${path}`, {
            method,
            headers: { 'content-type': 'application/json' },
            body: body === undefined ? undefined : JSON.stringify(body),
        });
        const answer = await response.json();
        if (!response.ok) {
            throw new Error(`WebDriver ${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
        }
        return answer.value;
    }
    const in_session = (method, path, body) => call(method, `/session/${session}${path}`, body);
    async function close() {
        try {
            if (session !== undefined) {
                await in_session('DELETE', '');
            }
        } finally {
            for (const child of children.reverse()) {
                if (child.exitCode === null && child.signalCode === null) {
                    const ended = new Promise((resolve) => child.once('exit', resolve));
                    child.kill();
                    await ended;
                }
            }
            rmSync(home, { recursive: true, force: true });
        }
    }

    try {
        const display = await start_xvfb(children);
        mkdirSync(join(home, 'config', 'gtk-3.0'), { recursive: true });
        writeFileSync(join(home, 'config', 'gtk-3.0', 'gtk.css'), toolbar_style);
        const port = await free_port();
        const environment = {
            ...process.env,
            DISPLAY: display,
            GDK_BACKEND: 'x11',
            HOME: home,
            XDG_CONFIG_HOME: join(home, 'config'),
            XDG_CACHE_HOME: join(home, 'cache'),
            XDG_DATA_HOME: join(home, 'data'),
            // Xvfb has no GPU: with its tiles painted through Mesa's software GL (llvmpipe) as well as
            // composited there, WebKitGTK's web process crashed in that GL now and then under load.
            // Painted on the CPU, only the compositor uses it.
            WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1',
            // A fresh profile each time: a cache of shaders would only be written.
            MESA_SHADER_CACHE_DISABLE: 'true',
        };
        delete environment.WAYLAND_DISPLAY;
        const driver = spawn(webdriver, [`--port=${port}`], { env: environment, stdio: ['ignore', 'ignore', 'inherit'] });
        children.push(driver);
        base = `http://127.0.0.1:${port}`;
        await wait_for(`${webdriver} did not answer on port ${port}`, () => call('GET', '/status'));
        const created = await call('POST', '/session', {
            capabilities: {
                alwaysMatch: { 'webkitgtk:browserOptions': { binary: minibrowser, args: ['--automation'] } },
            },
        });
        session = created.sessionId;
        version = `MiniBrowser, WebKitGTK ${created.capabilities.browserVersion}`;
    } catch (error) {
        await close();
        throw error;
    }

    const run = (script, args) => in_session('POST', '/execute/sync', { script, args });
    async function keyboard(actions) {
        await in_session('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
        await in_session('DELETE', '/actions');
    }
    return {
        version,
        user_agent: await run('return navigator.userAgent', []),
        async set_size(width, height) {
            const pause = () => new Promise((resolve) => setTimeout(resolve, 50));
            // The page's size once two reads 50 ms apart agree, and it fits the window asked for: a page
            // larger than its window is one that has not yet taken the window's new size.
            const settled_inner_size = async (rect) => {
                let seen = await run('return [innerWidth, innerHeight]', []);
                for (let read = 0; read < 100; read += 1) {
                    await pause();
                    const now = await run('return [innerWidth, innerHeight]', []);
                    if (now[0] === seen[0] && now[1] === seen[1] && now[0] <= rect.width && now[1] <= rect.height) {
                        return now;
                    }
                    seen = now;
                }
                throw new Error(`the page is ${seen[0]}x${seen[1]} in a window of ${rect.width}x${rect.height}`);
            };
            // The window holds the toolbar besides the page, so it is grown by what that takes; and
            // WebKitGTK may still report the size before a resize once the call has returned, so the
            // window is set again from what the page then has until the page has the size asked for.
            let rect = { width, height };
            let inner = [];
            for (let attempt = 0; attempt < 10; attempt += 1) {
                await in_session('POST', '/window/rect', rect);
                inner = await settled_inner_size(rect);
                if (inner[0] === width && inner[1] === height) {
                    return;
                }
                rect = {
                    width: Math.max(width, width + rect.width - inner[0]),
                    height: Math.max(height, height + rect.height - inner[1]),
                };
            }
            throw new Error(`the page is ${inner[0]}x${inner[1]}, not ${width}x${height}, after 10 resizes`);
        },
        async open(url) {
            await in_session('POST', '/url', { url });
        },
        async reload() {
            await in_session('POST', '/refresh', {});
        },
        evaluate: (fn, ...args) => run(`return (${fn}).apply(null, arguments);`, args),
        async evaluate_source(text) {
            await run(`${text}\nreturn null;`, []);
        },
        async press(key, shift) {
            const pressed = [
                { type: 'keyDown', value: keys[key] },
                { type: 'keyUp', value: keys[key] },
            ];
            await keyboard(
                shift
                    ? [{ type: 'keyDown', value: keys.Shift }, ...pressed, { type: 'keyUp', value: keys.Shift }]
                    : pressed,
            );
        },
        async click(selector) {
            const element = await in_session('POST', '/element', { using: 'css selector', value: selector });
            await in_session('POST', `/element/${Object.values(element)[0]}/click`, {});
        },
        async screenshot(path) {
            writeFileSync(path, Buffer.from(await in_session('GET', '/screenshot'), 'base64'));
        },
        async enter_frame(selector) {
            const element = await in_session('POST', '/element', { using: 'css selector', value: selector });
            await in_session('POST', '/frame', { id: element });
        },
        async leave_frame() {
            await in_session('POST', '/frame', { id: null });
        },
        problems: () => [],
        close,
    };
}
