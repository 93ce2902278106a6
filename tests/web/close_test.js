// The demo's page shows its window, and the window's close button ends the
// program with status 0, which the page then shows.
//   node close_test.js <build>/web
'use strict';

const support = require('./support');

support.runTest(async () => {
    await support.withPage({ page: 'index.html' }, async (page) => {
        await support.waitInPage(page, 'no frame presented', 20,
            () => window.talo && window.talo.state === 'running' && window.talo.framesPresented >= 1);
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
    });
});
