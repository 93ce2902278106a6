// The web build's OpenGL subset on the paths the demo does not take: the
// check page (gl_check.cpp) captures three frames from its two windows, each
// with a context of its own, and prints GL's error after each case; each
// frame must light exactly the pixels stated here, and each error be GL's.
// Each window's context has the buffers of its format, and nothing else.
//   node gl_subset_test.js <build>/web
'use strict';

const support = require('./support');

const width = 128, height = 64;
const black = [0, 0, 0], blue = [0, 0, 255];

// Per frame: the background, then [x, y from the bottom, colour, what] for
// every pixel that differs from it.
const frames = [
    { background: black, pixels: [
        [10, 10, [255, 0, 0], 'the far arrays\' first point'],
        [20, 10, [0, 255, 0], 'the far arrays\' second point'],
        [30, 10, [255, 128, 0], 'the point of byte colours'],
        [40, 10, blue, 'the point of the current colour'],
        [15, 40, blue, 'the point translated from (5, 40)'],
    ] },
    { background: blue, pixels: [[10, 10, [255, 255, 255], 'the second context\'s point in its own white']] },
    { background: black, pixels: [[10, 10, blue, 'the first context\'s point in its own current colour']] },
];

const GL_NO_ERROR = '0x0000', GL_INVALID_ENUM = '0x0500', GL_INVALID_VALUE = '0x0501';
const GL_STACK_OVERFLOW = '0x0503', GL_STACK_UNDERFLOW = '0x0504';
const errors = [
    ['far-arrays', GL_NO_ERROR], ['byte-colours', GL_NO_ERROR], ['current-colour', GL_NO_ERROR],
    ['translated-point', GL_NO_ERROR],
    ['modelview-31-pushes', GL_NO_ERROR], ['modelview-overflow', GL_STACK_OVERFLOW],
    ['modelview-31-pops', GL_NO_ERROR], ['modelview-underflow', GL_STACK_UNDERFLOW],
    ['projection-push', GL_NO_ERROR], ['projection-overflow', GL_STACK_OVERFLOW],
    ['projection-underflow', GL_STACK_UNDERFLOW],
    ['triangles', GL_INVALID_ENUM], ['double-positions', GL_INVALID_ENUM], ['int-colours', GL_INVALID_ENUM],
    ['five-floats', GL_INVALID_VALUE], ['texture-matrix', GL_INVALID_ENUM], ['normal-array', GL_INVALID_ENUM],
    ['first-of-two', GL_INVALID_ENUM], ['none-left', GL_NO_ERROR],
    ['second-context', GL_NO_ERROR], ['first-context-again', GL_NO_ERROR],
];

// The buffers of each window's format (gl_check.cpp), by its title.
const buffers = { A: 'alpha', B: 'depth stencil' };

// Put before the page's scripts: every WebGL context that is not lost
// later, with its window's title, read as the program ends.
function noteContexts() {
    const made = [];
    window.taloContextBuffers = () => made.filter(({ context }) => !context.isContextLost()).map(({ canvas, context }) => {
        const attributes = context.getContextAttributes();
        return [canvas.getAttribute('aria-label'),
            ['alpha', 'depth', 'stencil'].filter((buffer) => attributes[buffer]).join(' ')];
    });
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        const context = getContext.call(this, kind, ...rest);
        if (context && /webgl/.test(kind) && !made.some((known) => known.context === context))
            made.push({ canvas: this, context });
        return context;
    };
}

function pixelFailures(n, image, expected) {
    if (image.width !== width || image.height !== height)
        return [`frame ${n}: ${image.width} x ${image.height}, not ${width} x ${height}`];
    const lit = new Map(expected.pixels.map(([x, y, colour, what]) => [`${x},${y}`, { colour, what }]));
    const failures = [];
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            const at = ((height - 1 - y) * width + x) * 4;
            const seen = [...image.rgba.subarray(at, at + 3)];
            const want = lit.get(`${x},${y}`) || { colour: expected.background, what: 'the background' };
            if (seen.join() !== want.colour.join()) failures.push(`frame ${n} (${x}, ${y}): ${seen} where ${want.what} is ${want.colour}`);
        }
    }
    return failures.slice(0, 10);
}

support.runTest(async () => {
    let talo = null;
    await support.withPage({ page: 'glcheck.html?capture=1&first=0&step=1&count=3&exit=1', initScript: noteContexts },
        async (page) => {
            await support.waitInPage(page, 'the check page did not close itself after its last capture', 30,
                () => window.talo && window.talo.state === 'exited');
            talo = await page.evaluate(() => ({ exitStatus: window.talo.exitStatus, lines: window.talo.lines,
                frames: window.talo.frames, contexts: window.taloContextBuffers() }));
        });
    const failures = [];
    const contexts = talo.contexts.map(([title, has]) => `${title}: ${has}`).join(', ');
    const wanted = Object.entries(buffers).map(([title, has]) => `${title}: ${has}`).join(', ');
    if (contexts !== wanted) failures.push(`the contexts in use have [${contexts}], not [${wanted}]`);
    if (talo.exitStatus !== 0) failures.push(`exit status ${talo.exitStatus}, not 0`);
    const [version, ...reported] = talo.lines;
    if (!/^version 1\.1 /.test(version || '')) failures.push(`glGetString(GL_VERSION) says "${version}", not 1.1 ...`);
    const expectedLines = errors.map(([what, error]) => `${what} ${error}`);
    if (reported.join('\n') !== expectedLines.join('\n'))
        failures.push(`the errors reported:\n  ${reported.join('\n  ')}\nnot:\n  ${expectedLines.join('\n  ')}`);
    frames.forEach((expected, n) => {
        const name = `frame-${String(n).padStart(6, '0')}.png`;
        const bytes = support.dataUrlBytes(talo.frames[name]);
        if (!bytes) failures.push(`no ${name} among the page's frames (${Object.keys(talo.frames).join(', ') || 'none'})`);
        else failures.push(...pixelFailures(n, support.decodePng(bytes), expected));
    });
    if (failures.length) support.fail(failures.join('\n'));
});
