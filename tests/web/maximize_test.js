// Maximised by the title bar's button or a double-click on it, the window
// fills the page and restored it has its own size back: the trace program
// gets WM_SIZE with SIZE_MAXIMIZED and SIZE_RESTORED and the client sizes,
// minimising and restoring a maximised window gives SIZE_MAXIMIZED again,
// and the demo's picture fills the maximised canvas.
//   node maximize_test.js <build>/web <picture_check.js>
'use strict';

const fs = require('fs');
const path = require('path');
const support = require('./support');

const checker = process.argv[3];
const viewport = { width: 1024, height: 768 };
// What the layer's frame of 8 + 8 by 31 + 8 pixels leaves of the page, and of the window.
const maximised = { width: viewport.width - 16, height: viewport.height - 39 };
const own = { width: 624, height: 441 };

const ways = {
    button: (page) => page.click('#maximize', { timeout: 5000 }),
    'double-click': (page) => page.dblclick('#title', { timeout: 5000 }),
};

async function waitForCanvas(page, size, after) {
    await support.waitInPage(page, `the canvas did not become ${size.width} x ${size.height} after ${after}`, 10,
        (size) => {
            const canvas = document.getElementById('canvas');
            return canvas.width === size.width && canvas.height === size.height;
        }, size);
}

async function traceGetsTheSizeKinds(way) {
    await support.withPage({ page: 'trace.html', viewport }, async (page) => {
        await support.waitInPage(page, 'the trace program did not wait to be closed', 20,
            () => window.talo && window.talo.lines.includes('wmclose wait'));
        // lparam=client: WM_SIZE's lParam is the size GetClientRect gives then.
        const steps = [
            { what: `maximised by the ${way}`, act: ways[way], kind: 2, size: maximised },
            { what: 'minimised', act: (page) => page.click('#minimize', { timeout: 5000 }), kind: 1 },
            { what: 'shown again', act: (page) => page.click('#minimize', { timeout: 5000 }), kind: 2, size: maximised },
            { what: `restored by the ${way}`, act: ways[way], kind: 0, size: own },
        ];
        for (const step of steps) {
            const from = await page.evaluate(() => window.talo.lines.length);
            await step.act(page);
            await support.waitInPage(page, `no WM_SIZE ${step.kind} with the client size ${step.what}`, 10,
                (wanted) => window.talo.lines.slice(wanted.from).includes(wanted.line),
                { from, line: `wmclose proc 0x0005 WM_SIZE ${step.kind} lparam=client` });
            if (step.size) await waitForCanvas(page, step.size, step.what);
        }
        const title = await page.locator('#title').boundingBox();
        if (title.x < 0 || title.y < 0) support.fail(`restored, the title bar is at ${title.x}, ${title.y}, off the page`);
        await page.click('#close', { timeout: 5000 });
        await support.waitInPage(page, 'the trace program did not end after its close button', 10,
            () => window.talo.state === 'exited');
    });
}

// The demo loads its projection once, for the first client size: the
// maximised picture is that one stretched over the whole canvas.
async function demoFillsTheCanvas(folder) {
    const file = path.join(folder, 'maximised.pam');
    let shown = null;
    await support.withPage({ page: 'index.html', viewport }, async (page) => {
        await support.waitInPage(page, 'no frame presented', 20, () => window.talo && window.talo.framesPresented >= 1);
        await ways.button(page);
        await waitForCanvas(page, maximised, 'the maximise button');
        shown = await support.canvasAfterFrames(page, maximised, file);
    });
    const mismatch = support.checkPicture(checker, file, shown.first, shown.last, own);
    if (mismatch) support.fail(`the maximised canvas: ${mismatch}`);
}

support.runTest(async () => {
    const folder = support.temporaryFolder('web-maximize');
    try {
        await Promise.all([...Object.keys(ways).map(traceGetsTheSizeKinds), demoFillsTheCanvas(folder)]);
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
});
