// What the browser tests and the web benchmarks share: Debian's Chromium
// driven through playwright-core, the page folder served over 127.0.0.1,
// bounded waits that fail with one line, and PNG and PAM files.
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

// ctest stops a test after TALO_TEST_TIMEOUT (300 s); every test ends well
// before, saying what it waited for.
const TEST_DEADLINE_MS = 50000;

// ctest's SKIP_RETURN_CODE for these tests: no browser or driver here.
const SKIPPED = 77;

function fail(line) {
    process.stderr.write(`FAIL: ${line}\n`);
    process.exit(1);
}

// scripts/test sets TALO_WEB_REQUIRE_BROWSER: there a missing browser is
// a failure, not a skipped test.
function skipOrFail(line) {
    if (process.env.TALO_WEB_REQUIRE_BROWSER) fail(line);
    process.stdout.write(`SKIPPED: ${line}\n`);
    process.exit(SKIPPED);
}

function chromiumPath() {
    return process.env.TALO_CHROMIUM || '/usr/bin/chromium';
}

function playwright() {
    try {
        return require('playwright-core');
    } catch (error) {
        return skipOrFail('no playwright-core: run "npm ci" at the top of the source tree');
    }
}

// Headless Chromium drawing WebGL on SwiftShader, the same on any machine;
// no sandbox as root, which Chromium refuses to run it under.
async function launchBrowser(extraArgs = []) {
    const { chromium } = playwright();
    const executable = chromiumPath();
    if (!fs.existsSync(executable)) skipOrFail(`no Chromium at ${executable} (Debian: chromium; TALO_CHROMIUM names another)`);
    const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', ...extraArgs];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    // headless: false, so that playwright adds no --headless of its own beside ours.
    return chromium.launch({ executablePath: executable, headless: false, args, timeout: 30000 });
}

const CONTENT_TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
};

// Serves the files of one folder, nothing above it, on a free port of
// 127.0.0.1; nothing is cached, so every navigation loads the page afresh.
function serveFolder(folder) {
    const root = path.resolve(folder);
    const server = http.createServer((request, response) => {
        const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
        const file = path.resolve(root, '.' + (name.endsWith('/') ? name + 'index.html' : name));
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
                'Content-Type': CONTENT_TYPES[path.extname(file)] || 'application/octet-stream',
                'Cache-Control': 'no-store',
            });
            response.end(body);
        });
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(0, '127.0.0.1', () => {
            resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() });
        });
    });
}

// The folder of the pages, the test's first argument: <build>/web.
function pageFolder() {
    const folder = process.argv[2] && path.resolve(process.argv[2]);
    if (!folder || !fs.existsSync(folder)) fail(`no page folder: pass <build>/web first (given: ${folder})`);
    return folder;
}

// What the page says of itself, for failure lines.
async function pageSummary(page) {
    try {
        return await page.evaluate(() => {
            const talo = window.talo;
            if (!talo) return 'no window.talo';
            const last = (talo.lines || []).slice(-5).join(' | ');
            return `state ${talo.state}, exitStatus ${talo.exitStatus}, ${talo.framesPresented} frames presented` +
                (last ? `, last lines: ${last}` : '');
        });
    } catch (error) {
        return `the page cannot be read: ${error.message.split('\n')[0]}`;
    }
}

// Waits up to `seconds` for the predicate, run in the page, to be true; else
// fails with what it waited for and what the page shows.
async function waitInPage(page, what, seconds, predicate, argument) {
    try {
        await page.waitForFunction(predicate, argument, { timeout: seconds * 1000, polling: 50 });
    } catch (error) {
        fail(`${what} within ${seconds} s: ${await pageSummary(page)}`);
    }
}

// What the browser says of a page that works as it should: a captured frame
// is read back from an opaque drawing buffer, which Chromium's GPU process
// notes once as a stall.
const EXPECTED_CONSOLE = /GL Driver Message \(OpenGL, Performance, .*\): GPU stall due to ReadPixels/;

