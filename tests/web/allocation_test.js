// The demo's page allocates nothing from the heap per frame, as on Linux:
// the counted page (tests/demo/web_heap_counter.cpp) counts every malloc of
// the program and of Emscripten's runtime, and the count stays put over 60
// frames once the first few are drawn.
//   node allocation_test.js <build>/web
'use strict';

const support = require('./support');

const counted = () => [window.talo.framesPresented, window.Module._taloHeapAllocations()];

support.runTest(async () => {
    await support.withPage({ page: 'counted.html' }, async (page) => {
        await support.waitInPage(page, 'the counted page presented no 5 frames', 20,
            () => window.talo && window.talo.framesPresented >= 5);
        const [firstFrames, firstCount] = await page.evaluate(counted);
        // The start-up allocates: a count of 0 would be a counter that counts nothing.
        if (!(firstCount > 0)) support.fail(`the counter says ${firstCount} allocations after start-up`);
        await support.waitInPage(page, 'the counted page presented no 60 frames more', 20,
            (first) => window.talo.framesPresented >= first + 60, firstFrames);
        const [lastFrames, lastCount] = await page.evaluate(counted);
        if (lastCount !== firstCount)
            support.fail(`${lastCount - firstCount} heap allocations over frames ${firstFrames} to ${lastFrames}`);
    });
});
