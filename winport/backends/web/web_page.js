// The page's side of the web backend (web_platform.h declares the entries):
// window elements with a title bar, close and minimise buttons and a canvas
// as the client area; what happens to them kept as events until readEvents
// asks; presenting on the browser's animation frames; and captured frames as
// PNG pictures. WebGL (winport/gl/webgl/webgl_context.js) draws on the
// canvases, which it asks of canvasOf and freshCanvas.

// The one hook into Emscripten's internals, keepOneWaitBuffer below, is
// written for Asyncify's runtime as 3.1.6 has it, which no documented
// setting reaches.
if (EMSCRIPTEN_VERSION != '3.1.6') {
  error('winport/backends/web/web_page.js hooks the Asyncify runtime of Emscripten 3.1.6 (keepOneWaitBuffer), not ' +
        EMSCRIPTEN_VERSION + "'s: check that hook against this version's src/library_async.js");
}

mergeInto(LibraryManager.library, {
  $winportWeb__deps: ['$Asyncify', 'malloc'],
  $winportWeb__postset: 'winportWeb.keepOneWaitBuffer();',
  $winportWeb: {
    // By the core's window handle: {element, canvas, shown, minimised, iconic, maximised}.
    windows: {},
    // [kind, handle, width, height], oldest first; kinds as PageEvent numbers.
    events: [],
    pageHidden: false,
    listening: false,
    // When the program last let the browser run (performance.now()); 0
    // until it first looks for events: it runs on to its first frame.
    lastYield: 0,
    // Resumes the program that waits for a frame; null while it runs.
    wake: null,
    captureCanvas: null,

    // The window's canvas, its client area, for GL to draw on.
    canvasOf: function(handle) { return winportWeb.windows[handle].canvas; },

    // A canvas without a context in the place of the window's, which has one
    // of other buffers: a canvas keeps its first context for good.
    freshCanvas: function(handle) {
      var win = winportWeb.windows[handle];
      var own = win.canvas, canvas = document.createElement('canvas');
      canvas.id = own.id;
      canvas.className = own.className;
      canvas.style.cssText = own.style.cssText;
      canvas.setAttribute('role', 'img');
      canvas.setAttribute('aria-label', own.getAttribute('aria-label'));
      canvas.width = own.width;
      canvas.height = own.height;
      own.replaceWith(canvas);
      win.canvas = canvas;
    },

    // The browser lost the WebGL context drawing on the window's canvas.
    tellLost: function(handle) { winportWeb.events.push([4, handle, 0, 0]); },

    // The page's object for whoever drives it (web_shell.js), or a stand-in.
    page: function() {
      return Module['talo'] || (Module['talo'] = {framesPresented: 0, frames: {}});
    },

    // A title-bar button's tooltip and accessible name, which its glyph would otherwise be.
    nameButton: function(button, name) {
      button.title = name;
      button.setAttribute('aria-label', name);
    },

    // Minimised by its button or the whole page hidden: iconic, told once per change.
    updateIconic: function(handle) {
      var win = winportWeb.windows[handle];
      var iconic = win.minimised || winportWeb.pageHidden;
      if (iconic == win.iconic) return;
      win.iconic = iconic;
      winportWeb.events.push([2, handle, iconic ? 1 : 0, 0]);
    },

    // Collapses the window to its title bar, or shows it whole again.
    setMinimised: function(handle, minimised) {
      var win = winportWeb.windows[handle];
      win.minimised = minimised;
      win.element.classList.toggle('winport-minimised', minimised);
      winportWeb.nameButton(win.minimize, minimised ? 'Restore' : 'Minimise');
      winportWeb.updateIconic(handle);
    },

    // Fills the page with the window, or gives it back its own size and
    // place: the core hears the client size at once, whether or not it changed.
    setMaximised: function(handle, maximised) {
      var win = winportWeb.windows[handle];
      winportWeb.setMinimised(handle, false);
      if (maximised == win.maximised) return;
      win.maximised = maximised;
      win.element.classList.toggle('winport-maximised', maximised);
      winportWeb.nameButton(win.maximize, maximised ? 'Restore' : 'Maximise');
      winportWeb.placeWindow(win);
      var element = win.element, style = getComputedStyle(element);
      var width = element.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      var height = element.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
      winportWeb.events.push([maximised ? 5 : 6, handle, Math.round(width), Math.round(height)]);
    },

    // Keeps a shown window on the page's screen, as a desktop keeps its
    // windows: one wider than the page's desktop is shown scaled down to fit
    // it, its client size (the program's) unchanged, as a phone shows a wide
    // page; and it goes to the place (x, y) of the page, or stays where it is,
    // moved as little as keeps it within the viewport's width and its title
    // bar within its height.
    placeWindow: function(win, x, y) {
      var element = win.element, style = element.style;
      if (!win.shown || win.maximised) return;
      var scale = Math.min(1, element.parentNode.clientWidth / element.offsetWidth);
      style.transform = scale < 1 ? 'scale(' + scale + ')' : '';
      var rect = element.getBoundingClientRect();
      var at = {x: rect.left + scrollX, y: rect.top + scrollY};
      if (x === undefined) x = at.x, y = at.y;
      var page = document.documentElement;
      x = Math.max(Math.min(x, page.clientWidth - rect.width), 0);
      y = Math.max(Math.min(y, page.clientHeight - win.bar.offsetHeight * scale), 0);
      // Offsets of 0 leave it where the page's flow puts it.
      style.left = (x - at.x + (parseFloat(style.left) || 0)) + 'px';
      style.top = (y - at.y + (parseFloat(style.top) || 0)) + 'px';
    },

    destroyWindow: function(handle) {
      var win = winportWeb.windows[handle];
      win.observer.disconnect();
      win.element.remove();
      delete winportWeb.windows[handle];
      // What it had told is for nobody now; its handle may come back for another window.
      winportWeb.events = winportWeb.events.filter(function(event) { return event[1] != handle; });
    },

    // The program has ended (web_shell.js): its windows go with it, as a process's do.
    endWindows: function() {
      for (var handle in winportWeb.windows) winportWeb.destroyWindow(+handle);
    },

    // The title bar drags the window about the page.
    dragByTitleBar: function(win, bar) {
      var drag = null;
      bar.addEventListener('pointerdown', function(event) {
        if (event.button != 0 || win.maximised || event.target.closest('button')) return;
        var rect = win.element.getBoundingClientRect();
        // Its place in the page less the pointer's.
        drag = {x: rect.left + scrollX - event.clientX, y: rect.top + scrollY - event.clientY};
        bar.setPointerCapture(event.pointerId);
        event.preventDefault();
      });
      bar.addEventListener('pointermove', function(event) {
        if (drag) winportWeb.placeWindow(win, drag.x + event.clientX, drag.y + event.clientY);
      });
      var end = function() { drag = null; };
      bar.addEventListener('pointerup', end);
      bar.addEventListener('pointercancel', end);
    },

    listen: function() {
      if (winportWeb.listening) return;
      winportWeb.listening = true;
      winportWeb.pageHidden = document.hidden;
      document.addEventListener('visibilitychange', function() {
        winportWeb.pageHidden = document.hidden;
        for (var handle in winportWeb.windows) winportWeb.updateIconic(+handle);
        // A hidden page gets no animation frames: its program goes on by timer.
        if (document.hidden && winportWeb.wake) setTimeout(winportWeb.wake, 0);
      });
      // A smaller viewport brings its windows back on screen.
      addEventListener('resize', function() {
        for (var handle in winportWeb.windows) winportWeb.placeWindow(winportWeb.windows[handle]);
      });
    },

    // Asyncify's runtime takes a buffer for the unwound stack from malloc at
    // every wait and frees it on resuming: once a frame. One wait is all
    // there ever is, so one buffer made at the first wait serves them all;
    // resuming, the runtime is made to forget it (free(0) does nothing)
    // rather than free it. Emscripten 3.1.6's internals (allocateData,
    // currData, handleSleep), checked at the top of this file.
    waitBuffer: 0,
    keepOneWaitBuffer: function() {
      Asyncify.allocateData = function() {
        var header = {{{ C_STRUCTS.asyncify_data_s.__size__ }}};
        if (!winportWeb.waitBuffer) winportWeb.waitBuffer = _malloc(header + Asyncify.StackSize);
        Asyncify.setDataHeader(winportWeb.waitBuffer, winportWeb.waitBuffer + header, Asyncify.StackSize);
        Asyncify.setDataRewindFunc(winportWeb.waitBuffer);
        return winportWeb.waitBuffer;
      };
      var handleSleep = Asyncify.handleSleep;
      Asyncify.handleSleep = function(startAsync) {
        if (Asyncify.state == Asyncify.State.Rewinding) Asyncify.currData = 0;
        return handleSleep(startAsync);
      };
    },

    // Lets the browser run and resumes the program by `next`, which is
    // requestAnimationFrame or a timer.
    sleep: function(next) {
      Asyncify.handleSleep(function(wakeUp) {
        var resume = function() {
          if (winportWeb.wake !== resume) return;
          winportWeb.wake = null;
          winportWeb.lastYield = performance.now();
          wakeUp();
        };
        winportWeb.wake = resume;
        next(resume);
      });
    },
  },

  winport_web_connect: function() {
    return typeof document == 'object';
  },

  // The viewport, as the page's head read it or as a resize left it
  // (web_page.html.in), but no smaller than the least screen Windows runs on
  // (800 x 600): a window made for one keeps its size on a phone, where the
  // page shows it scaled down (placeWindow).
  winport_web_screen_size: function(width, height) {
    if (!winportViewport) winportViewport = [innerWidth, innerHeight];
    HEAP32[width >> 2] = Math.max(winportViewport[0], 800);
    HEAP32[height >> 2] = Math.max(winportViewport[1], 600);
  },

  winport_web_create_window__deps: ['$winportWeb'],
  winport_web_create_window: function(handle, title, clientWidth, clientHeight, left, top, right, bottom) {
    winportWeb.listen();
    // The first window has the ids the page and its tests look for.
    var first = !document.getElementById('window');
    var make = function(tag, className, id) {
      var element = document.createElement(tag);
      element.className = className;
      if (first && id) element.id = id;
      return element;
    };
    var element = make('div', 'winport-window', 'window');
    element.style.padding = top + 'px ' + right + 'px ' + bottom + 'px ' + left + 'px';
    element.style.width = (clientWidth + left + right) + 'px';
    element.style.height = (clientHeight + top + bottom) + 'px';
    element.style.display = 'none';
    var bar = make('div', 'winport-titlebar');
    bar.style.height = top + 'px';
    var text = make('span', 'winport-title', 'title');
    text.textContent = UTF8ToString(title);
    var button = function(name, title) {
      var made = make('button', 'winport-' + name, name);
      made.type = 'button';
      winportWeb.nameButton(made, title);
      return made;
    };
    var minimize = button('minimize', 'Minimise'), maximize = button('maximize', 'Maximise');
    var close = button('close', 'Close');
    var canvas = make('canvas', 'winport-client', 'canvas');
    canvas.width = Math.max(clientWidth, 0);
    canvas.height = Math.max(clientHeight, 0);
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', text.textContent);
    // A window as assistive technology knows one: not modal, named by its title.
    element.setAttribute('role', 'dialog');
    element.setAttribute('aria-label', text.textContent);
    bar.append(text, minimize, maximize, close);
    element.append(bar, canvas);
    (document.getElementById('desktop') || document.body).appendChild(element);
    // The page and its status line are the first window's, as a taskbar names it.
    if (first) {
      document.title = text.textContent;
      var program = document.getElementById('program');
      if (program) program.textContent = text.textContent;
    }

    var win = {element: element, bar: bar, canvas: canvas, minimize: minimize, maximize: maximize, shown: false,
               minimised: false, iconic: false, maximised: false};
    win.observer = new ResizeObserver(function(entries) {
      winportWeb.placeWindow(win);
      // Hidden or collapsed to its title bar, the element's size is no client size.
      if (!win.shown || win.minimised) return;
      var box = entries[entries.length - 1].contentRect;
      winportWeb.events.push([1, handle, Math.round(box.width), Math.round(box.height)]);
    });
    win.observer.observe(element);
    minimize.addEventListener('click', function() { winportWeb.setMinimised(handle, !win.minimised); });
    maximize.addEventListener('click', function() { winportWeb.setMaximised(handle, !win.maximised); });
    bar.addEventListener('dblclick', function(event) {
      if (event.target.closest('button')) return;
      winportWeb.setMaximised(handle, win.minimised ? win.maximised : !win.maximised);
    });
    winportWeb.dragByTitleBar(win, bar);
    close.addEventListener('click', function() {
      winportWeb.events.push([3, handle, 0, 0]);
    });
    winportWeb.windows[handle] = win;
    winportWeb.updateIconic(handle);
  },

  winport_web_destroy_window__deps: ['$winportWeb'],
  winport_web_destroy_window: function(handle) {
    winportWeb.destroyWindow(handle);
  },

  winport_web_resize_window__deps: ['$winportWeb'],
  winport_web_resize_window: function(handle, clientWidth, clientHeight) {
    var win = winportWeb.windows[handle];
    var style = getComputedStyle(win.element);
    var frameWidth = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
    var frameHeight = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
    win.element.style.width = (clientWidth + frameWidth) + 'px';
    win.element.style.height = (clientHeight + frameHeight) + 'px';
    // The core has the size already: the observer's report will change nothing.
    win.canvas.width = Math.max(clientWidth, 0);
    win.canvas.height = Math.max(clientHeight, 0);
  },

  winport_web_show_window__deps: ['$winportWeb'],
  winport_web_show_window: function(handle, shown) {
    var win = winportWeb.windows[handle];
    win.shown = !!shown;
    win.element.style.display = shown ? '' : 'none';
  },

  winport_web_erase__deps: ['$winportWeb'],
  winport_web_erase: function(handle, grey) {
    winportWeb.windows[handle].canvas.style.backgroundColor = 'rgb(' + grey + ',' + grey + ',' + grey + ')';
  },

  winport_web_next_event__deps: ['$winportWeb'],
  winport_web_next_event: function(handle, width, height) {
    var event = winportWeb.events.shift();
    if (!event) return 0;
    HEAPU32[handle >> 2] = event[1];
    HEAP32[width >> 2] = event[2];
    HEAP32[height >> 2] = event[3];
    return event[0];
  },

  winport_web_present__deps: ['$winportWeb'],
  winport_web_present: function() {
    // Called again when the program resumes, which ends the sleep.
    if (Asyncify.state == Asyncify.State.Normal) winportWeb.page().framesPresented++;
    winportWeb.sleep(function(resume) {
      if (document.hidden) setTimeout(resume, 100);
      else requestAnimationFrame(resume);
    });
  },

  // A program that never presents still gets its events: every few
  // milliseconds it lets the browser run once.
  winport_web_yield__deps: ['$winportWeb'],
  winport_web_yield: function() {
    if (Asyncify.state == Asyncify.State.Normal) {
      if (!winportWeb.lastYield) winportWeb.lastYield = performance.now();
      if (performance.now() - winportWeb.lastYield < 16) return;
    }
    winportWeb.sleep(function(resume) { setTimeout(resume, 0); });
  },

  winport_web_keep_png__deps: ['$winportWeb'],
  winport_web_keep_png: function(rows, width, height, name) {
    var canvas = winportWeb.captureCanvas || (winportWeb.captureCanvas = document.createElement('canvas'));
    canvas.width = width;
    canvas.height = height;
    var context = canvas.getContext('2d');
    var image = context.createImageData(width, height);
    var stride = width * 4;
    // Bottom row first from GL; the window shows no alpha.
    for (var y = 0; y < height; ++y) {
      var from = rows + (height - 1 - y) * stride;
      image.data.set(HEAPU8.subarray(from, from + stride), y * stride);
    }
    for (var alpha = 3; alpha < image.data.length; alpha += 4) image.data[alpha] = 255;
    context.putImageData(image, 0, 0);
    var url = canvas.toDataURL('image/png');
    if (url.indexOf('data:image/png;base64,') != 0) return 0;
    winportWeb.page().frames[UTF8ToString(name)] = url;
    return 1;
  },
});
