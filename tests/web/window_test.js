// The window element as a desktop user has a window: the page and its status
// line are named after it and the page asks for nothing it cannot get, the
// window, its buttons and its canvas have names and the status line is
// announced, the title bar drags it within the page, a phone's viewport shows
// it whole, scaled down, a viewport that shrinks brings it back, and
// minimised it renders on as the demo's loop asks.
//   node window_test.js <build>/web
'use strict';

const support = require('./support');

function running(page) {
    return support.waitInPage(page, 'no frame presented', 20,
        () => window.talo && window.talo.state === 'running' && window.talo.framesPresented >= 1);
}

async function namesAndAnnouncements() {
    const requested = [];
    await support.withPage({ page: 'index.html' }, async (page) => {
        page.on('request', (request) => requested.push(new URL(request.url()).pathname));
        await running(page);
        const failures = [];
        const title = await page.title();
        if (title !== 'TALOWinApp') failures.push(`the page's title is "${title}", not the window's "TALOWinApp"`);
        const named = await page.getByRole('img', { name: 'TALOWinApp' }).evaluateAll(
            (found) => found.map((element) => element.id));
        if (named.join() !== 'canvas') failures.push(`the images named "TALOWinApp" are [${named}], not the canvas`);
        const windows = await page.getByRole('dialog', { name: 'TALOWinApp' }).evaluateAll(
            (found) => found.map((element) => element.id));
        if (windows.join() !== 'window') failures.push(`the windows named "TALOWinApp" are [${windows}], not #window`);
        const program = await page.textContent('#program');
        if (program !== 'TALOWinApp') failures.push(`the status line names the program "${program}"`);
        // Each button by its name, before and after it changes what it does.
        const buttons = async (when, names) => {
            for (const [id, name] of Object.entries(names)) {
                const found = await page.getByRole('button', { name, exact: true }).evaluateAll(
                    (all) => all.map((element) => element.id));
                if (!found.includes(id)) failures.push(`${when}, no button #${id} named "${name}" (named so: [${found}])`);
            }
        };
        await buttons('at the start', { minimize: 'Minimise', maximize: 'Maximise', close: 'Close' });
        await page.click('#maximize', { timeout: 5000 });
        await buttons('maximised', { maximize: 'Restore' });
        await page.click('#minimize', { timeout: 5000 });
        await buttons('maximised and minimised', { minimize: 'Restore' });
        const live = await page.evaluate(() => {
            const status = document.getElementById('status');
            const region = status.closest('[aria-live]');
            return region && region.getAttribute('aria-live');
        });
        if (live !== 'polite') failures.push(`#status is in no polite live region (aria-live ${live})`);
        // Long enough after the first frame for a browser's own look for an icon.
        await page.waitForTimeout(500);
        if (requested.includes('/favicon.ico')) failures.push('the page asked for /favicon.ico');
        if (failures.length) support.fail(failures.join('\n'));
    });
}

async function draggedByTheTitleBar() {
    await support.withPage({ page: 'index.html' }, async (page) => {
        await running(page);
        const place = () => page.evaluate(() => {
            const rect = document.getElementById('window').getBoundingClientRect();
            const bar = document.querySelector('#window .winport-titlebar').getBoundingClientRect();
            return { x: rect.left + scrollX, y: rect.top + scrollY, width: rect.width, bar: bar.height,
                pageWidth: document.documentElement.clientWidth, pageHeight: document.documentElement.clientHeight };
        });
        // Where each drag leaves the window, from where it was and the page
        // it is on now (which may have grown a scroll bar): the page's corner
        // and its viewport's far side hold it.
        const drags = [
            { what: 'down and right', by: { x: 120, y: 60 }, to: (at) => ({ x: at.x + 120, y: at.y + 60 }) },
            { what: 'past the top left corner', by: { x: -2000, y: -2000 }, to: () => ({ x: 0, y: 0 }) },
            { what: 'past the bottom right corner', by: { x: 3000, y: 3000 },
                to: (at, now) => ({ x: now.pageWidth - at.width, y: now.pageHeight - at.bar }) },
        ];
        const failures = [];
        for (const drag of drags) {
            const at = await place();
            const title = await page.locator('#title').boundingBox();
            const from = { x: title.x + 20, y: title.y + title.height / 2 };
            await page.mouse.move(from.x, from.y);
            await page.mouse.down();
            await page.mouse.move(from.x + drag.by.x, from.y + drag.by.y, { steps: 5 });
            await page.mouse.up();
            const now = await place();
            const wanted = drag.to(at, now);
            if (Math.abs(now.x - wanted.x) > 1 || Math.abs(now.y - wanted.y) > 1)
                failures.push(`dragged ${drag.what}: at ${now.x}, ${now.y}, not ${wanted.x}, ${wanted.y}`);
        }
        const canvas = await page.evaluate(() => [canvas.width, canvas.height].join(' x '));
        if (canvas !== '624 x 441') failures.push(`the drags made the canvas ${canvas}`);
        if (failures.length) support.fail(failures.join('\n'));
    });
}

