// OpenGL 1.1's fixed function as our programs use it, on WebGL 1: clearing,
// the viewport, the model-view and projection stacks, client vertex and
// colour arrays drawn as points and lines, the current colour, flushing and
// GL's errors. One shader program and one stream buffer per context, made
// when the context is; nothing is allocated per frame. Each context keeps
// its own state, so a page may hold several. Every other gl* of Emscripten's
// libraries is taken out: a call outside the subset does not link.
//
// WebGL's side of the page (webgl_context.js) makes and deletes contexts and
// makes them current through $winportGL.

(function() {
  var library = LibraryManager.library;
  Object.keys(library).forEach(function(name) {
    if (/^(emscripten_)?gl[A-Z]/.test(name)) delete library[name];
  });
})();

mergeInto(LibraryManager.library, {
  // Typed arrays made here, at run time: written into the object below they
  // would come out as plain objects.
  $winportGL__postset: 'winportGL.product = new Float32Array(16);',
  $winportGL: {
    // By handle, from 1: the state of each context.
    contexts: [null],
    current: null,
    // The program prepared on a context before anyone asked for it (prepare).
    prepared: null,
    // glGetString's answers, made once: GL keeps them for good.
    strings: {},
    // Views of the heap's bytes uploaded lately: {start, length, view}.
    views: [],
    nextView: 0,
    product: null,

    vertexShader: 'attribute vec4 position;\n' +
                  'attribute vec4 colour;\n' +
                  'uniform mat4 projection;\n' +
                  'uniform mat4 modelView;\n' +
                  'varying vec4 shade;\n' +
                  'void main() {\n' +
                  '    shade = colour;\n' +
                  '    gl_Position = projection * (modelView * position);\n' +
                  '    gl_PointSize = 1.0;\n' +
                  '}\n',
    fragmentShader: 'precision mediump float;\n' +
                    'varying vec4 shade;\n' +
                    'void main() { gl_FragColor = shade; }\n',

    // Starts compiling and linking the program on `gl`, without waiting
    // for it: the browser works on it while the page goes on loading.
    prepare: function(gl) {
      var program = gl.createProgram();
      [[gl.VERTEX_SHADER, winportGL.vertexShader], [gl.FRAGMENT_SHADER, winportGL.fragmentShader]].forEach(
          function(stage) {
            var shader = gl.createShader(stage[0]);
            gl.shaderSource(shader, stage[1]);
            gl.compileShader(shader);
            gl.attachShader(program, shader);
            gl.deleteShader(shader);
          });
      gl.bindAttribLocation(program, 0, 'position');
      gl.bindAttribLocation(program, 1, 'colour');
      gl.linkProgram(program);
      return {gl: gl, program: program};
    },

    // Prepares the program of a context to come on this canvas's WebGL.
    prepareAhead: function(gl) {
      winportGL.prepared = winportGL.prepare(gl);
    },

    stack: function(depth) {
      var matrices = [];
      for (var i = 0; i < depth; ++i) matrices.push(winportGL.identity(new Float32Array(16)));
      return {matrices: matrices, depth: 0, dirty: true};
    },

    identity: function(m) {
      for (var i = 0; i < 16; ++i) m[i] = i % 5 ? 0 : 1;
      return m;
    },

    clientArray: function() {
      return {enabled: false, size: 4, type: 0x1406, normalized: false, component: 4, stride: 0, step: 16, pointer: 0};
    },

    // A context of WebGL 1 on the canvas with these attributes; 0 when the
    // browser gives none or cannot link the program.
    createContext: function(canvas, attributes) {
      var gl = canvas.getContext('webgl', attributes);
      if (!gl) return 0;
      var prepared = winportGL.prepared && winportGL.prepared.gl === gl ? winportGL.prepared : winportGL.prepare(gl);
      winportGL.prepared = null;
      var program = prepared.program;
      if (!gl.getProgramParameter(program, gl.LINK_STATUS) && !gl.isContextLost()) {
        gl.deleteProgram(program);
        return 0;
      }
      gl.useProgram(program);
      var buffer = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
      gl.enableVertexAttribArray(0);
      // GL's current colour at the start.
      gl.vertexAttrib4f(1, 1, 1, 1, 1);
      var context = {
        gl: gl, program: program, buffer: buffer, bufferSize: 0,
        projectionLocation: gl.getUniformLocation(program, 'projection'),
        modelViewLocation: gl.getUniformLocation(program, 'modelView'),
        // GL 1.1's least depths.
        modelView: winportGL.stack(32), projection: winportGL.stack(2),
        vertex: winportGL.clientArray(), colour: winportGL.clientArray(),
        colourArrayOn: false, error: 0, madeCurrent: false,
      };
      context.matrix = context.modelView;
      var handle = winportGL.contexts.indexOf(null, 1);
      if (handle < 0) handle = winportGL.contexts.push(context) - 1;
      else winportGL.contexts[handle] = context;
      return handle;
    },

    deleteContext: function(handle) {
      var context = winportGL.contexts[handle];
      if (winportGL.current === context) winportGL.current = null;
      winportGL.contexts[handle] = null;
      context.gl.deleteBuffer(context.buffer);
      context.gl.deleteProgram(context.program);
    },

    // 0 makes no context current. As in GL, the viewport is the whole
    // drawing buffer when the context is first made current.
    makeCurrent: function(handle) {
      var context = handle ? winportGL.contexts[handle] : null;
      if (handle && !context) return 0;
      winportGL.current = context;
      if (context && !context.madeCurrent) {
        context.madeCurrent = true;
        context.gl.viewport(0, 0, context.gl.drawingBufferWidth, context.gl.drawingBufferHeight);
      }
      return 1;
    },

    // GL keeps the first error until glGetError takes it.
    fail: function(context, error) {
      if (!context.error) context.error = error;
    },

    // Bytes of the heap as a view, the same one for the same bytes: a
    // frame's draws make none.
    bytes: function(start, length) {
      var views = winportGL.views;
      for (var i = 0; i < views.length; ++i) {
        var seen = views[i];
        if (seen.start == start && seen.length == length && seen.view.buffer === HEAPU8.buffer) return seen.view;
      }
      var entry = {start: start, length: length, view: HEAPU8.subarray(start, start + length)};
      if (views.length < 16) views.push(entry);
      else views[winportGL.nextView++ % 16] = entry;
      return entry.view;
    },

    // Puts the draw's vertices in the stream buffer and points the
    // attributes at them: arrays that share their records go up together,
    // arrays apart each by itself.
    upload: function(context, first, count) {
      var gl = context.gl, vertex = context.vertex, colour = context.colour.enabled ? context.colour : null;
      var start = vertex.pointer + first * vertex.step;
      var end = start + (count - 1) * vertex.step + vertex.size * vertex.component;
      var vertexAt = 0, colourAt = 0, together = true;
      if (colour) {
        var colourStart = colour.pointer + first * colour.step;
        var colourEnd = colourStart + (count - 1) * colour.step + colour.size * colour.component;
        var apart = start - colourStart;
        together = Math.max(end, colourEnd) - Math.min(start, colourStart) <= end - start + colourEnd - colourStart &&
                   apart % vertex.component == 0 && apart % colour.component == 0;
        if (together) {
          vertexAt = Math.max(apart, 0);
          colourAt = Math.max(-apart, 0);
          start = Math.min(start, colourStart);
          end = Math.max(end, colourEnd);
        } else {
          colourAt = (end - start + 3) & ~3;
        }
      }
      var needed = together ? end - start : colourAt + colourEnd - colourStart;
      if (needed > context.bufferSize) {
        context.bufferSize = Math.max(4096, 1 << Math.ceil(Math.log2(needed)));
        gl.bufferData(gl.ARRAY_BUFFER, context.bufferSize, gl.STREAM_DRAW);
      }
      gl.bufferSubData(gl.ARRAY_BUFFER, 0, winportGL.bytes(start, end - start));
      if (!together) gl.bufferSubData(gl.ARRAY_BUFFER, colourAt, winportGL.bytes(colourStart, colourEnd - colourStart));
      gl.vertexAttribPointer(0, vertex.size, vertex.type, false, vertex.step, vertexAt);
      if (colour) gl.vertexAttribPointer(1, colour.size, colour.type, colour.normalized, colour.step, colourAt);
      if (!!colour != context.colourArrayOn) {
        context.colourArrayOn = !!colour;
        if (colour) gl.enableVertexAttribArray(1);
        else gl.disableVertexAttribArray(1);
      }
    },

    // The bytes of a component by type: positions of floats or shorts, as
    // GL 1.1 has them and WebGL 1 reads them; colours of bytes and shorts of
    // either sign (fractions of their largest value) or floats.
    componentBytes: {
      vertex: {0x1402: 2, 0x1406: 4},
      colour: {0x1400: 1, 0x1401: 1, 0x1402: 2, 0x1403: 2, 0x1406: 4},
    },
    sizes: {vertex: [2, 3, 4], colour: [3, 4]},
    texts: {
      0x1F00 /* GL_VENDOR */: 'winport',
      0x1F01 /* GL_RENDERER */: 'OpenGL 1.1 subset on WebGL 1',
      0x1F02 /* GL_VERSION */: '1.1 winport: clearing, matrices, client vertex and colour arrays, points and lines',
      0x1F03 /* GL_EXTENSIONS */: '',
    },

    // glVertexPointer and glColorPointer: the types are those WebGL reads,
    // the strides those it takes (a multiple of the component, at most 255).
    setPointer: function(array, size, type, stride, pointer) {
      var context = winportGL.current;
      if (!context) return;
      var component = winportGL.componentBytes[array][type];
      if (!component) return winportGL.fail(context, 0x500 /* GL_INVALID_ENUM */);
      if (winportGL.sizes[array].indexOf(size) < 0 || stride < 0) return winportGL.fail(context, 0x501 /* GL_INVALID_VALUE */);
      var step = stride || size * component;
      if (step % component || step > 255) return winportGL.fail(context, 0x501 /* GL_INVALID_VALUE */);
      var target = context[array];
      target.size = size;
      target.type = type;
      target.normalized = array == 'colour' && type != 0x1406;
      target.component = component;
      target.stride = stride;
      target.step = step;
      target.pointer = pointer;
    },

    clientState: function(array, enabled) {
      var context = winportGL.current;
      if (!context) return;
      if (array == 0x8074 /* GL_VERTEX_ARRAY */) context.vertex.enabled = enabled;
      else if (array == 0x8076 /* GL_COLOR_ARRAY */) context.colour.enabled = enabled;
      else winportGL.fail(context, 0x500 /* GL_INVALID_ENUM */);
    },

    // The selected matrix times the 16 floats of `m` from `at` (columns first), in place.
    multiply: function(context, m, at) {
      var stack = context.matrix, a = stack.matrices[stack.depth], product = winportGL.product;
      for (var column = 0; column < 4; ++column) {
        for (var row = 0; row < 4; ++row) {
          var sum = 0;
          for (var k = 0; k < 4; ++k) sum += a[k * 4 + row] * m[at + column * 4 + k];
          product[column * 4 + row] = sum;
        }
      }
      a.set(product);
      stack.dirty = true;
    },
  },

  glClear__deps: ['$winportGL'],
  glClear: function(mask) {
    var context = winportGL.current;
    if (!context) return;
    // Colour, depth, stencil; no format has an accumulation buffer to clear.
    if (mask & ~0x4700) return winportGL.fail(context, 0x501 /* GL_INVALID_VALUE */);
    context.gl.clear(mask & 0x4500);
  },

  glClearColor__deps: ['$winportGL'],
  glClearColor: function(red, green, blue, alpha) {
    if (winportGL.current) winportGL.current.gl.clearColor(red, green, blue, alpha);
  },

  glViewport__deps: ['$winportGL'],
  glViewport: function(x, y, width, height) {
    var context = winportGL.current;
    if (!context) return;
    if (width < 0 || height < 0) return winportGL.fail(context, 0x501 /* GL_INVALID_VALUE */);
    context.gl.viewport(x, y, width, height);
  },

  glMatrixMode__deps: ['$winportGL'],
  glMatrixMode: function(mode) {
    var context = winportGL.current;
    if (!context) return;
    if (mode == 0x1700 /* GL_MODELVIEW */) context.matrix = context.modelView;
    else if (mode == 0x1701 /* GL_PROJECTION */) context.matrix = context.projection;
    else winportGL.fail(context, 0x500 /* GL_INVALID_ENUM */);
  },

  glLoadIdentity__deps: ['$winportGL'],
  glLoadIdentity: function() {
    var context = winportGL.current;
    if (!context) return;
    var stack = context.matrix;
    winportGL.identity(stack.matrices[stack.depth]);
    stack.dirty = true;
  },

  glLoadMatrixf__deps: ['$winportGL'],
  glLoadMatrixf: function(m) {
    var context = winportGL.current;
    if (!context) return;
    var stack = context.matrix, top = stack.matrices[stack.depth];
    for (var i = 0; i < 16; ++i) top[i] = HEAPF32[(m >> 2) + i];
    stack.dirty = true;
  },

  glMultMatrixf__deps: ['$winportGL'],
  glMultMatrixf: function(m) {
    var context = winportGL.current;
    if (!context) return;
    winportGL.multiply(context, HEAPF32, m >> 2);
  },

  glTranslatef__deps: ['$winportGL'],
  glTranslatef: function(x, y, z) {
    var context = winportGL.current;
    if (!context) return;
    var stack = context.matrix, a = stack.matrices[stack.depth];
    for (var row = 0; row < 4; ++row) a[12 + row] += a[row] * x + a[4 + row] * y + a[8 + row] * z;
    stack.dirty = true;
  },

  glPushMatrix__deps: ['$winportGL'],
  glPushMatrix: function() {
    var context = winportGL.current;
    if (!context) return;
    var stack = context.matrix;
    if (stack.depth + 1 == stack.matrices.length) return winportGL.fail(context, 0x503 /* GL_STACK_OVERFLOW */);
    stack.matrices[stack.depth + 1].set(stack.matrices[stack.depth]);
    ++stack.depth;
  },

  glPopMatrix__deps: ['$winportGL'],
  glPopMatrix: function() {
    var context = winportGL.current;
    if (!context) return;
    var stack = context.matrix;
    if (stack.depth == 0) return winportGL.fail(context, 0x504 /* GL_STACK_UNDERFLOW */);
    --stack.depth;
    stack.dirty = true;
  },

  glEnableClientState__deps: ['$winportGL'],
  glEnableClientState: function(array) {
    winportGL.clientState(array, true);
  },

  glDisableClientState__deps: ['$winportGL'],
  glDisableClientState: function(array) {
    winportGL.clientState(array, false);
  },

  glVertexPointer__deps: ['$winportGL'],
  glVertexPointer: function(size, type, stride, pointer) {
    winportGL.setPointer('vertex', size, type, stride, pointer);
  },

  glColorPointer__deps: ['$winportGL'],
  glColorPointer: function(size, type, stride, pointer) {
    winportGL.setPointer('colour', size, type, stride, pointer);
  },

  glColor3f__deps: ['$winportGL'],
  glColor3f: function(red, green, blue) {
    if (winportGL.current) winportGL.current.gl.vertexAttrib4f(1, red, green, blue, 1);
  },

  glColor4f__deps: ['$winportGL'],
  glColor4f: function(red, green, blue, alpha) {
    if (winportGL.current) winportGL.current.gl.vertexAttrib4f(1, red, green, blue, alpha);
  },

  // Points and lines: the modes the subset draws.
  glDrawArrays__deps: ['$winportGL'],
  glDrawArrays: function(mode, first, count) {
    var context = winportGL.current;
    if (!context) return;
    if (mode < 0 || mode > 3) return winportGL.fail(context, 0x500 /* GL_INVALID_ENUM */);
    if (first < 0 || count < 0) return winportGL.fail(context, 0x501 /* GL_INVALID_VALUE */);
    // Without the vertex array there are no vertices to draw.
    if (!count || !context.vertex.enabled) return;
    var gl = context.gl;
    if (context.projection.dirty) {
      gl.uniformMatrix4fv(context.projectionLocation, false, context.projection.matrices[context.projection.depth]);
      context.projection.dirty = false;
    }
    if (context.modelView.dirty) {
      gl.uniformMatrix4fv(context.modelViewLocation, false, context.modelView.matrices[context.modelView.depth]);
      context.modelView.dirty = false;
    }
    winportGL.upload(context, first, count);
    gl.drawArrays(mode, 0, count);
  },

  glFlush__deps: ['$winportGL'],
  glFlush: function() {
    if (winportGL.current) winportGL.current.gl.flush();
  },

  glFinish__deps: ['$winportGL'],
  glFinish: function() {
    if (winportGL.current) winportGL.current.gl.finish();
  },

  glGetError__deps: ['$winportGL'],
  glGetError: function() {
    var context = winportGL.current;
    if (!context) return 0;
    var error = context.error;
    context.error = 0;
    return error;
  },

  glGetString__deps: ['$winportGL', '$stringToNewUTF8'],
  glGetString: function(name) {
    var context = winportGL.current;
    if (!context) return 0;
    var texts = winportGL.texts;
    if (!(name in texts)) {
      winportGL.fail(context, 0x500 /* GL_INVALID_ENUM */);
      return 0;
    }
    return winportGL.strings[name] || (winportGL.strings[name] = stringToNewUTF8(texts[name]));
  },

  // For the layer's frame capture: the current context's drawing buffer as
  // width × height RGBA rows, bottom row first.
  winport_webgl_read_pixels__deps: ['$winportGL'],
  winport_webgl_read_pixels: function(width, height, rows) {
    var context = winportGL.current;
    if (!context) return 0;
    var gl = context.gl;
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, HEAPU8.subarray(rows, rows + width * height * 4));
    return 1;
  },
});
