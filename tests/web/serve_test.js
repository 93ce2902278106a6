// scripts/run --web's server (scripts/lib/serve_page.py) sends the page's
// files gzip-compressed and so that a reload revalidates them: the second
// load gets 304 for each, the wasm too, and the program runs again.
//   node serve_test.js <build>/web
'use strict';

const { spawn } = require('child_process');
const path = require('path');
const support = require('./support');

const files = ['index.html', 'talo_demo.js', 'talo_demo.wasm'];

// The server on a port of its own, once it says where; its log of requests
// grows in `answered` as "FILE STATUS" lines.
function startServer(folder, answered) {
    const script = path.join(__dirname, '../../scripts/lib/serve_page.py');
    const server = spawn('python3', [script, folder], { stdio: ['ignore', 'pipe', 'pipe'] });
    server.stderr.on('data', (data) => {
        for (const [, file, status] of String(data).matchAll(/"GET \/(\S*) HTTP\/[\d.]+" (\d+)/g))
            answered.push(`${file || 'index.html'} ${status}`);
    });
    // A failing test exits at once: the server goes with it.
    process.on('exit', () => server.kill());
    return new Promise((resolve, reject) => {
        let said = '';
        server.stdout.on('data', (data) => {
            said += data;
            const address = /open (http:\/\/\S+\/)/.exec(said);
            if (address) resolve(address[1]);
        });
        server.on('exit', (status) => reject(new Error(`serve_page.py ended with status ${status}: ${said}`)));
    });
}

// Each file's status and headers as the page loads to its first frame.
async function load(page, go) {
    const seen = new Map();
    const note = (response) => {
        const name = path.basename(new URL(response.url()).pathname) || 'index.html';
        if (files.includes(name)) seen.set(name, response);
    };
    page.on('response', note);
    await go();
    await support.waitInPage(page, 'no frame presented', 20,
        () => window.talo && window.talo.state === 'running' && window.talo.framesPresented >= 1);
    page.off('response', note);
    const answers = {};
    for (const [name, response] of seen) {
        const headers = await response.allHeaders();
        answers[name] = { status: response.status(), encoding: headers['content-encoding'],
            cache: headers['cache-control'] };
    }
    return answers;
}

support.runTest(async () => {
    const answered = [];
    const url = await startServer(support.pageFolder(), answered);
    const browser = await support.launchBrowser();
    try {
        const page = await browser.newPage();
        const failures = [];
        const first = await load(page, () => page.goto(url + 'index.html', { timeout: 20000 }));
        for (const name of files) {
            const answer = first[name];
            if (!answer) failures.push(`the first load did not fetch ${name}`);
            else if (answer.status !== 200 || answer.encoding !== 'gzip' || answer.cache !== 'no-cache')
                failures.push(`${name} first came as ${JSON.stringify(answer)}, not 200, gzip, no-cache`);
        }
        const before = answered.length;
        await load(page, () => page.reload({ timeout: 20000 }));
        // The server logs each request once it has answered it.
        await support.until(() => answered.length >= before + files.length, 10, 'the reload').catch(() => {});
        const reloaded = answered.slice(before).sort().join(', ');
        const revalidated = files.map((name) => `${name} 304`).sort().join(', ');
        if (reloaded !== revalidated) failures.push(`the server answered the reload [${reloaded}], not [${revalidated}]`);
        if (failures.length) support.fail(failures.join('\n'));
    } finally {
        await browser.close().catch(() => {});
    }
});
