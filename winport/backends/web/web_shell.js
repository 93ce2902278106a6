// The page around a program of the web build (put before Emscripten's code
// with --pre-js): window.talo for whoever drives the page, the program's
// output as lines of #console, the capture settings from the query string,
// and the program's run from its start to its exit status in #status, after
// which its windows are gone and #again runs it again.
//   ?capture=1&first=N&step=N&count=N&exit=0|1   TALO_CAPTURE_DIR (the page's
//   own folder: frames go to window.talo.frames) and TALO_CAPTURE_FIRST,
//   _STEP, _COUNT, _EXIT, as the layer reads them
var talo = {state: 'loading', exitStatus: null, lines: [], framesPresented: 0, frames: {}};
window['talo'] = talo;
Module['talo'] = talo;

function taloShowState(text) {
  var status = document.getElementById('status');
  if (status) status.textContent = text;
}

function taloOutput(kind) {
  return function(text) {
    talo.lines.push(text);
    var shown = document.getElementById('console');
    if (!shown) return;
    var line = document.createElement('div');
    line.className = kind;
    line.textContent = text;
    shown.appendChild(line);
  };
}
Module['print'] = taloOutput('stdout');
Module['printErr'] = taloOutput('stderr');

var taloCaptureSettings = {first: 'TALO_CAPTURE_FIRST', step: 'TALO_CAPTURE_STEP', count: 'TALO_CAPTURE_COUNT',
                           exit: 'TALO_CAPTURE_EXIT'};

// The query's first value of each name as the program gets it: Emscripten
// copies environment strings into memory one character to a byte, so each
// value goes as its UTF-8 bytes, one character each. A value no C string
// carries (a NUL, bytes that are not UTF-8) goes as written in the address,
// for the layer to refuse by that name rather than take it cut short.
function taloQueryValues() {
  var values = new Map();
  function decoded(text) {
    try {
      return decodeURIComponent(text.replace(/\+/g, ' '));
    } catch (notUtf8) {
      return null;
    }
  }
  location.search.slice(1).split('&').forEach(function(pair) {
    var at = pair.indexOf('=');
    if (at < 0) at = pair.length;
    var name = decoded(pair.slice(0, at));
    var written = pair.slice(at + 1), value = decoded(written);
    if (name === null || values.has(name)) return;
    if (value === null || value.indexOf('\0') >= 0) value = written;
    values.set(name, Array.from(new TextEncoder().encode(value), function(byte) {
      return String.fromCharCode(byte);
    }).join(''));
  });
  return values;
}

Module['preRun'] = [function() {
  var query = taloQueryValues();
  var capture = query.get('capture');
  if (capture === undefined || capture === '0') return;
  ENV['TALO_CAPTURE_DIR'] = '/capture';
  // Passed on as they are: the layer says which is wrong.
  for (var name in taloCaptureSettings) {
    if (query.has(name)) ENV[taloCaptureSettings[name]] = query.get(name);
  }
}];

// The status once, however the program ends: its exit status, or an abort.
function taloEnded(status) {
  if (talo.state == 'exited') return;
  talo.state = 'exited';
  talo.exitStatus = typeof status == 'number' ? status : null;
  taloShowState(talo.exitStatus === null ? 'ended without an exit status: ' + status : 'exited with status ' + status);
  // A process's windows go with it (web_page.js); the page can start the program afresh.
  if (typeof winportWeb == 'object') winportWeb.endWindows();
  var again = document.getElementById('again');
  if (!again) return;
  again.hidden = false;
  again.addEventListener('click', function() { location.reload(); });
}

// exit() ends by throwing ExitStatus, here and from inside the program.
function taloSettle(thrown) {
  if (thrown && thrown.name == 'ExitStatus') taloEnded(thrown.status);
  else taloEnded(String(thrown && thrown.message || thrown));
}

// The wasm the page's head has been compiling (web_page.html.in), made an
// instance with the runtime's imports; a page without it leaves the runtime
// to fetch and compile the wasm itself. A wasm the browser will not compile
// as it streams (a server that does not call it application/wasm) aborts
// the program with the browser's reason.
if (typeof taloWasm == 'object') {
  Module['instantiateWasm'] = (imports, receive) => {
    taloWasm.then((module) => WebAssembly.instantiate(module, imports)).then(receive, abort);
    return {};
  };
}

Module['onExit'] = taloEnded;
Module['onAbort'] = function(what) { taloEnded('aborted (' + what + ')'); };
// main's loop waits for frames and events: it runs asynchronously (Asyncify),
// returning here at its first wait, and its return value arrives when it has
// returned after all (Asyncify's whenDone, of Emscripten 3.1.6, which
// web_page.js checks). The runtime stays until then.
Module['onRuntimeInitialized'] = function() {
  talo.state = 'running';
  taloShowState('running');
  try {
    runtimeKeepalivePush();
    var status = Module['_main'](0, 0);
    Promise.resolve(Asyncify.currData ? Asyncify.whenDone() : status)
        .then(function(status) {
          runtimeKeepalivePop();
          exit(status);
        })
        .catch(taloSettle);
  } catch (thrown) {
    taloSettle(thrown);
  }
};
