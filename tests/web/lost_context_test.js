// A WebGL context the browser takes back ends the program, as a lost X
// connection does on Linux: one line of the layer and status 1.
//   node lost_context_test.js <build>/web
'use strict';

const support = require('./support');

support.runTest(async () => {
    await support.withPage({ page: 'index.html' }, async (page) => {
        await support.waitInPage(page, 'no frame presented', 20, () => window.talo && window.talo.framesPresented >= 2);
        const lost = await page.evaluate(() => {
            // The canvas's own context: getContext gives back the one it has.
            const extension = document.getElementById('canvas').getContext('webgl').getExtension('WEBGL_lose_context');
            if (extension) extension.loseContext();
            return !!extension;
        });
        if (!lost) support.fail('the browser has no WEBGL_lose_context to lose the context with');
        await support.waitInPage(page, 'the program did not end after losing its context', 10,
            () => window.talo.state === 'exited');
        const talo = await page.evaluate(() => ({ exitStatus: window.talo.exitStatus, lines: window.talo.lines }));
        if (talo.exitStatus !== 1) support.fail(`exit status ${talo.exitStatus} after the lost context, not 1`);
        if (talo.lines.length !== 1 || !/^winport: .*lost the WebGL context$/.test(talo.lines[0]))
            support.fail(`not one line of the layer on the lost context, but ${JSON.stringify(talo.lines)}`);
    });
});