// Resolves once condition() is true in this process; rejects after `seconds`.
function until(condition, seconds, what) {
    return new Promise((resolve, reject) => {
        const giveUp = Date.now() + seconds * 1000;
        const check = () => {
            if (condition()) resolve();
            else if (Date.now() > giveUp) reject(new Error(`${what} within ${seconds} s`));
            else setTimeout(check, 20);
        };
        check();
    });
}

// Opens a page of the folder in a fresh browser, logging its console and
// errors to our stdout, and runs the test body with it; a warning or an
// error in the browser's console, an uncaught exception, or a request that
// fails or is answered with an error (a favicon the page never named), fails
// the test after it, unless options.tolerate matches it (the program's own lines go to #console, not there);
// options.prepare(page) runs before it loads (routes, listeners). The whole
// test has one deadline; the browser and the server go whatever happens.
async function withPage(options, body) {
    const deadline = setTimeout(() => fail(`the test did not end within ${TEST_DEADLINE_MS / 1000} s`), TEST_DEADLINE_MS);
    deadline.unref();
    const server = await serveFolder(options.folder || pageFolder());
    const browser = await launchBrowser(options.browserArgs);
    const complaints = [];
    try {
        const page = await browser.newPage({ viewport: options.viewport || { width: 1024, height: 768 } });
        page.on('console', (message) => {
            process.stdout.write(`console: ${message.text()}\n`);
            if (EXPECTED_CONSOLE.test(message.text())) return;
            if (message.type() === 'warning' || message.type() === 'error')
                complaints.push(`console ${message.type()}: ${message.text()}`);
        });
        page.on('requestfailed', (request) => {
            complaints.push(`request failed: ${request.url()} (${request.failure() && request.failure().errorText})`);
        });
        page.on('response', (response) => {
            if (response.status() >= 400) complaints.push(`request answered ${response.status()}: ${response.url()}`);
        });
        page.on('pageerror', (error) => {
            process.stdout.write(`page error: ${error.message}\n`);
            complaints.push(`page error: ${error.message}`);
        });
        if (options.initScript) await page.addInitScript(options.initScript);
        if (options.prepare) await options.prepare(page);
        const url = server.url + options.page;
        await page.goto(url, { timeout: 20000 });
        await body(page, url);
        const unexpected = complaints.filter((complaint) => !(options.tolerate && options.tolerate.test(complaint)));
        if (unexpected.length) fail(`${options.page}: ${unexpected.join('; ')}`);
    } finally {
        await browser.close().catch(() => {});
        server.close();
    }
}

// Runs an async test body: any exception fails the test with its message.
function runTest(body) {
    body().then(
        () => process.exit(0),
        (error) => fail(error && error.stack ? error.stack : String(error)),
    );
}

function dataUrlBytes(url) {
    const match = /^data:image\/png;base64,(.*)$/s.exec(url || '');
    if (!match) return null;
    return Buffer.from(match[1], 'base64');
}

