// The drawing calls of one show cycle from the WebAssembly build, run under Node, against
// lumissa-render's: for each case the two traces are read side by side, line by line, and must
// have the same lines, the same number of them and the same sha256. A case of two sizes checks
// that the comparison finds a difference, and where. Prints one line per case, "ok - ..." or
// "FAIL - ...", and exits 0 only when every case passes.
//
//   NODE_PATH=/usr/share/nodejs node --no-experimental-fetch show_trace.mjs \
//     BUILD_WEB_DIR LUMISSA_RENDER
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync } from "node:fs";
import path from "node:path";

// web: the size the WebAssembly build draws; render: lumissa-render's; same: whether the traces
// must be equal. Traces of two sizes differ in what they draw, not only in their length: the
// first difference must lie within both.
const CASES = [
  { web: "333x217", render: "333x217", same: true },
  { web: "1024x768", render: "1024x768", same: true },
  { web: "333x217", render: "333x218", same: false },
];
const RUN_WAIT_MS = 120000; // a trace of either side may take this long
const QUEUE_LINES = 1 << 18; // lines a side may get ahead of the other before it is paused

// One producer of a trace: its standard output split into lines as they come, hashed whole.
class Trace {
  constructor(name, command, args) {
    this.name = name;
    this.hash = createHash("sha256");
    this.lines = 0;
    this.queue = [];
    this.head = 0;
    this.carry = null;
    this.ended = false;
    this.stderr = "";
    this.proc = spawn(command, args, { stdio: ["ignore", "pipe", "pipe"] });
    const timer = setTimeout(() => this.proc.kill("SIGKILL"), RUN_WAIT_MS);
    this.exit = new Promise((resolve) => {
      this.proc.on("error", (error) => {
        this.stderr += String(error);
        resolve("not started");
      });
      this.proc.on("close", (code, signal) => {
        clearTimeout(timer);
        resolve(code === null ? signal : code);
      });
    });
    this.proc.stderr.on("data", (data) => (this.stderr += data));
  }

  // Adds a chunk; the complete lines go to the queue while keep says so.
  take(chunk, keep) {
    this.hash.update(chunk);
    const data = this.carry ? Buffer.concat([this.carry, chunk]) : chunk;
    let start = 0;
    for (let end = data.indexOf(10); end >= 0; end = data.indexOf(10, start)) {
      if (keep) this.queue.push(data.subarray(start, end));
      this.lines++;
      start = end + 1;
    }
    this.carry = start < data.length ? data.subarray(start) : null;
  }

  // The end of the stream: an unterminated last line counts as a line.
  finish(keep) {
    if (this.carry) {
      if (keep) this.queue.push(this.carry);
      this.lines++;
      this.carry = null;
    }
    this.ended = true;
  }

  waiting() {
    return this.queue.length - this.head;
  }

  next() {
    const line = this.queue[this.head++];
    if (this.head === this.queue.length) {
      this.queue = [];
      this.head = 0;
    }
    return line;
  }
}

// Reads both traces in step and gives the first line where they differ, or null.
function compareTraces(a, b) {
  let line = 0;
  let difference = null;
  const compare = () => {
    while (!difference && a.waiting() && b.waiting()) {
      const x = a.next();
      const y = b.next();
      line++;
      if (!x.equals(y)) difference = { line, a: x.toString(), b: y.toString() };
    }
    for (const [t, other] of [[a, b], [b, a]]) {
      if (!difference && t.waiting() && other.ended && !other.waiting()) {
        difference = { line: line + 1, a: "", b: "" };
        difference[t === a ? "a" : "b"] = t.next().toString();
        difference[t === a ? "b" : "a"] = "(end of the trace)";
      }
    }
    if (difference) {
      for (const t of [a, b]) {
        t.queue = [];
        t.head = 0;
      }
    }
    for (const t of [a, b]) {
      if (difference || t.waiting() < QUEUE_LINES) t.proc.stdout.resume();
      else t.proc.stdout.pause();
    }
  };
  const streams = [a, b].map(
    (t) =>
      new Promise((resolve) => {
        t.proc.stdout.on("data", (chunk) => {
          t.take(chunk, !difference);
          compare();
        });
        t.proc.stdout.on("end", () => {
          t.finish(!difference);
          compare();
          resolve();
        });
      }),
  );
  return Promise.all(streams).then(() => difference);
}

// The end of what a program wrote to its standard error, on one line.
function lastWords(text) {
  const lines = text.split("\n").map((l) => l.trim()).filter((l) => l && l.length < 300);
  return lines.slice(-3).join(" / ");
}

function quote(text) {
  return JSON.stringify(text.length > 120 ? text.slice(0, 120) + "..." : text);
}

async function runCase(c, webTrace, render) {
  const web = new Trace("web", process.execPath, [...process.execArgv, webTrace, c.web]);
  const ref = new Trace("lumissa-render", render, ["--show", "--size", c.render, "--trace", "-"]);
  const difference = await compareTraces(web, ref);
  const problems = [];
  for (const t of [web, ref]) {
    const code = await t.exit;
    if (code !== 0) problems.push(`${t.name} ended with ${code}: ${lastWords(t.stderr)}`);
    if (t.lines === 0) problems.push(`${t.name} wrote no trace`);
  }
  const [hashWeb, hashRef] = [web.hash.digest("hex"), ref.hash.digest("hex")];
  const equal = !difference && hashWeb === hashRef && web.lines === ref.lines;
  const what = c.same
    ? `the web build's trace at ${c.web} is lumissa-render's`
    : `a trace at ${c.web} is found to differ from lumissa-render's at ${c.render}`;
  const summary =
    `web ${web.lines} lines sha256 ${hashWeb}, ` +
    `lumissa-render ${ref.lines} lines sha256 ${hashRef}`;
  const where = difference
    ? `first difference at line ${difference.line}: ` +
      `web ${quote(difference.a)}, lumissa-render ${quote(difference.b)}`
    : "no line differs";
  const within = difference && difference.line <= Math.min(web.lines, ref.lines);
  if (!c.same && !equal && (!within || difference.a === difference.b || hashWeb === hashRef)) {
    problems.push(`no differing line within both traces: ${where}; ${summary}`);
  }
  if (problems.length === 0 && equal === c.same) {
    console.log(`ok - ${what} (${c.same ? summary : where})`);
    return true;
  }
  if (problems.length === 0) problems.push(`${where}; ${summary}`);
  console.log(`FAIL - ${what}: ${problems.join("; ")}`);
  return false;
}

async function main() {
  if (process.argv.length !== 4) {
    console.error("usage: show_trace.mjs BUILD_WEB_DIR LUMISSA_RENDER");
    return 2;
  }
  const [webDir, render] = process.argv.slice(2);
  const webTrace = path.resolve(webDir, "platform/host/web/lumissa-web-trace.js");
  for (const file of [webTrace, render]) {
    if (!existsSync(file)) {
      console.log(`FAIL - the traces: ${file} is missing`);
      return 1;
    }
  }
  let failed = 0;
  for (const c of CASES) {
    if (!(await runCase(c, webTrace, render))) failed++;
  }
  return failed === 0 ? 0 : 1;
}

process.exitCode = await main();
