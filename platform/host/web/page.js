// The page: a canvas of the screen's real pixels, which shows what the worker draws. A click, a
// tap or a key asks for full screen; there the saver's closing rule, in the worker, decides when
// input leaves it. index.html?size=WxH&ticks=N draws the first N ticks of the show on the virtual
// clock into a WxH canvas and sets data-lumissa-state to "done" (or "error", with
// data-lumissa-error) on the root element. Every failure is said on the page, in words.
// index.html's first script has chosen the module, started fetching and compiling it and
// started the worker (lumissaLoad).
"use strict";

const root = document.documentElement;
const canvas = document.getElementById("show");
const context = canvas.getContext("2d");
const NOTICE_MS = 6000;
// The largest canvas the page draws, in device pixels: the framebuffer, the rows on their way
// and the canvas each hold a copy of the picture. A larger window shows a picture of at most
// this many pixels, in the window's proportions, which the browser enlarges to fill it.
const MAX_SIDE = 16384;
const MAX_AREA = 1 << 25;
const AGAIN = "copy every file of the site to the server again, then reload the page.";
// What index.html's first script found, in words.
const PROBLEMS = {
  file: () => "Lumissa cannot run from a file: browsers run its WebAssembly program only " +
    "from a web server. Serve this folder with any web server (for example, run " +
    "“python3 -m http.server” in it) and open the address it gives, such as " +
    "http://localhost:8000/.",
  webassembly: () => "This browser cannot run WebAssembly, which the show is made of: open " +
    "the page in a current browser, or allow WebAssembly in this one's settings.",
  missing: (p) => `The show's program ${p.file} is missing: the server answered ` +
    `${p.status}. The site is incomplete: ${AGAIN}`,
  unloadable: (p) => `The show's program ${p.file} cannot be loaded (${p.error}). The file ` +
    `may be damaged, or the server sends something else in its place: ${AGAIN}`,
  unreachable: (p) => `The show's program ${p.file} could not be fetched: check the ` +
    "connection, then reload the page.",
  worker: () => "This browser cannot run Web Workers, in which the show is drawn: open the " +
    "page in a current browser.",
  unstarted: (p) => `The show's program ${p.file} could not start (${p.error}): ${AGAIN}`,
};
let worker = null;
let drawn = false;

root.dataset.lumissaState = "running";

function fail(message) {
  root.dataset.lumissaError = message;
  root.dataset.lumissaState = "error";
  const box = document.getElementById("message");
  box.textContent = message;
  box.hidden = false;
}

// The largest size the page draws in the proportions of width x height.
function fitted(width, height) {
  const scale = Math.min(1, MAX_SIDE / width, MAX_SIDE / height,
    Math.sqrt(MAX_AREA / (width * height)));
  if (scale === 1) return [width, height];
  return [Math.max(1, Math.floor(width * scale)), Math.max(1, Math.floor(height * scale))];
}

// The test request of the address, null without one.
function testRequest(params) {
  if (!params.has("size") && !params.has("ticks")) return null;
  const size = /^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$/.exec(params.get("size") || "");
  const ticks = /^(0|[1-9][0-9]{0,8})$/.exec(params.get("ticks") || "");
  if (!size || !ticks) {
    throw new Error("Test mode takes size=WIDTHxHEIGHT and ticks=N, not “" +
      location.search + "”.");
  }
  const test = { width: Number(size[1]), height: Number(size[2]), ticks: Number(ticks[1]) };
  const [width, height] = fitted(test.width, test.height);
  if (width !== test.width || height !== test.height) {
    throw new Error(`The size ${test.width}x${test.height} is more than this page can draw: ` +
      `at most ${MAX_SIDE} pixels a side and ${MAX_AREA} pixels in all.`);
  }
  return test;
}