// Run in the page: where the window is, which of its title bar's parts
// leave the viewport, and whether the page scrolls sideways.
function placement() {
    const view = document.documentElement;
    const inside = (id) => {
        const box = document.getElementById(id).getBoundingClientRect();
        return box.left >= 0 && box.top >= 0 && box.right <= view.clientWidth && box.bottom <= view.clientHeight;
    };
    const box = document.getElementById('window').getBoundingClientRect();
    return { window: [box.left, box.top, box.width, box.height].map(Math.round).join(', '),
        offScreen: ['title', 'minimize', 'maximize', 'close'].filter((id) => !inside(id)),
        sideways: view.scrollWidth > view.clientWidth,
        canvas: [canvas.width, canvas.height].join(' x ') };
}

// A phone's viewport shows the whole window, scaled down to its width; the
// program keeps its client size.
async function phoneViewport() {
    await support.withPage({ page: 'index.html', viewport: { width: 390, height: 844 } }, async (page) => {
        await running(page);
        const shown = await page.evaluate(placement);
        const failures = [];
        if (shown.offScreen.length) failures.push(`at ${shown.window}, [${shown.offScreen}] leave the viewport`);
        if (shown.sideways) failures.push(`the page scrolls sideways with the window at ${shown.window}`);
        if (shown.canvas !== '624 x 441') failures.push(`the canvas is ${shown.canvas}, not the program's 624 x 441`);
        if (failures.length) support.fail(`at 390 x 844: ${failures.join('; ')}`);
        await page.locator('#close').click({ timeout: 5000, noWaitAfter: true });
        await support.waitInPage(page, 'the program did not end after its close button on a phone', 10,
            () => window.talo.state === 'exited');
    });
}

// A window dragged to the lower right comes back when the viewport shrinks.
async function broughtBack() {
    await support.withPage({ page: 'index.html' }, async (page) => {
        await running(page);
        const title = await page.locator('#title').boundingBox();
        await page.mouse.move(title.x + 20, title.y + 5);
        await page.mouse.down();
        await page.mouse.move(title.x + 3000, title.y + 3000, { steps: 5 });
        await page.mouse.up();
        await page.setViewportSize({ width: 500, height: 400 });
        await support.waitInPage(page, 'the window\'s title bar not back in a viewport shrunk to 500 x 400', 10,
            `(${placement})().offScreen.length === 0`);
        const shown = await page.evaluate(placement);
        if (shown.sideways) support.fail(`the shrunk page scrolls sideways with the window at ${shown.window}`);
    });
}

async function rendersOnMinimised() {
    await support.withPage({ page: 'index.html' }, async (page) => {
        await running(page);
        await page.click('#minimize', { timeout: 5000 });
        const before = await page.evaluate(() => window.talo.framesPresented);
        await support.waitInPage(page, 'fewer than 20 frames presented while minimised', 10,
            (before) => window.talo.framesPresented >= before + 20, before);
        const hidden = await page.evaluate(() => getComputedStyle(document.getElementById('canvas')).display);
        if (hidden !== 'none') support.fail(`the minimised window shows its canvas (display ${hidden})`);
    });
}

support.runTest(async () => {
    await Promise.all([namesAndAnnouncements(), draggedByTheTitleBar(), phoneViewport(), broughtBack(), rendersOnMinimised()]);
});
