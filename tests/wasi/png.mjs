// Reads a PNG that a browser wrote as its screenshot into rows of RGB pixels,
// with Node's zlib alone: 8 bits a channel, grey or RGB, with or without alpha,
// not interlaced, which is what Chromium, Firefox and WebKitGTK write.
import { inflateSync } from 'node:zlib';

const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const channels_of_type = { 0: 1, 2: 3, 4: 2, 6: 4 };

function paeth(left, up, up_left) {
    const estimate = left + up - up_left;
    const to_left = Math.abs(estimate - left);
    const to_up = Math.abs(estimate - up);
    const to_up_left = Math.abs(estimate - up_left);
    if (to_left <= to_up && to_left <= to_up_left) {
        return left;
    }
    return to_up <= to_up_left ? up : up_left;
}

// Undoes each scanline's filter in place; RAW holds each line's filter byte before it.
function unfilter(raw, height, stride, bytes_per_pixel) {
    const pixels = Buffer.alloc(height * stride);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const at = y * stride;
        for (let x = 0; x < stride; ++x) {
            const left = x >= bytes_per_pixel ? pixels[at + x - bytes_per_pixel] : 0;
            const up = y > 0 ? pixels[at - stride + x] : 0;
            const up_left = y > 0 && x >= bytes_per_pixel ? pixels[at - stride + x - bytes_per_pixel] : 0;
            const predicted = [0, left, up, (left + up) >> 1, paeth(left, up, up_left)][filter];
            if (predicted === undefined) {
                throw new Error(`the PNG's line ${y} has the unknown filter ${filter}`);
            }
            pixels[at + x] = (line[x] + predicted) & 0xff;
        }
    }
    return pixels;
}

// { width, height, rgb(x, y) }: the pixel's [red, green, blue], its alpha ignored.
export function read_png(file) {
    if (!file.subarray(0, 8).equals(signature)) {
        throw new Error('the screenshot is not a PNG');
    }
    let header;
    const data = [];
    for (let at = 8; at < file.length; ) {
        const length = file.readUInt32BE(at);
        const type = file.toString('latin1', at + 4, at + 8);
        const body = file.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], type: body[9], interlace: body[12] };
        } else if (type === 'IDAT') {
            data.push(body);
        } else if (type === 'IEND') {
            break;
        }
        at += 12 + length;
    }
    const channels = channels_of_type[header?.type];
    if (header === undefined || header.depth !== 8 || channels === undefined || header.interlace !== 0) {
        throw new Error(`the screenshot is a PNG of a kind this reader does not take (${JSON.stringify(header)})`);
    }
    const { width, height } = header;
    const stride = width * channels;
    const pixels = unfilter(inflateSync(Buffer.concat(data)), height, stride, channels);
    const colour = channels >= 3;
    return {
        width,
        height,
        rgb(x, y) {
            const at = y * stride + x * channels;
            return colour ? [pixels[at], pixels[at + 1], pixels[at + 2]] : [pixels[at], pixels[at], pixels[at]];
        },
    };
}
