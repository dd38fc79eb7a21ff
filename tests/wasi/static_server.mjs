// A static web server of one folder on 127.0.0.1, on a port that the system
// picks, as a user hosts the page (README.md: `python3 -m http.server` in its
// folder): GET and HEAD of a file in that folder, 404 for anything else. It
// notes every request it gets, for the test to check.
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join } from 'node:path';

const types = { '.html': 'text/html; charset=utf-8', '.wasm': 'application/wasm' };

export function serve(folder) {
    const requests = [];
    const server = createServer(async (request, response) => {
        requests.push(`${request.method} ${request.url}`);
        const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname.slice(1));
        if (!['GET', 'HEAD'].includes(request.method) || name === '' || name.includes('/') || name.startsWith('.')) {
            response.writeHead(404).end();
            return;
        }
        let body;
        try {
            body = await readFile(join(folder, name));
        } catch {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {
            'content-type': types[extname(name)] ?? 'application/octet-stream',
            'content-length': body.length,
        });
        response.end(request.method === 'HEAD' ? undefined : body);
    });
    return new Promise((resolve, reject) => {
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => {
            resolve({
                origin: `http://127.0.0.1:${server.address().port}`,
                requests,
                close: () => new Promise((done) => server.close(done)),
            });
        });
    });
}
