// The page compiles its wasm from its head, before the program's script has
// run, and the runtime instantiates that module rather than compiling its
// own: the wasm is fetched once, the preload's request, and the program
// draws. Served as another type, which the browser will not compile as it
// streams, the program ends before any frame with the browser's reason.
//   node wasm_load_test.js <build>/web
'use strict';

const support = require('./support');

// Put before the page's scripts: which compilations of WebAssembly the page
// asks for, and for a streaming one whether the program's script (its
// window.talo) had run.
function watchCompiling() {
    window.compiled = [];
    for (const name of ['compile', 'compileStreaming', 'instantiate', 'instantiateStreaming']) {
        const original = WebAssembly[name];
        WebAssembly[name] = function(source, ...rest) {
            const what = source instanceof WebAssembly.Module ? 'a module' : 'bytes';
            const early = name.endsWith('Streaming') && !window.talo ? ' before the script' : '';
            window.compiled.push(`${name} of ${what}${early}`);
            return original.call(this, source, ...rest);
        };
    }
}

const cases = [
    { what: 'served as application/wasm', type: null, draws: true,
        compiled: ['compileStreaming of bytes before the script', 'instantiate of a module'] },
    { what: 'served as application/octet-stream', type: 'application/octet-stream', draws: false,
        compiled: ['compileStreaming of bytes before the script'],
        // The abort's error, which ends the program, reaches the page too.
        tolerate: /^page error: .*MIME type/ },
];

async function check(test) {
    const failures = [];
    let requests = 0;
    const prepare = async (page) => {
        await page.route('**/talo_demo.wasm', async (route) => {
            ++requests;
            if (!test.type) return route.continue();
            const response = await route.fetch();
            return route.fulfill({ response, headers: { ...response.headers(), 'content-type': test.type } });
        });
    };
    const options = { page: 'index.html', prepare, initScript: watchCompiling, tolerate: test.tolerate };
    await support.withPage(options, async (page) => {
        if (test.draws) {
            await support.waitInPage(page, `no frame presented with the wasm ${test.what}`, 20,
                () => window.talo && window.talo.framesPresented >= 2);
        } else {
            await support.waitInPage(page, `the program did not end with the wasm ${test.what}`, 20,
                () => window.talo && window.talo.state === 'exited');
            const ended = await page.evaluate(() => ({ lines: window.talo.lines, frames: window.talo.framesPresented,
                status: document.getElementById('status').textContent }));
            if (ended.frames !== 0) failures.push(`${ended.frames} frames presented`);
            if (!ended.lines.some((line) => /MIME type/.test(line)))
                failures.push(`no line of the browser's reason in ${JSON.stringify(ended.lines)}`);
            if (!/^ended without an exit status: aborted \(.*MIME type/.test(ended.status))
                failures.push(`#status says "${ended.status}"`);
        }
        if (requests !== 1) failures.push(`the wasm fetched ${requests} times, not once`);
        const compiled = await page.evaluate(() => window.compiled);
        if (compiled.join('; ') !== test.compiled.join('; '))
            failures.push(`compiled by ${JSON.stringify(compiled)}, not ${JSON.stringify(test.compiled)}`);
    });
    return failures.map((failure) => `${test.what}: ${failure}`);
}

support.runTest(async () => {
    const failures = (await Promise.all(cases.map(check))).flat();
    if (failures.length) support.fail(failures.join('\n'));
});
