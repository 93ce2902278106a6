// A page whose program cannot start ends it as on Linux, after one line of
// the layer, shown in #console, and with the exit status the demo gives for
// it: without WebGL no OpenGL (2), and a bad capture setting in the query
// string, whatever its characters, fails its window (1), before any frame.
//   node startup_failure_test.js <build>/web
'use strict';

const support = require('./support');

const cases = [
    { what: 'without WebGL', page: 'index.html', browserArgs: ['--disable-webgl'], status: 2,
        line: /^winport: .*WebGL/ },
    { what: 'with a capture step of 0', page: 'index.html?capture=1&step=0', status: 1,
        line: /^winport: TALO_CAPTURE_STEP must be a whole number from 1 to \d+, not "0"$/ },
    { what: 'with a capture exit of 2', page: 'index.html?capture=1&exit=2', status: 1,
        line: /^winport: TALO_CAPTURE_EXIT must be 0, 1 or empty, not "2"$/ },
    // Characters whose low byte is a digit or a backquote, and values no C
    // string carries, which the line names as written in the address.
    { what: 'with a capture count of ĵ', page: 'index.html?capture=1&count=ĵ&exit=ı', status: 1,
        line: /^winport: TALO_CAPTURE_COUNT must be a whole number from 1 to \d+, not "ĵ"$/ },
    { what: 'with a capture exit of ı', page: 'index.html?capture=1&exit=ı', status: 1,
        line: /^winport: TALO_CAPTURE_EXIT must be 0, 1 or empty, not "ı"$/ },
    { what: 'with an Arabic-Indic first frame', page: 'index.html?capture=1&first=٠', status: 1,
        line: /^winport: TALO_CAPTURE_FIRST must be a whole number from 0 to \d+, not "٠"$/ },
    { what: 'with a NUL for a capture count', page: 'index.html?capture=1&count=%00', status: 1,
        line: /^winport: TALO_CAPTURE_COUNT must be a whole number from 1 to \d+, not "%00"$/ },
    { what: 'with a NUL after a capture step', page: 'index.html?capture=1&step=2%00', status: 1,
        line: /^winport: TALO_CAPTURE_STEP must be a whole number from 1 to \d+, not "2%00"$/ },
    { what: 'with a capture exit not of UTF-8', page: 'index.html?capture=1&exit=%FF', status: 1,
        line: /^winport: TALO_CAPTURE_EXIT must be 0, 1 or empty, not "%FF"$/ },
];

async function check(test) {
    const failures = [];
    await support.withPage(test, async (page) => {
        await support.waitInPage(page, `the program did not end ${test.what}`, 20,
            () => window.talo && window.talo.state === 'exited');
        const talo = await page.evaluate(() => ({
            exitStatus: window.talo.exitStatus, lines: window.talo.lines, frames: window.talo.framesPresented,
            console: [...document.querySelectorAll('#console > *')].map((line) => line.textContent),
            status: document.getElementById('status').textContent,
        }));
        if (talo.exitStatus !== test.status) failures.push(`exit status ${talo.exitStatus}, not ${test.status}`);
        if (talo.lines.length !== 1 || !test.line.test(talo.lines[0]))
            failures.push(`not the layer's one line ${test.line}, but ${JSON.stringify(talo.lines)}`);
        if (talo.console.join('\n') !== talo.lines.join('\n'))
            failures.push(`#console shows ${JSON.stringify(talo.console)}, not the program's lines`);
        if (talo.frames !== 0) failures.push(`${talo.frames} frames presented`);
        if (talo.status !== `exited with status ${test.status}`) failures.push(`#status says "${talo.status}"`);
    });
    return failures.map((failure) => `${test.what}: ${failure}`);
}

support.runTest(async () => {
    const failures = (await Promise.all(cases.map(check))).flat();
    if (failures.length) support.fail(failures.join('\n'));
});
