// A new size of the window element reaches the program: the trace program
// gets WM_SIZE with the new client size (and with SIZE_MINIMIZED and
// SIZE_RESTORED from the minimise button), and the demo's viewport follows it,
// its picture filling the grown canvas, stretched (the demo loads its
// projection once, for the first client size).
//   node resize_test.js <build>/web <picture_check.js>
'use strict';

const fs = require('fs');
const path = require('path');
const support = require('./support');

const checker = process.argv[3];
// The outer size set, and the client size it leaves inside the layer's
// frame of 8 + 8 by 31 + 8 pixels.
const outer = { width: 800, height: 600 };
const client = { width: 784, height: 561 };
const firstClient = { width: 624, height: 441 };

function resize(page) {
    return page.evaluate((size) => {
        const element = document.getElementById('window');
        element.style.width = `${size.width}px`;
        element.style.height = `${size.height}px`;
    }, outer);
}

async function waitForCanvas(page, size) {
    await support.waitInPage(page, `the canvas did not become ${size.width} x ${size.height}`, 10, (size) => {
        const canvas = document.getElementById('canvas');
        return canvas.width === size.width && canvas.height === size.height;
    }, size);
}

async function traceGetsTheSizes() {
    await support.withPage({ page: 'trace.html' }, async (page) => {
        await support.waitInPage(page, 'the trace program did not wait to be closed', 20,
            () => window.talo && window.talo.lines.includes('wmclose wait'));
        const before = await page.evaluate(() => window.talo.lines.length);
        await resize(page);
        await waitForCanvas(page, client);
        // lparam=client: WM_SIZE's lParam is the size GetClientRect gives then.
        await support.waitInPage(page, 'no WM_SIZE with the client size after the resize', 10,
            (before) => window.talo.lines.slice(before).includes('wmclose proc 0x0005 WM_SIZE 0 lparam=client'), before);

        // The minimise button, twice: SIZE_MINIMIZED, then SIZE_RESTORED at the size it had.
        for (const [type, what] of [[1, 'SIZE_MINIMIZED'], [0, 'SIZE_RESTORED']]) {
            const from = await page.evaluate(() => window.talo.lines.length);
            await page.click('#minimize', { timeout: 5000 });
            await support.waitInPage(page, `no WM_SIZE ${what} after the minimise button`, 10,
                (wanted) => window.talo.lines.slice(wanted.from).includes(wanted.line),
                { from, line: `wmclose proc 0x0005 WM_SIZE ${type} lparam=client` });
        }
        await waitForCanvas(page, client);
        await page.click('#close', { timeout: 5000 });
        await support.waitInPage(page, 'the trace program did not end after its close button', 10,
            () => window.talo.state === 'exited');
    });
}

async function demoFillsTheCanvas(folder) {
    const file = path.join(folder, 'resized.pam');
    let shown = null;
    await support.withPage({ page: 'index.html' }, async (page) => {
        await support.waitInPage(page, 'no frame presented', 20, () => window.talo && window.talo.framesPresented >= 1);
        await waitForCanvas(page, firstClient);
        await resize(page);
        await waitForCanvas(page, client);
        // A few frames later the viewport has long been set.
        shown = await support.canvasAfterFrames(page, client, file);
    });
    const mismatch = support.checkPicture(checker, file, shown.first, shown.last, firstClient);
    if (mismatch) support.fail(`the resized canvas: ${mismatch}`);
}

support.runTest(async () => {
    const folder = support.temporaryFolder('web-resize');
    try {
        await Promise.all([traceGetsTheSizes(), demoFillsTheCanvas(folder)]);
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
});
