// The page's frames 0, 100, 200 and 300, captured by the layer, against the
// skinned scene of those frames: the same checks as the Linux and Windows
// builds' pictures (tests/demo/picture_checks.h), run by picture_check.
//   node demo_picture_test.js <build>/web <picture_check.js>
'use strict';

const fs = require('fs');
const path = require('path');
const support = require('./support');

const checker = process.argv[3];
const captured = [0, 100, 200, 300];
const clientWidth = 624, clientHeight = 441;

support.runTest(async () => {
    let frames = null;
    await support.withPage({ page: 'index.html?capture=1&first=0&step=100&count=4&exit=1' }, async (page) => {
        await support.waitInPage(page, 'the program did not close itself after its last capture', 40,
            () => window.talo && window.talo.state === 'exited');
        const talo = await page.evaluate(() => ({ exitStatus: window.talo.exitStatus, frames: window.talo.frames }));
        if (talo.exitStatus !== 0) support.fail(`exit status ${talo.exitStatus} after the capture, not 0`);
        frames = talo.frames;
    });

    const folder = support.temporaryFolder('web-picture');
    const failures = [];
    try {
        for (const n of captured) {
            const name = `frame-${String(n).padStart(6, '0')}.png`;
            const bytes = support.dataUrlBytes(frames[name]);
            if (!bytes) {
                failures.push(`frame ${n}: no ${name} among the page's frames (${Object.keys(frames).join(', ') || 'none'})`);
                continue;
            }
            const image = support.decodePng(bytes);
            if (image.width !== clientWidth || image.height !== clientHeight) {
                failures.push(`frame ${n}: ${image.width} x ${image.height}, not the client's ${clientWidth} x ${clientHeight}`);
                continue;
            }
            const file = path.join(folder, name.replace('.png', '.pam'));
            support.writePam(file, image);
            const mismatch = support.checkPicture(checker, file, n, n);
            if (mismatch) failures.push(`frame ${n}: ${mismatch}`);
        }
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
    if (failures.length) support.fail(failures.join('\n'));
});
