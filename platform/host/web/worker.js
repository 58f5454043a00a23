// The page's worker: it holds the show's WebAssembly module, runs the show on the page's clock
// (in test mode, the first ticks on the virtual clock) and posts the picture's rows to the page.
// The module's drawing runs here, so the page never waits for a figure.
"use strict";

importScripts("lumissa-web.js");

// The page's input as the closing rule takes it: PageInput of page_show.h.
const INPUT = { key: 0, button: 1, motion: 2, deactivation: 3 };

let lumissa = null;
const queued = [];
let timer = null;
let pendingSize = null;

function fail(error) {
  postMessage({ type: "error", message: String((error && error.message) || error) });
}

// One tick when the timer is due; then a wait, with setTimeout, for the next one.
function step() {
  timer = null;
  if (pendingSize) {
    lumissa._lumissa_resize(pendingSize.width, pendingSize.height);
    pendingSize = null;
  }
  const wait = lumissa._lumissa_step();
  if (wait < 0) {
    fail("the show stopped: no timer is running");
    return;
  }
  timer = setTimeout(step, wait);
}

function stepNow() {
  if (timer !== null) clearTimeout(timer);
  timer = setTimeout(step, 0);
}

const handlers = {
  start(m) {
    lumissa._lumissa_start(m.width, m.height);
    stepNow();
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
    lumissa._lumissa_enter_full_screen();
  },
  input(m) {
    if (lumissa._lumissa_leaves_full_screen(INPUT[m.input], m.detail, m.x, m.y)) {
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

onmessage = (event) => {
  if (lumissa) handle(event.data);
  else queued.push(event.data);
};

createLumissa({
  // Called by the module (row_poster.cpp) with a copy of rows [top, bottom) as RGBA bytes.
  onRows(bytes, width, top, bottom) {
    postMessage({ type: "rows", bytes, width, top, bottom }, [bytes.buffer]);
  },
  onAbort(what) {
    fail("the show's module stopped: " + what);
  },
}).then((module) => {
  lumissa = module;
  queued.splice(0).forEach(handle);
}, fail);
