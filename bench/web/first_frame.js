// Navigation to the first presented frame: the demo's page against
// bench/web/bare.html, in turn in the same Chromium, each load in a fresh
// browser context (nothing cached) and timed the same way inside the page:
// performance.now(), counted from the navigation's start, when
// window.talo.framesPresented first becomes 1. The page says it in its
// console: the driver waits for that message without evaluating anything in
// the page, which would take the page's time while it loads.
//   node bench/web/first_frame.js PAGE_FOLDER [PAIRS]
// PAGE_FOLDER holds the demo's index.html. Prints "DEMO_MS BARE_MS" a pair,
// which of the two goes first alternating from pair to pair.
'use strict';

const support = require('../../tests/web/support');

// Put before the page's scripts: whichever object becomes window.talo gets a
// framesPresented that tells the time of the first frame in the console.
function watchFirstFrame() {
    let talo;
    let told = false;
    const watch = (object) => {
        let presented = object.framesPresented || 0;
        Object.defineProperty(object, 'framesPresented', {
            configurable: true,
            enumerable: true,
            get: () => presented,
            set: (count) => {
                if (presented < 1 && count >= 1 && !told) {
                    told = true;
                    console.log(`talo-first-frame ${performance.now()}`);
                }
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
        const told = page.waitForEvent('console', {
            predicate: (message) => message.text().startsWith('talo-first-frame '), timeout: 20000,
        });
        await page.goto(url, { waitUntil: 'commit', timeout: 20000 });
        const message = await told.catch(() => support.fail(`${url} presented no frame within 20 s`));
        return Number(message.text().split(' ')[1]);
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
