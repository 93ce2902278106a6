// bench/web/bare.html, the first-frame benchmark's reference, draws what the
// demo's first frame shows: else the benchmark would time a page that draws
// less than the demo, or nothing.
//   node bare_page_test.js <bench/web> <picture_check.js>
'use strict';

const fs = require('fs');
const path = require('path');
const support = require('./support');

const checker = process.argv[3];

support.runTest(async () => {
    const folder = support.temporaryFolder('web-bare');
    const file = path.join(folder, 'bare.pam');
    try {
        await support.withPage({ page: 'bare.html' }, async (page) => {
            await support.waitInPage(page, 'the bare page presented no frame', 10,
                () => window.talo && window.talo.framesPresented >= 1);
            support.writePam(file, support.decodePng(await page.locator('#canvas').screenshot({ timeout: 10000 })));
        });
        const mismatch = support.checkPicture(checker, file, 0, 0);
        if (mismatch) support.fail(`the bare page: ${mismatch}`);
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
});
