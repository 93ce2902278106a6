// Navigation to the first presented frame: the demo's page against
// bench/web/bare.html, in turn in the same Chromium, each load in a fresh
// browser context (nothing cached) and timed the same two ways, from the
// navigation's start:
// - by the page's counter: performance.now() when window.talo.framesPresented
//   first becomes 1, which the page says in its console: the driver waits for
//   that message without evaluating anything in the page, which would take
//   the page's time while it loads;
// - on screen: the first frame of the browser's screencast (CDP) that shows
//   the scene's yellow and green, by the frame's own time.
//   node bench/web/first_frame.js PAGE_FOLDER [PAIRS]
// PAGE_FOLDER holds the demo's index.html. Prints "DEMO_MS BARE_MS
// DEMO_SCREEN_MS BARE_SCREEN_MS" a pair, which of the two pages goes first
// alternating from pair to pair.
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

// Whether a screencast frame, a PNG, shows the scene: pixels of its yellow
// and of its green, which nothing else on either page has.
function showsScene(frame) {
    const image = support.decodePng(Buffer.from(frame.data, 'base64'));
    let yellow = 0, green = 0;
    for (let at = 0; at < image.rgba.length; at += 4) {
        const [r, g, b] = image.rgba.subarray(at, at + 3);
        if (g >= 200 && b <= 60) {
            if (r >= 200) ++yellow;
            else if (r <= 60) ++green;
        }
    }
    return yellow >= 10 && green >= 10;
}

// {counter, screen}: ms from the navigation's start to the first frame by
// the page's counter and on screen.
async function firstFrameMs(browser, url) {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    try {
        const page = await context.newPage();
        await page.addInitScript(watchFirstFrame);
        const screencast = await context.newCDPSession(page);
        const frames = [];
        screencast.on('Page.screencastFrame', (frame) => {
            frames.push(frame);
            screencast.send('Page.screencastFrameAck', { sessionId: frame.sessionId }).catch(() => {});
        });
        await screencast.send('Page.startScreencast', { format: 'png' });
        const told = page.waitForEvent('console', {
            predicate: (message) => message.text().startsWith('talo-first-frame '), timeout: 20000,
        });
        await page.goto(url, { waitUntil: 'commit', timeout: 20000 });
        const message = await told.catch(() => support.fail(`${url} presented no frame within 20 s`));
        let checked = 0;
        await support.until(() => {
            for (; checked < frames.length; ++checked) if (showsScene(frames[checked])) return true;
            return false;
        }, 20, 'the scene on screen').catch(() => support.fail(`${url} showed no scene on screen within 20 s`));
        const start = await page.evaluate(() => performance.timeOrigin);
        return { counter: Number(message.text().split(' ')[1]),
            screen: frames[checked].metadata.timestamp * 1000 - start };
    } finally {
        await context.close();
    }
}

async function main() {
    const pages = process.argv[2];
    const pairs = Number(process.argv[3] || 10);
    if (!pages || !Number.isInteger(pairs) || pairs < 1) support.fail('usage: first_frame.js PAGE_FOLDER [PAIRS]');
    const demoPage = await support.serveFolder(pages);
    const barePage = await support.serveFolder(__dirname);
    const browser = await support.launchBrowser();
    try {
        // One load of each first, unmeasured: the browser's own start-up
        // (its GPU process, SwiftShader) falls on neither.
        await firstFrameMs(browser, demoPage.url + 'index.html');
        await firstFrameMs(browser, barePage.url + 'bare.html');
        for (let pair = 1; pair <= pairs; ++pair) {
            let demo, bare;
            if (pair % 2) {
                demo = await firstFrameMs(browser, demoPage.url + 'index.html');
                bare = await firstFrameMs(browser, barePage.url + 'bare.html');
            } else {
                bare = await firstFrameMs(browser, barePage.url + 'bare.html');
                demo = await firstFrameMs(browser, demoPage.url + 'index.html');
            }
            process.stderr.write(`pair ${pair}: demo ${demo.counter.toFixed(1)} ms by its counter, ` +
                `${demo.screen.toFixed(1)} on screen; bare ${bare.counter.toFixed(1)}, ${bare.screen.toFixed(1)}\n`);
            process.stdout.write([demo.counter, bare.counter, demo.screen, bare.screen].map((ms) => ms.toFixed(2))
                .join(' ') + '\n');
        }
    } finally {
        await browser.close();
        demoPage.close();
        barePage.close();
    }
}

main().then(() => process.exit(0), (error) => support.fail(error.stack || String(error)));
