// The trace program (tests/trace/trace.cpp) on the page against the same
// program through our X11 layer: the same messages in every phase, the same
// results and error codes, apart from the differences listed below. The X11
// build comes from the Linux tree named by TALO_LINUX_BUILD (scripts/test
// sets it) and runs on an Xvfb of its own; without it the test skips.
//   node trace_test.js <build>/web
'use strict';

const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const support = require('./support');

// Where the two disagree, as {call, x11, web, reason}: what each prints and
// why. Both run the same core; the formats differ.
const knownDifferences = [
    { call: 'opengl described', x11: 'flags=0x25 type=0 color=32 rgba=8/8/8/8 depth=24 stencil=8 accum=0',
        web: 'flags=0x25 type=0 color=32 rgba=8/8/8/0 depth=24 stencil=8 accum=0',
        reason: 'GLX on Mesa counts an opaque visual 24 bits, so the 32 asked for choose alpha; a WebGL ' +
            'drawing buffer takes 32 bits a pixel, alpha or not, and the request asks for no alpha' },
];

const phases = ['create', 'show', 'update', 'opengl', 'sendsize', 'quit', 'postclose', 'wmclose', 'calls', 'destroy',
    'stale'];

// As tests/trace/trace_test.cpp reads a trace: messages by phase, calls by
// "phase what", and whatever else is a problem.
function parseTrace(lines) {
    const trace = { messages: new Map(), calls: new Map(), problems: [], phases: new Set() };
    for (const line of lines) {
        const match = /^(\S+) (\S+)(?: (.*))?$/.exec(line);
        if (!match) {
            if (line !== '') trace.problems.push(line);
            continue;
        }
        const [, phase, kind, rest = ''] = match;
        trace.phases.add(phase);
        if (kind === 'proc' || kind === 'peek') {
            if (!trace.messages.has(phase)) trace.messages.set(phase, []);
            trace.messages.get(phase).push(`${kind} ${rest}`);
        } else if (kind === 'call') {
            const space = rest.indexOf(' ');
            trace.calls.set(`${phase} ${space < 0 ? rest : rest.slice(0, space)}`, space < 0 ? '' : rest.slice(space + 1));
        } else if (kind !== 'wait') {
            trace.problems.push(line);
        }
    }
    return trace;
}

