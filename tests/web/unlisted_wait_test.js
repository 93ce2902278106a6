// A wait reached from a function the page's list of waiting functions
// leaves out (unlisted_wait.cpp) stops the program in the test tree, which
// links the pages with Asyncify's assertions, instead of going on as if the
// wait had returned: a list that misses a function fails the browser tests.
//   node unlisted_wait_test.js <build>/web
'use strict';

const support = require('./support');

// Which of WebAssembly's traps stops it depends on how the optimiser laid
// out the code that Asyncify rewinds into: an unreachable, or a call through
// a function pointer of the wrong type or out of the table, or memory out of
// bounds.
const trap = /unreachable|function signature mismatch|table index is out of bounds|memory access out of bounds/;

support.runTest(async () => {
    // The trap is the program's abort, which the browser reports as an error.
    await support.withPage({ page: 'unlisted.html', tolerate: trap }, async (page) => {
        await support.waitInPage(page, 'the program did not end', 20,
            () => window.talo && window.talo.state === 'exited');
        const talo = await page.evaluate(() => ({ lines: window.talo.lines, exitStatus: window.talo.exitStatus,
            status: document.getElementById('status').textContent }));
        const failures = [];
        if (talo.lines.join('\n') !== 'waiting') failures.push(`the program printed ${JSON.stringify(talo.lines)}`);
        if (talo.exitStatus !== null || !trap.test(talo.status))
            failures.push(`it ended with status ${talo.exitStatus} ("${talo.status}"), not trapped at the wait`);
        if (failures.length) support.fail(failures.join('; '));
    });
});