function showRows(m) {
  if (m.width !== canvas.width || m.bottom > canvas.height) return;  // rows of a former size
  const pixels = new Uint8ClampedArray(m.bytes.buffer, m.bytes.byteOffset, m.bytes.byteLength);
  context.putImageData(new ImageData(pixels, m.width, m.bottom - m.top), 0, m.top);
  if (!drawn) {
    drawn = true;
    performance.mark("lumissa-first-rows");
    keepForOffline();
  }
}

// The service worker keeps this version's files, with the module this browser loads, so that
// the page opens offline next time; it is registered once the show draws, so that its
// downloads do not slow the first picture.
function keepForOffline() {
  if (!("serviceWorker" in navigator)) return;
  const module = lumissaLoad.files === LUMISSA_FILES.plain ? "plain" : "simd";
  navigator.serviceWorker.register("sw.js?module=" + module).catch(() => {});
}

// Takes the worker that index.html started, and hands it the module once it is compiled.
function startWorker(started) {
  if (started.problem) throw new Error(PROBLEMS[started.problem](started));
  const file = lumissaLoad.files.worker;
  const failed = (message) => fail(`The show's program ${file} could not run` +
    (message ? ` (${message})` : "") + `: ${AGAIN}`);
  worker = started.worker;
  worker.onmessage = (event) => {
    const m = event.data;
    if (m.type === "rows") showRows(m);
    else if (m.type === "done") root.dataset.lumissaState = "done";
    else if (m.type === "leave") fullScreen.exit();
    else if (m.type === "error") fail(`The show stopped: ${m.message}. Reload the page.`);
  };
  worker.onerror = (event) => failed(event.message);
  if (started.failed !== null) failed(started.failed);
  lumissaLoad.module.then((loaded) => {
    if (loaded.module) worker.postMessage({ type: "module", module: loaded.module });
    else fail(PROBLEMS[loaded.problem](loaded));
  });
}

// A canvas of exactly WxH device pixels at the top-left corner.
function startTest(test) {
  root.classList.add("test");
  canvas.width = test.width;
  canvas.height = test.height;
  canvas.style.width = test.width / devicePixelRatio + "px";
  canvas.style.height = test.height / devicePixelRatio + "px";
  worker.postMessage({ type: "test", ...test });
}

// The Fullscreen API, standard or with the webkit prefix of older Safari; request is null where
// the browser has neither (Safari on an iPhone).
function fullScreenApi() {
  const find = (target, names) => {
    const name = names.find((n) => typeof target[n] === "function");
    return name ? () => settle(() => target[name]()) : null;
  };
  const element = () => document.fullscreenElement || document.webkitFullscreenElement || null;
  const exit = find(document, ["exitFullscreen", "webkitExitFullscreen"]);
  return {
    request: find(root, ["requestFullscreen", "webkitRequestFullscreen"]),
    exit: () => exit && element() && exit(),
    element,
    events: ["fullscreenchange", "webkitfullscreenchange"],
  };
}

// Calls a full-screen function: a refusal (no user gesture, a frame without the right) rejects
// the standard ones' promise, and the prefixed ones return nothing.
function settle(call) {
  try {
    const promise = call();
    if (promise && typeof promise.catch === "function") promise.catch(() => {});
  } catch (error) {
    // Refused at once: the page stays as it is.
  }
}

const fullScreen = fullScreenApi();

// The notice's words, after the input the device has: a touch screen alone is tapped.
function noticeText() {
  const tap = matchMedia("(pointer: coarse)").matches;
  const name = "Lumissa, a fractal slide-show screen saver";
  const input = tap ? "tap" : "click or press a key";
  if (fullScreen.request) return `${name} — ${input} for full screen`;
  if (!tap) return name;
  return `${name} — add it to the home screen to watch it without the browser's bars`;
}

