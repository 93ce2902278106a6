// WebGL's side of the page (webgl_page.h declares the entries): contexts of
// the GL subset (gl_subset.js) on the windows' canvases, which the page
// (winport/backends/web/web_page.js) gives by the window's handle, the
// formats' probe, and the drawing buffer's size.

mergeInto(LibraryManager.library, {
  $winportWebGL__deps: ['$winportGL', '$winportWeb'],
  // Made at run time: written into the object below it would come out as a plain object.
  $winportWebGL__postset: 'winportWebGL.probes = new WeakMap();',
  $winportWebGL: {
    // By the GL subset's context handle: {canvas, lost}, its canvas and the listener for its loss.
    contexts: {},
    // By canvas: the probe, the context that told the formats on it, until
    // its window takes a context; it goes with its canvas.
    probes: null,

    // WebGL's attributes for a context with these buffers, the probe's and every window's.
    contextAttributes: function(alpha, depth, stencil) {
      return {alpha: !!alpha, depth: !!depth, stencil: !!stencil, antialias: false, premultipliedAlpha: true,
              preserveDrawingBuffer: false, majorVersion: 1, minorVersion: 0};
    },
  },

  winport_web_fit_canvas__deps: ['$winportWeb'],
  winport_web_fit_canvas: function(handle, width, height) {
    var canvas = winportWeb.canvasOf(handle);
    // Setting a size, even the same one, clears the drawing buffer.
    if (canvas.width != width) canvas.width = width;
    if (canvas.height != height) canvas.height = height;
  },

  // The formats' probe: a context on the window's own canvas, at its size,
  // of the first format (opaque, with depth and stencil: web_context.cpp),
  // kept for the window's context. Its attributes tell which buffers the browser gives;
  // their sizes are those of WebGL's drawing buffers in the browsers (8 bits
  // a channel, depth 24, stencil 8), which asking the GPU would only confirm.
  winport_web_probe_webgl__deps: ['$winportWebGL'],
  winport_web_probe_webgl: function(handle, traits) {
    var canvas = winportWeb.canvasOf(handle);
    var gl = canvas.getContext('webgl', winportWebGL.contextAttributes(false, true, true));
    if (!gl) return 0;
    // The program compiles while the page goes on to the context.
    winportGL.prepareAhead(gl);
    winportWebGL.probes.set(canvas, gl);
    var given = gl.getContextAttributes();
    var sizes = [8, 8, 8, 8, given.depth ? 24 : 0, given.stencil ? 8 : 0];
    for (var i = 0; i < sizes.length; ++i) HEAP32[(traits >> 2) + i] = sizes[i];
    return 1;
  },

  winport_web_create_context__deps: ['$winportWebGL'],
  winport_web_create_context: function(handle, alpha, depth, stencil) {
    var canvas = winportWeb.canvasOf(handle);
    var probe = winportWebGL.probes.get(canvas);
    winportWebGL.probes.delete(canvas);
    // The probe is the context when it has the buffers asked for: one context, not two.
    if (probe && (alpha || !depth || !stencil || probe.isContextLost())) {
      var lose = probe.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
      winportWeb.freshCanvas(handle);
      canvas = winportWeb.canvasOf(handle);
    }
    var context = winportGL.createContext(canvas, winportWebGL.contextAttributes(alpha, depth, stencil));
    if (!context) return 0;
    var lost = function() { winportWeb.tellLost(handle); };
    canvas.addEventListener('webglcontextlost', lost);
    winportWebGL.contexts[context] = {canvas: canvas, lost: lost};
    return context;
  },

  winport_web_delete_context__deps: ['$winportWebGL'],
  winport_web_delete_context: function(context) {
    // Losing a context the program has let go of is nothing to it.
    var made = winportWebGL.contexts[context];
    made.canvas.removeEventListener('webglcontextlost', made.lost);
    delete winportWebGL.contexts[context];
    winportGL.deleteContext(context);
  },

  winport_web_make_current__deps: ['$winportWebGL'],
  winport_web_make_current: function(context) {
    return winportGL.makeCurrent(context);
  },
});
