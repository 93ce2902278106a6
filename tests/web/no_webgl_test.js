// In a browser without WebGL the program makes its window but gets no
// OpenGL: the layer says so in one line and the demo ends with status 2.
//   node no_webgl_test.js <build>/web
'use strict';

const support = require('./support');

support.runTest(async () => {
    await support.withPage({ page: 'index.html', browserArgs: ['--disable-webgl'] }, async (page) => {
        await support.waitInPage(page, 'the program did not end without WebGL', 20,
            () => window.talo && window.talo.state === 'exited');
        const talo = await page.evaluate(() => ({
            exitStatus: window.talo.exitStatus, lines: window.talo.lines, frames: window.talo.framesPresented,
            console: [...document.querySelectorAll('#console > *')].map((line) => line.textContent),
        }));
        if (talo.exitStatus !== 2) support.fail(`exit status ${talo.exitStatus} without WebGL, not 2`);
        if (talo.lines.length !== 1 || !/^winport: .*WebGL/.test(talo.lines[0]))
            support.fail(`not one line of the layer naming WebGL, but ${JSON.stringify(talo.lines)}`);
        if (talo.console.join('\n') !== talo.lines.join('\n'))
            support.fail(`#console shows ${JSON.stringify(talo.console)}, not the program's lines`);
        if (talo.frames !== 0) support.fail(`${talo.frames} frames presented without WebGL`);
        const shown = await page.textContent('#status');
        if (shown !== 'exited with status 2') support.fail(`#status says "${shown}", not "exited with status 2"`);
    });
});
