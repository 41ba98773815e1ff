// What the web version's end-to-end test needs besides the browser: PNG
// files, a static server for the site on 127.0.0.1, and pictures compared
// pixel by pixel.

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';

// PNG files: the native pictures are 8-bit RGB, screenshots and saved
// canvases RGB or RGBA (opaque); mismatches are written out as RGB.

function paeth(left, up, upLeft) {
  const estimate = left + up - upLeft;
  const toLeft = Math.abs(estimate - left);
  const toUp = Math.abs(estimate - up);
  const toUpLeft = Math.abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

export function decodePng(file) {
  const data = fs.readFileSync(file);
  let offset = 8;
  let width = 0;
  let height = 0;
  let channels = 3;
  const compressed = [];
  while (offset < data.length) {
    const length = data.readUInt32BE(offset);
    const type = data.toString('latin1', offset + 4, offset + 8);
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.ok(body[8] === 8 && (body[9] === 2 || body[9] === 6) && body[12] === 0,
        `${file}: not 8-bit RGB or RGBA without interlacing`);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      compressed.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(compressed));
  const stride = width * channels;
  const samples = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const left = x >= channels ? samples[y * stride + x - channels] : 0;
      const up = y > 0 ? samples[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? samples[(y - 1) * stride + x - channels] : 0;
      const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
      samples[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  if (channels === 3) {
    return { width, height, rgb: samples };
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; i++) {
    assert.equal(samples[i * 4 + 3], 255, `${file}: a pixel that is not opaque`);
    samples.copy(rgb, i * 3, i * 4, i * 4 + 3);
  }
  return { width, height, rgb };
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buffer) {
  let c = 0xffffffff;
  for (const byte of buffer) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

export function writePng(file, { width, height, rgb }) {
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const lines = [];
  for (let y = 0; y < height; y++) {
    lines.push(Buffer.from([0]), rgb.subarray(y * width * 3, (y + 1) * width * 3));
  }
  fs.writeFileSync(file, Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(lines))),
    chunk('IEND', Buffer.alloc(0)),
  ]));
}

// A picture of width x height RGB pixels cut out of a larger one.
export function crop(picture, left, top, width, height) {
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    const from = ((top + y) * picture.width + left) * 3;
    picture.rgb.copy(rgb, y * width * 3, from, from + width * 3);
  }
  return { width, height, rgb };
}

export function differingPixels(actual, expected) {
  if (actual.width !== expected.width || actual.height !== expected.height) {
    return Math.max(actual.width * actual.height, expected.width * expected.height);
  }
  let count = 0;
  for (let i = 0; i < actual.rgb.length; i += 3) {
    if (actual.rgb[i] !== expected.rgb[i] || actual.rgb[i + 1] !== expected.rgb[i + 1] ||
        actual.rgb[i + 2] !== expected.rgb[i + 2]) {
      count++;
    }
  }
  return count;
}

const mimeTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves the folder on 127.0.0.1 on a port of its own. While `down` is set
// it answers nothing, as a server that is gone; `requests` counts what
// reached it, and `urls` how often each path with its query did.
export async function serveFolder(folder) {
  const root = path.resolve(folder);
  const served = { down: false, requests: 0, urls: new Map() };
  const server = http.createServer((request, response) => {
    if (served.down) {
      request.socket.destroy();
      return;
    }
    served.requests++;
    served.urls.set(request.url, (served.urls.get(request.url) ?? 0) + 1);
    const pathname = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(root, pathname.endsWith('/') ? `${pathname}index.html` : pathname);
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        'content-type': mimeTypes[path.extname(file)] || 'application/octet-stream',
        'cache-control': 'no-cache',
      });
      response.end(body);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  served.origin = `http://127.0.0.1:${server.address().port}`;
  served.close = () => new Promise((resolve) => {
    server.closeAllConnections?.();
    server.close(resolve);
  });
  return served;
}

// Whether something listens on the TCP port on every IPv4 address
// (0.0.0.0), from the kernel's table: no traffic is sent.
export function listensOnAllAddresses(port) {
  const hexPort = port.toString(16).toUpperCase().padStart(4, '0');
  const table = fs.readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1);
  return table.some((line) => {
    const fields = line.trim().split(/\s+/);
    return fields[1] === `00000000:${hexPort}` && fields[3] === '0A';
  });
}