// The canvas's size in device pixels: its CSS size times devicePixelRatio, rounded, so that no
// scaling touches the pixels (up to the largest size the page draws). Measured again when the
// layout changes and when the ratio does (a zoom, a screen of another density), which a query
// on the present ratio reports.
function watchSize(onSize) {
  const measure = () => {
    const box = canvas.getBoundingClientRect();
    const width = Math.round(box.width * devicePixelRatio);
    const height = Math.round(box.height * devicePixelRatio);
    if (width >= 1 && height >= 1) onSize(...fitted(width, height));
  };
  const watchRatio = () => {
    matchMedia(`(resolution: ${devicePixelRatio}dppx)`).addEventListener("change", () => {
      measure();
      watchRatio();
    }, { once: true });
  };
  new ResizeObserver(measure).observe(canvas);
  watchRatio();
}

// The show in the window. It runs only while the page can be seen; shown again, it starts
// from the beginning at the present size, as after a resize. With reduced motion asked for,
// it stands at its first picture until a tap, a click or a key.
function startShow() {
  const show = { width: 0, height: 0, running: false, still: false };
  show.still = matchMedia("(prefers-reduced-motion: reduce)").matches;
  const run = () => {
    if (document.visibilityState === "hidden" || !show.width) return;
    worker.postMessage({ type: "start", width: show.width, height: show.height,
                         still: show.still });
    show.running = true;
  };
  watchSize((width, height) => {
    if (width === show.width && height === show.height) return;
    canvas.width = show.width = width;
    canvas.height = show.height = height;
    if (show.running && !show.still) worker.postMessage({ type: "resize", width, height });
    else run();
  });
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState !== "hidden") run();
    else if (show.running) {
      worker.postMessage({ type: "stop" });
      show.running = false;
    }
  });
  watchInput(() => {
    if (!show.still) return false;
    show.still = false;
    document.getElementById("still").hidden = true;
    if (show.running) worker.postMessage({ type: "go" });
    showNotice();
    return true;
  });
  if (show.still) {
    const line = document.getElementById("still");
    line.textContent = "This show has flashing, fast-changing pictures: " +
      (matchMedia("(pointer: coarse)").matches ? "tap" : "click or press a key") +
      " to start it.";
    line.hidden = false;
  } else {
    showNotice();
  }
}

function showNotice() {
  const notice = document.getElementById("notice");
  notice.textContent = noticeText();
  notice.hidden = false;
  setTimeout(() => notice.classList.add("gone"), NOTICE_MS);
}

// Input outside full screen first goes to begin (which says whether it took it), else asks for
// full screen; in full screen it goes to the closing rule, with the pointer's position in the
// screen's pixels. The rule starts afresh whenever full screen begins or ends.
function watchInput(begin) {
  const forward = (input, detail, mouse) => {
    if (!fullScreen.element()) return false;
    const x = mouse ? Math.round(mouse.screenX * devicePixelRatio) : 0;
    const y = mouse ? Math.round(mouse.screenY * devicePixelRatio) : 0;
    worker.postMessage({ type: "input", input, detail, x, y });
    return true;
  };
  const ask = () => begin() || (fullScreen.request && fullScreen.request());
  addEventListener("keydown", () => forward("key", 0, null) || ask());
  addEventListener("mousedown", (event) => forward("button", event.button, event) || ask());
  addEventListener("mousemove", (event) => forward("motion", 0, event));
  addEventListener("blur", () => forward("deactivation", 0, null));
  let was = false;
  const changed = () => {
    const now = fullScreen.element() !== null;
    if (now !== was) worker.postMessage({ type: "fullScreen" });
    was = now;
  };
  for (const name of fullScreen.events) document.addEventListener(name, changed);
}

function main() {
  const test = testRequest(new URLSearchParams(location.search));
  if (lumissaLoad.problem) {
    fail(PROBLEMS[lumissaLoad.problem](lumissaLoad));
    return;
  }
  startWorker(lumissaLoad.worker);
  if (test) startTest(test);
  else startShow();
}

try {
  main();
} catch (error) {
  fail(error.message);
}
