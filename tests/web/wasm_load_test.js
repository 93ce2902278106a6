// The page compiles its wasm from its head, before the program's script has
// run, and the runtime instantiates that module rather than compiling its
// own: the wasm is fetched once, the preload's request, and the program
// draws. Served as another type, which streaming refuses, it is compiled
// whole and the program still draws.
//   node wasm_load_test.js <build>/web
'use strict';

const support = require('./support');

// Put before the page's scripts: which compilations of WebAssembly the page
// asks for, and for a streaming one whether the program's script (its
// window.talo) had run; what follows a download waits on the network.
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
    { what: 'served as application/wasm', type: null, requests: 1,
        compiled: ['compileStreaming of bytes before the script', 'instantiate of a module'] },
    // The head's fetch, refused for its type, and the one compiled whole.
    { what: 'served as application/octet-stream', type: 'application/octet-stream', requests: 2,
        compiled: ['compileStreaming of bytes before the script', 'compile of bytes',
            'instantiate of a module'] },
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
    await support.withPage({ page: 'index.html', prepare, initScript: watchCompiling }, async (page) => {
        await support.waitInPage(page, `no frame presented with the wasm ${test.what}`, 20,
            () => window.talo && window.talo.framesPresented >= 2);
        if (requests !== test.requests) failures.push(`the wasm fetched ${requests} times, not ${test.requests}`);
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
