// The page's worker: it holds the show's WebAssembly module, runs the show on the page's clock
// (in test mode, the first ticks on the virtual clock) and posts the picture's rows to the page.
// The module's drawing runs here, so the page never waits for a figure. This script opens the
// module's own (the build puts it first), which defines createLumissa; the page hands over the
// compiled module, so the worker fetches nothing.
"use strict";

// The page's input as the closing rule takes it: PageInput of page_show.h.
const INPUT = { key: 0, button: 1, motion: 2, deactivation: 3 };

let lumissa = null;
const queued = [];
let timer = null;
let pendingSize = null;

// A C++ exception reaches JavaScript as a bare number (where the exception lies in memory),
// and the module's abort as "Aborted(...)": in this program the likeliest cause of either is
// memory that could not grow to the size asked for.
function describe(error) {
  const text = String((error && error.message) || error);
  if (typeof error === "number" || text.startsWith("Aborted(")) {
    return "its program failed, most likely for want of memory at this size";
  }
  return text;
}

function fail(error) {
  postMessage({ type: "error", message: describe(error) });
}

function cancel() {
  if (timer !== null) clearTimeout(timer);
  timer = null;
}

// One tick of the show; the milliseconds until the next, or -1 if it stopped.
function tick() {
  if (pendingSize) {
    lumissa._lumissa_resize(pendingSize.width, pendingSize.height);
    pendingSize = null;
  }
  const wait = lumissa._lumissa_step();
  if (wait < 0) fail("no timer is running");
  return wait;
}

// One tick when the timer is due; then a wait, with setTimeout, for the next one. A still show
// stops once its first tick has drawn the first picture.
function step(still) {
  timer = null;
  try {
    const wait = tick();
    if (wait >= 0 && !(still && lumissa._lumissa_ticks() > 0)) {
      timer = setTimeout(step, wait, still);
    }
  } catch (error) {
    fail(error);
  }
}

function stepNow(still) {
  cancel();
  timer = setTimeout(step, 0, still);
}

const handlers = {
  // A new show at that size; a still one draws its first picture and waits for "go".
  start(m) {
    cancel();
    pendingSize = null;
    lumissa._lumissa_start(m.width, m.height);
    stepNow(m.still);
  },
  go() {
    stepNow();
  },
  // The page is hidden: nothing runs until it starts the show again.
  stop() {
    cancel();
    pendingSize = null;
    lumissa._lumissa_stop();
  },
  // Sizes that come while a figure is drawn: only the last one restarts the show.
  resize(m) {
    pendingSize = m;
    stepNow();
  },
  test(m) {
    if (lumissa._lumissa_draw_ticks(m.width, m.height, m.ticks)) postMessage({ type: "done" });
    else fail("the show stopped before tick " + m.ticks + ": no timer is running");
  },
  fullScreen() {
    lumissa._lumissa_full_screen_changes();
  },
  input(m) {
    if (lumissa._lumissa_leaves_full_screen(INPUT[m.input], m.detail, m.x, m.y)) {
      lumissa._lumissa_full_screen_changes();
      postMessage({ type: "leave" });
    }
  },
};

function handle(message) {
  try {
    handlers[message.type](message);
  } catch (error) {
    fail(error);
  }
}

// The module from the compiled WebAssembly the page sends.
function load(module) {
  createLumissa({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module),
        fail);
      return {};
    },
    // Called by the module (row_poster.cpp) with a copy of rows [top, bottom) as RGBA bytes.
    onRows(bytes, width, top, bottom) {
      postMessage({ type: "rows", bytes, width, top, bottom }, [bytes.buffer]);
    },
  }).then((instance) => {
    lumissa = instance;
    queued.splice(0).forEach(handle);
  }, fail);
}

onmessage = (event) => {
  const m = event.data;
  if (m.type === "module") load(m.module);
  else if (lumissa) handle(m);
  else queued.push(m);
};