// The trace lines without their times.
export function story(lines) {
  return lines.map((line) => {
    const event = JSON.parse(line);
    delete event.t;
    return JSON.stringify(event);
  });
}

// The environment for a browser, with a UTF-8 locale where this one has none
// (a plain Debian 12 leaves LANG unset, so the locale is POSIX): without one
// Chromium names a download "download" instead of its Japanese name. The
// locale is the first set of LC_ALL, LC_CTYPE and LANG, as the C library
// takes it.
export function withUtf8Locale(environment = process.env) {
  const locale = environment.LC_ALL || environment.LC_CTYPE || environment.LANG || '';
  if (/\.utf-?8(@|$)/i.test(locale)) return { ...environment };
  return { ...environment, LC_ALL: 'C.UTF-8' };
}

// The paths (with their queries) that the server was asked for more than
// once, leaving out those named.
export function fetchedTwice(served, except = []) {
  return [...served.urls].filter(([url, count]) => count > 1 && !except.includes(url))
    .map(([url, count]) => `${url} (${count} times)`);
}

// A server started on port 0, so that it takes a free port itself (no
// port is probed first and bound later, which another test running at the
// same time could take in between), and that prints where it listens:
// resolves, once the printed text matches `said` (its first group the
// port), with { child, port, output() }, output() being all it printed so
// far. Rejects with what it printed when it ends first or stays silent.
export function startServerOnAnyPort(program, args,
  { said = /http:\/\/[\d.]+:(\d+)\//, timeoutMs = 60000, env = process.env } = {}) {
  const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'], env });
  let text = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill();
      reject(new Error(`${program} said no port in ${timeoutMs} ms:\n${text}`));
    }, timeoutMs);
    const take = (chunk) => {
      text += chunk;
      const match = text.match(said);
      if (match) {
        clearTimeout(timer);
        resolve({ child, port: Number(match[1]), output: () => text });
      }
    };
    child.stdout.on('data', take);
    child.stderr.on('data', take);
    child.on('exit', (status) => {
      clearTimeout(timer);
      reject(new Error(`${program} ended (status ${status}) before it said its port:\n${text}`));
    });
  });
}

// The port on 127.0.0.1 that a process listens on, as the system tells it
// (/proc), for a server started on port 0 that does not print the port it
// took; null while it listens on none.
export function listeningPort(pid) {
  let sockets;
  try {
    sockets = new Set(fs.readdirSync(`/proc/${pid}/fd`).map((fd) => {
      try {
        return /^socket:\[(\d+)\]$/.exec(fs.readlinkSync(`/proc/${pid}/fd/${fd}`))?.[1];
      } catch {
        return undefined;
      }
    }).filter(Boolean));
  } catch {
    return null;
  }
  // Each line: slot, local address:port, remote, state (0A: listening), ...,
  // the socket's inode tenth.
  for (const line of fs.readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
    const fields = line.trim().split(/\s+/);
    if (fields.length < 10) continue;
    const [address, port] = fields[1].split(':');
    if (fields[3] === '0A' && address === '0100007F' && sockets.has(fields[9])) return parseInt(port, 16);
  }
  return null;
}

// The reference the page is held to, from the native program and scaler.
// run(name, keys): the headless run for the seed and keys, its picture taken
// by the script itself when the program waits for the next key, as the page
// shows it then (a prompt's cursor included), and the trace up to there; a
// run that the program itself ends leaves no picture. area(picture, width,
// height, fit): the area of width x height real pixels as the native scaler
// fills it.
export function nativeReference({ locus, scaler, workDir, seed }) {
  return {
    run(name, keys) {
      const shot = path.join(workDir, `${name}.expected.png`);
      const trace = path.join(workDir, `${name}.expected.jsonl`);
      execFileSync(locus, ['--headless', '--seed', String(seed), '--keys', `${keys}{shot ${shot}}`, '--trace', trace]);
      return {
        picture: fs.existsSync(shot) ? decodePng(shot) : null,
        trace: fs.readFileSync(trace, 'utf8').split('\n').filter(Boolean),
      };
    },
    area(picture, width, height, fit) {
      const rgb = execFileSync(scaler, [String(width), String(height), fit], {
        input: picture.rgb, maxBuffer: width * height * 3 + 1024,
      });
      return { width, height, rgb };
    },
  };
}
