// Navigation to the first presented frame: the demo's page against
// bench/web/bare.html, in turn in the same Chromium, each load in a fresh
// browser context (nothing cached) and timed the same way inside the page:
// performance.now(), counted from the navigation's start, when
// window.talo.framesPresented first becomes 1.
//   node bench/web/first_frame.js PAGE_FOLDER [PAIRS]
// PAGE_FOLDER holds the demo's index.html. Prints "DEMO_MS BARE_MS" a pair,
// which of the two goes first alternating from pair to pair.
'use strict';

const support = require('../../tests/web/support');

// Put before the page's scripts: whichever object becomes window.talo gets a
// framesPresented that notes the time of the first frame.
function watchFirstFrame() {
    let talo;
    const watch = (object) => {
        let presented = object.framesPresented || 0;
        Object.defineProperty(object, 'framesPresented', {
            configurable: true,
            enumerable: true,
            get: () => presented,
            set: (count) => {
                if (presented < 1 && count >= 1 && window.taloFirstFrame === undefined)
                    window.taloFirstFrame = performance.now();
                presented = count;
            },
        });
    };
    Object.defineProperty(window, 'talo', {
        configurable: true,
        enumerable: true,
        get: () => talo,
        set: (value) => {
            talo = value;
            if (value && typeof value === 'object') watch(value);
        },
    });
}

async function firstFrameMs(browser, url) {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    try {
        const page = await context.newPage();
        await page.addInitScript(watchFirstFrame);
        await page.goto(url, { waitUntil: 'commit', timeout: 20000 });
        await page.waitForFunction(() => window.taloFirstFrame !== undefined, undefined, { timeout: 20000, polling: 20 })
            .catch(() => support.fail(`${url} presented no frame within 20 s`));
        return await page.evaluate(() => window.taloFirstFrame);
    } finally {
        await context.close();
    }
}

async function main() {
    const pages = process.argv[2];
    const pairs = Number(process.argv[3] || 10);
    if (!pages || !Number.isInteger(pairs) || pairs < 1) support.fail('usage: first_frame.js PAGE_FOLDER [PAIRS]');
    const demo = await support.serveFolder(pages);
    const bare = await support.serveFolder(__dirname);
    const browser = await support.launchBrowser();
    try {
        // One load of each first, unmeasured: the browser's own start-up
        // (its GPU process, SwiftShader) falls on neither.
        await firstFrameMs(browser, demo.url + 'index.html');
        await firstFrameMs(browser, bare.url + 'bare.html');
        for (let pair = 1; pair <= pairs; ++pair) {
            let demoMs, bareMs;
            if (pair % 2) {
                demoMs = await firstFrameMs(browser, demo.url + 'index.html');
                bareMs = await firstFrameMs(browser, bare.url + 'bare.html');
            } else {
                bareMs = await firstFrameMs(browser, bare.url + 'bare.html');
                demoMs = await firstFrameMs(browser, demo.url + 'index.html');
            }
            process.stderr.write(`pair ${pair}: demo ${demoMs.toFixed(1)} ms, bare ${bareMs.toFixed(1)} ms\n`);
            process.stdout.write(`${demoMs.toFixed(2)} ${bareMs.toFixed(2)}\n`);
        }
    } finally {
        await browser.close();
        demo.close();
        bare.close();
    }
}

main().then(() => process.exit(0), (error) => support.fail(error.stack || String(error)));
