// The demo's page shows its window, drawn through the one WebGL context the
// page makes (the pixel formats' probe becomes the window's), and the
// window's close button ends the program with status 0, which the page then
// shows; its window goes with it, and the page's button runs it again.
//   node close_test.js <build>/web
'use strict';

const support = require('./support');

// Put before the page's scripts: every WebGL context any canvas gives.
function noteContexts() {
    const made = new Set();
    window.taloWebGLContexts = made;
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        const context = getContext.call(this, kind, ...rest);
        if (context && /webgl/.test(kind)) made.add(context);
        return context;
    };
}

support.runTest(async () => {
    await support.withPage({ page: 'index.html', initScript: noteContexts }, async (page) => {
        await support.waitInPage(page, 'no frame presented', 20,
            () => window.talo && window.talo.state === 'running' && window.talo.framesPresented >= 1);
        const contexts = await page.evaluate(() => {
            const own = document.getElementById('canvas').getContext('webgl');
            const attributes = own.getContextAttributes();
            return { count: window.taloWebGLContexts.size, own: window.taloWebGLContexts.has(own),
                buffers: ['alpha', 'depth', 'stencil'].filter((buffer) => attributes[buffer]).join(' ') };
        });
        if (contexts.count !== 1 || !contexts.own)
            support.fail(`the page made ${contexts.count} WebGL contexts, the window's ${contexts.own ? '' : 'not '}among them; one is all it needs`);
        // The buffers of the format the shell's request chooses: no alpha asked, none given.
        if (contexts.buffers !== 'depth stencil')
            support.fail(`the window's context has "${contexts.buffers}", not "depth stencil"`);
        const title = await page.textContent('#title');
        if (title !== 'TALOWinApp') support.fail(`the title bar says "${title}", not "TALOWinApp"`);
        const status = await page.textContent('#status');
        if (status !== 'running') support.fail(`#status says "${status}" while the program runs`);

        await page.click('#close', { timeout: 5000 });
        await support.waitInPage(page, 'the program did not end after its close button', 10,
            () => window.talo.state === 'exited');
        const exitStatus = await page.evaluate(() => window.talo.exitStatus);
        if (exitStatus !== 0) support.fail(`exit status ${exitStatus} after the close button, not 0`);
        const shown = await page.textContent('#status');
        if (shown !== 'exited with status 0') support.fail(`#status says "${shown}", not "exited with status 0"`);
        // Gone as a destroyed window goes: nothing of it left to see, focus or press.
        const left = await page.evaluate(() => document.querySelectorAll('.winport-window, #canvas, #close').length);
        if (left) support.fail(`${left} elements of the ended program's window are left on the page`);

        await page.getByRole('button', { name: 'Run again', exact: true }).click({ timeout: 5000 });
        await support.waitInPage(page, 'no frame presented after "Run again"', 20,
            () => window.talo && window.talo.state === 'running' && window.talo.framesPresented >= 1 &&
                document.getElementById('status').textContent === 'running');
    });
});
