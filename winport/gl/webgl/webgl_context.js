// WebGL's side of the page (webgl_page.h declares the entries): contexts of
// the GL subset (gl_subset.js) on the windows' canvases, which the page
// (winport/backends/web/web_page.js) gives by the window's handle, and the
// drawing buffer's size. A probe context, made as the script starts, tells
// the formats and becomes the first window's that asks for its buffers.

mergeInto(LibraryManager.library, {
  $winportWebGL__deps: ['$winportGL', '$winportWeb'],
  $winportWebGL__postset: 'winportWebGL.makeProbe();',
  $winportWebGL: {
    // By the GL subset's context handle: {canvas, lost}, its canvas and the listener for its loss.
    contexts: {},
    // The probe's canvas and context while no window has taken them over:
    // {canvas, gl, alpha, depth, stencil}; null without WebGL.
    probe: null,

    // WebGL's attributes for a context with these buffers, the probe's and every window's.
    contextAttributes: function(alpha, depth, stencil) {
      return {alpha: !!alpha, depth: !!depth, stencil: !!stencil, antialias: false, premultipliedAlpha: true,
              preserveDrawingBuffer: false, majorVersion: 1, minorVersion: 0};
    },

    // The probe, made as the script starts, its program compiling meanwhile
    // for the window that takes it over; the program reads it later, as it
    // would have made it.
    makeProbe: function() {
      if (typeof document != 'object') return;
      var canvas = document.createElement('canvas');
      var gl = canvas.getContext('webgl', winportWebGL.contextAttributes(true, true, true));
      if (!gl) return;
      winportGL.prepareAhead(gl);
      winportWebGL.probe = {canvas: canvas, gl: gl, alpha: true, depth: true, stencil: true};
    },

    // The window's canvas becomes the probe's, whose context has the buffers
    // asked for: a context made once, not twice. A probe that does not fit is let go.
    adoptProbe: function(handle, alpha, depth, stencil) {
      var probe = winportWebGL.probe;
      if (!probe) return;
      winportWebGL.probe = null;
      if (probe.alpha != !!alpha || probe.depth != !!depth || probe.stencil != !!stencil || probe.gl.isContextLost()) {
        var lose = probe.gl.getExtension('WEBGL_lose_context');
        if (lose) lose.loseContext();
        return;
      }
      winportWeb.replaceCanvas(handle, probe.canvas);
    },
  },

  winport_web_fit_canvas__deps: ['$winportWeb'],
  winport_web_fit_canvas: function(handle, width, height) {
    var canvas = winportWeb.canvasOf(handle);
    // Setting a size, even the same one, clears the drawing buffer.
    if (canvas.width != width) canvas.width = width;
    if (canvas.height != height) canvas.height = height;
  },

  // The probe asks for every buffer, as the format a program asks for with
  // alpha, depth and stencil does; that program's window takes it over.
  winport_web_probe_webgl__deps: ['$winportWebGL'],
  winport_web_probe_webgl: function(traits) {
    var probe = winportWebGL.probe;
    if (!probe) return 0;
    var gl = probe.gl;
    var names = [gl.RED_BITS, gl.GREEN_BITS, gl.BLUE_BITS, gl.ALPHA_BITS, gl.DEPTH_BITS, gl.STENCIL_BITS];
    for (var i = 0; i < names.length; ++i) HEAP32[(traits >> 2) + i] = gl.getParameter(names[i]);
    return 1;
  },

  winport_web_create_context__deps: ['$winportWebGL'],
  winport_web_create_context: function(handle, alpha, depth, stencil) {
    winportWebGL.adoptProbe(handle, alpha, depth, stencil);
    var canvas = winportWeb.canvasOf(handle);
    // On the probe's canvas this is the probe's context, with these attributes already.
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