// An Xvfb on a display number it picks itself, as the C++ tests start theirs.
async function startXvfb() {
    const screen = process.env.TALO_XVFB_SCREEN ? ['-screen', '0', process.env.TALO_XVFB_SCREEN] : [];
    const server = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-noreset', ...screen],
        { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let number = '';
    let failure = null;
    server.stdio[3].on('data', (data) => { number += data; });
    server.on('error', (error) => { failure = error.message; });
    await support.until(() => number.includes('\n') || server.exitCode !== null || failure, 20, 'Xvfb did not report its display');
    if (!number.includes('\n')) throw new Error(`Xvfb did not start: ${failure || `exit status ${server.exitCode}`}`);
    return { display: `:${number.trim()}`, stop: () => server.kill() };
}

// Our X11 layer's trace: run to its wait, closed as a window manager would, run to its end.
async function x11Trace(linuxBuild) {
    const server = await startXvfb();
    try {
        const environment = { ...process.env, DISPLAY: server.display };
        const program = spawn(path.join(linuxBuild, 'tests/trace/talo_trace'), [], { env: environment });
        let output = '';
        let errors = '';
        program.stdout.on('data', (data) => { output += data; });
        program.stderr.on('data', (data) => { errors += data; });
        program.on('error', (error) => { errors += error.message; });
        const ended = new Promise((resolve) => program.on('close', resolve));
        await support.until(() => output.includes('wmclose wait') || program.exitCode !== null, 20,
            'the X11 trace did not wait to be closed');
        const xwin = path.join(linuxBuild, 'tests/xwin/xwin');
        const xwinOptions = { env: environment, encoding: 'utf8', timeout: 10000 };
        const window = execFileSync(xwin, ['find', '--title', 'TALOTrace', '--pid', String(program.pid), '--timeout', '5'],
            xwinOptions).trim();
        execFileSync(xwin, ['close', window], xwinOptions);
        let timer;
        const status = await Promise.race([ended, new Promise((resolve) => { timer = setTimeout(resolve, 10000, 'none'); })]);
        clearTimeout(timer);
        if (status === 'none') program.kill('SIGKILL');
        const trace = parseTrace(output.split('\n'));
        if (status !== 0) trace.problems.push(`X11 trace: exit status ${status}; ${errors.trim()}`);
        return trace;
    } finally {
        server.stop();
    }
}

async function pageTrace() {
    let lines = [];
    await support.withPage({ page: 'trace.html' }, async (page) => {
        await support.waitInPage(page, 'the page trace did not wait to be closed', 20,
            () => window.talo && window.talo.lines.includes('wmclose wait'));
        await page.click('#close', { timeout: 5000 });
        await support.waitInPage(page, 'the page trace did not end after its close button', 20,
            () => window.talo.state === 'exited');
        const talo = await page.evaluate(() => ({ lines: window.talo.lines, exitStatus: window.talo.exitStatus }));
        lines = talo.lines;
        if (talo.exitStatus !== 0) lines.push(`page trace: exit status ${talo.exitStatus}`);
    });
    return parseTrace(lines);
}

support.runTest(async () => {
    const linuxBuild = process.env.TALO_LINUX_BUILD;
    if (!linuxBuild) {
        process.stdout.write('SKIPPED: TALO_LINUX_BUILD names no Linux build tree (scripts/test sets it)\n');
        process.exit(support.SKIPPED);
    }
    for (const program of ['tests/trace/talo_trace', 'tests/xwin/xwin'])
        if (!fs.existsSync(path.join(linuxBuild, program)))
            support.fail(`no ${program} in TALO_LINUX_BUILD ${linuxBuild}`);
    const [x11, web] = await Promise.all([x11Trace(linuxBuild), pageTrace()]);

    const failures = [...x11.problems.map((p) => `X11: ${p}`), ...web.problems.map((p) => `page: ${p}`)];
    for (const phase of phases) {
        if (!x11.phases.has(phase)) failures.push(`phase ${phase}: the X11 trace never got here`);
        if (!web.phases.has(phase)) failures.push(`phase ${phase}: the page's trace never got here`);
        const x11Messages = (x11.messages.get(phase) || []).join('\n');
        const webMessages = (web.messages.get(phase) || []).join('\n');
        if (x11Messages !== webMessages)
            failures.push(`phase ${phase}: messages differ\n  X11:\n    ${x11Messages.replace(/\n/g, '\n    ')}` +
                `\n  page:\n    ${webMessages.replace(/\n/g, '\n    ')}`);
    }
    const calls = new Set([...x11.calls.keys(), ...web.calls.keys()]);
    for (const difference of knownDifferences) {
        if (!calls.has(difference.call)) failures.push(`no call ${difference.call} in either trace`);
    }
    for (const call of [...calls].sort()) {
        const x11Result = x11.calls.get(call), webResult = web.calls.get(call);
        if (x11Result === undefined) failures.push(`${call}: printed only on the page`);
        else if (webResult === undefined) failures.push(`${call}: printed only through X11`);
        else {
            const known = knownDifferences.find((difference) => difference.call === call);
            if (known && (x11Result !== known.x11 || webResult !== known.web))
                failures.push(`${call}: X11 "${x11Result}", page "${webResult}"; listed as X11 "${known.x11}", ` +
                    `page "${known.web}" (${known.reason})`);
            else if (!known && x11Result !== webResult)
                failures.push(`${call}: X11 "${x11Result}", page "${webResult}"`);
        }
    }
    if (failures.length) support.fail(failures.join('\n'));
});
