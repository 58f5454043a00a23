// The page: a canvas of the screen's real pixels, which shows what the worker draws. A click or
// a key asks for full screen; there the saver's closing rule, in the worker, decides when input
// leaves it. index.html?size=WxH&ticks=N draws the first N ticks of the show on the virtual
// clock into a WxH canvas and sets data-lumissa-state to "done" (or "error", with
// data-lumissa-error) on the root element.
"use strict";

const root = document.documentElement;
const canvas = document.getElementById("show");
const context = canvas.getContext("2d");
const worker = new Worker("worker.js");
const NOTICE_MS = 6000;

root.dataset.lumissaState = "running";

function fail(message) {
  root.dataset.lumissaError = message;
  root.dataset.lumissaState = "error";
}

// The test request of the address, null without one.
function testRequest(params) {
  if (!params.has("size") && !params.has("ticks")) return null;
  const size = /^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$/.exec(params.get("size") || "");
  const ticks = /^(0|[1-9][0-9]{0,8})$/.exec(params.get("ticks") || "");
  if (!size || !ticks) {
    throw new Error("test mode takes size=WIDTHxHEIGHT and ticks=N, not '" + location.search + "'");
  }
  return { width: Number(size[1]), height: Number(size[2]), ticks: Number(ticks[1]) };
}

function showRows(m) {
  if (m.width !== canvas.width || m.bottom > canvas.height) return;  // rows of a former size
  const pixels = new Uint8ClampedArray(m.bytes.buffer, m.bytes.byteOffset, m.bytes.byteLength);
  context.putImageData(new ImageData(pixels, m.width, m.bottom - m.top), 0, m.top);
}

function leaveFullScreen() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
}

worker.onmessage = (event) => {
  const m = event.data;
  if (m.type === "rows") showRows(m);
  else if (m.type === "done") root.dataset.lumissaState = "done";
  else if (m.type === "leave") leaveFullScreen();
  else if (m.type === "error") fail(m.message);
};
worker.onerror = (event) => {
  event.preventDefault();
  fail("the worker failed: " + (event.message || "its script did not load"));
};

// A canvas of exactly WxH device pixels at the top-left corner.
function startTest(test) {
  root.classList.add("test");
  canvas.width = test.width;
  canvas.height = test.height;
  canvas.style.width = test.width / devicePixelRatio + "px";
  canvas.style.height = test.height / devicePixelRatio + "px";
  worker.postMessage({ type: "test", ...test });
}

// The canvas's size in device pixels: its CSS size times devicePixelRatio, rounded, so that no
// scaling touches the pixels. Measured again when the layout changes and when the ratio does
// (a zoom, a screen of another density), which a query on the present ratio reports.
function watchSize(onSize) {
  const measure = () => {
    const box = canvas.getBoundingClientRect();
    onSize(Math.round(box.width * devicePixelRatio), Math.round(box.height * devicePixelRatio));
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

function startShow() {
  let started = false;
  watchSize((width, height) => {
    const same = width === canvas.width && height === canvas.height;
    if (width < 1 || height < 1 || (started && same)) return;
    canvas.width = width;
    canvas.height = height;
    worker.postMessage({ type: started ? "resize" : "start", width, height });
    started = true;
  });
  watchInput();
  const notice = document.getElementById("notice");
  notice.hidden = false;
  setTimeout(() => notice.classList.add("gone"), NOTICE_MS);
}

// Input outside full screen asks for it; in full screen it goes to the closing rule, with the
// pointer's position in the screen's pixels.
function watchInput() {
  const forward = (input, detail, mouse) => {
    if (!document.fullscreenElement) return false;
    const x = mouse ? Math.round(mouse.screenX * devicePixelRatio) : 0;
    const y = mouse ? Math.round(mouse.screenY * devicePixelRatio) : 0;
    worker.postMessage({ type: "input", input, detail, x, y });
    return true;
  };
  const ask = () => root.requestFullscreen().catch(() => {});
  addEventListener("keydown", () => forward("key", 0, null) || ask());
  addEventListener("mousedown", (event) => forward("button", event.button, event) || ask());
  addEventListener("mousemove", (event) => forward("motion", 0, event));
  addEventListener("blur", () => forward("deactivation", 0, null));
  document.addEventListener("fullscreenchange", () => {
    if (document.fullscreenElement) worker.postMessage({ type: "fullScreen" });
  });
}

try {
  const test = testRequest(new URLSearchParams(location.search));
  if (test) startTest(test);
  else startShow();
} catch (error) {
  fail(error.message);
}