// An 8-bit, non-interlaced PNG of colour type 2 (RGB) or 6 (RGBA) as RGBA
// rows, top first; what canvas and libpng write. Throws on anything else.
function decodePng(bytes) {
    const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    if (bytes.length < 8 || !bytes.subarray(0, 8).equals(signature)) throw new Error('not a PNG file');
    let width = 0, height = 0, colourType = -1;
    const data = [];
    for (let at = 8; at + 8 <= bytes.length;) {
        const length = bytes.readUInt32BE(at);
        const type = bytes.toString('latin1', at + 4, at + 8);
        const chunk = bytes.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = chunk.readUInt32BE(0);
            height = chunk.readUInt32BE(4);
            const depth = chunk[8], interlace = chunk[12];
            colourType = chunk[9];
            if (depth !== 8 || (colourType !== 2 && colourType !== 6) || interlace !== 0)
                throw new Error(`unsupported PNG: depth ${depth}, colour type ${colourType}, interlace ${interlace}`);
        } else if (type === 'IDAT') {
            data.push(chunk);
        } else if (type === 'IEND') {
            break;
        }
        at += 12 + length;
    }
    if (!width || !height) throw new Error('PNG without a header');
    const channels = colourType === 6 ? 4 : 3;
    const stride = width * channels;
    const raw = zlib.inflateSync(Buffer.concat(data));
    if (raw.length !== (stride + 1) * height) throw new Error('PNG data of the wrong length');
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const out = rows.subarray(y * stride, (y + 1) * stride);
        const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
        for (let x = 0; x < stride; ++x) {
            const a = x >= channels ? out[x - channels] : 0;
            const b = up[x];
            const c = x >= channels ? up[x - channels] : 0;
            let value;
            switch (filter) {
            case 0: value = 0; break;
            case 1: value = a; break;
            case 2: value = b; break;
            case 3: value = (a + b) >> 1; break;
            case 4: {
                const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
                value = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default: throw new Error(`PNG row ${y} has filter ${filter}`);
            }
            out[x] = (line[x] + value) & 0xff;
        }
    }
    let rgba = rows;
    if (channels === 3) {
        rgba = Buffer.alloc(width * height * 4);
        for (let i = 0, j = 0; i < rows.length; i += 3, j += 4) {
            rgba[j] = rows[i];
            rgba[j + 1] = rows[i + 1];
            rgba[j + 2] = rows[i + 2];
            rgba[j + 3] = 255;
        }
    }
    return { width, height, rgba };
}

// Netpbm's PAM: a short text header and the RGBA bytes, which the picture
// checker reads without a PNG library.
function writePam(file, image) {
    const header = `P7\nWIDTH ${image.width}\nHEIGHT ${image.height}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n`;
    fs.writeFileSync(file, Buffer.concat([Buffer.from(header, 'latin1'), image.rgba]));
}

// Runs picture_check (tests/web/picture_check.cpp) under Node on a PAM file:
// null when the picture shows one of the frames from first to last, else
// what the checker says. projection: the client size the demo projected for.
function checkPicture(checker, file, first, last, projection) {
    const args = ['--no-experimental-fetch', checker, file, String(first), String(last)];
    if (projection) args.push(String(projection.width), String(projection.height));
    try {
        execFileSync(process.execPath, args, { encoding: 'utf8', timeout: 20000, stdio: ['ignore', 'pipe', 'pipe'] });
        return null;
    } catch (error) {
        return [(error.stdout || '').trim(), (error.stderr || '').trim()].filter(Boolean).join('\n') || error.message;
    }
}

// A screenshot of the canvas of `size`, a few frames after it took that size,
// written to `file`; the frames it may show, for checkPicture.
async function canvasAfterFrames(page, size, file) {
    const before = await page.evaluate(() => window.talo.framesPresented);
    await waitInPage(page, 'no frames after the canvas took its size', 10,
        (before) => window.talo.framesPresented >= before + 5, before);
    const first = await page.evaluate(() => window.talo.framesPresented);
    const png = await page.locator('#canvas').screenshot({ timeout: 10000 });
    const last = await page.evaluate(() => window.talo.framesPresented);
    const image = decodePng(png);
    if (image.width !== size.width || image.height !== size.height)
        fail(`the canvas shows ${image.width} x ${image.height} pixels, not ${size.width} x ${size.height}`);
    writePam(file, image);
    return { first: Math.max(first - 3, 0), last: last + 2 };
}

function temporaryFolder(name) {
    return fs.mkdtempSync(path.join(os.tmpdir(), `talo-${name}-`));
}

module.exports = {
    SKIPPED, fail, skipOrFail, launchBrowser, serveFolder, pageFolder, pageSummary, waitInPage, until, withPage, runTest,
    dataUrlBytes, decodePng, writePam, checkPicture, canvasAfterFrames, temporaryFolder,
};
