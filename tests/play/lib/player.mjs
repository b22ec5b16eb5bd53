// Plays SWF movies in the Ruffle web player inside headless Chromium.
//
// One browser and one loopback http server per process; every movie gets its
// own browser context (fresh storage) and page sized to the stage, so mouse
// coordinates are stage pixels.
//
// Movie time is virtual: the page's requestAnimationFrame and performance.now
// are replaced before Ruffle loads, and the harness advances time frame by
// frame. A test therefore gets exactly the frames it asks for, however busy
// the machine is. (Option realTime: true keeps the browser's own clock.)
import { createServer } from "node:http";
import { existsSync, readFileSync, statSync } from "node:fs";
import { dirname, join, resolve, extname, normalize, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { parseSwfHeader } from "./swfheader.mjs";

const here = dirname(fileURLToPath(import.meta.url));
export const playDir = resolve(here, "..");
const ruffleDir = join(playDir, "node_modules", "@ruffle-rs", "ruffle");
export const chromiumPath = process.env.VAZ_CHROMIUM || "/usr/bin/chromium";

export class PlayError extends Error {}

// Everything the harness needs must be there; say plainly what is missing.
export function checkPrerequisites() {
  const problems = [];
  if (!existsSync(join(playDir, "node_modules", "playwright-core")) || !existsSync(join(ruffleDir, "ruffle.js")))
    problems.push(`node modules missing in ${playDir}: run "npm install" there (scripts/install-deps.sh does it)`);
  if (!existsSync(chromiumPath)) problems.push(`Chromium not found at ${chromiumPath}: install the Debian package "chromium"`);
  return problems;
}

const CHROMIUM_ARGS = [
  "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--autoplay-policy=no-user-gesture-required",
];

const MIME = {
  ".js": "text/javascript", ".mjs": "text/javascript", ".wasm": "application/wasm", ".map": "application/json",
  ".html": "text/html; charset=utf-8", ".swf": "application/x-shockwave-flash",
};

const PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><title>play</title>
<style>html,body{margin:0;padding:0;overflow:hidden;background:#000}
#stage{position:absolute;left:0;top:0}</style>
<script src="/ruffle/ruffle.js"></script></head>
<body><div id="stage"></div></body></html>`;

// Installed into every page before any of its scripts run.
function pageShim(realTime) {
  const st = (window.__vaz = { log: [], errors: [], virtual: !realTime, now: 0, queue: [], nextId: 1 });
  const keep = (type, args) => {
    try {
      st.log.push({ type, args: args.map((a) => (typeof a === "string" ? a : String(a))) });
    } catch (e) { /* an argument that cannot be printed */ }
  };
  for (const type of ["log", "info", "warn", "error", "debug"]) {
    const orig = console[type].bind(console);
    console[type] = (...args) => { keep(type, args); orig(...args); };
  }
  window.addEventListener("error", (e) => st.errors.push(String(e.message || e)));
  window.addEventListener("unhandledrejection", (e) => st.errors.push(String(e.reason && (e.reason.stack || e.reason))));
  if (!st.virtual) return;
  performance.now = () => st.now;
  window.requestAnimationFrame = (cb) => { const id = st.nextId++; st.queue.push({ id, cb }); return id; };
  window.cancelAnimationFrame = (id) => { st.queue = st.queue.filter((q) => q.id !== id); };
  // Advances time by ms and runs the animation callbacks that were waiting.
  st.step = (ms) => {
    st.now += ms;
    const q = st.queue;
    st.queue = [];
    for (const { cb } of q) {
      try { cb(st.now); } catch (e) { st.errors.push(String(e && (e.stack || e))); }
    }
  };
}

// The trace() text of a console entry of Ruffle's log adapter, or null.
// Ruffle prints "%cINFO%c <target>: %c<message>" style lines; the message of
// a trace is the traced string exactly.
function traceText(entry) {
  const args = entry.args;
  const joined = args.join(" ");
  if (!/log_adapter/.test(joined) || !/INFO/.test(joined)) return null;
  // The message is the last %c-separated part of the format string.
  const fmt = args[0];
  if (fmt.includes("%c")) {
    const parts = fmt.split("%c");
    const last = parts[parts.length - 1];
    return last.startsWith(" ") ? last.slice(1) : last;
  }
  const m = /log_adapter\.rs:\d+\s?([\s\S]*)$/.exec(joined);
  return m ? m[1] : null;
}

// --- process-wide browser and server -------------------------------------------

let shared = null; // { browser, server, port, movies, counter }

const fileCache = new Map();

async function startServer(movies) {
  const server = createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    // The player's files may be cached (compiled wasm is then reused); movies never.
    const send = (code, type, body, cache = "no-store") => {
      res.writeHead(code, { "content-type": type, "cache-control": cache, "access-control-allow-origin": "*" });
      res.end(body);
    };
    try {
      if (url.pathname === "/" || url.pathname === "/play.html") return send(200, MIME[".html"], PAGE);
      if (url.pathname.startsWith("/ruffle/")) {
        const rel = normalize(decodeURIComponent(url.pathname.slice("/ruffle/".length)));
        const file = join(ruffleDir, rel);
        if (!file.startsWith(ruffleDir + sep) || !existsSync(file) || !statSync(file).isFile()) return send(404, "text/plain", "not found");
        if (!fileCache.has(file)) fileCache.set(file, readFileSync(file));
        return send(200, MIME[extname(file)] || "application/octet-stream", fileCache.get(file), "max-age=86400");
      }
      const m = /^\/movie\/(\d+)\/([^/]*)$/.exec(url.pathname);
      if (m && movies.has(m[1])) {
        const mv = movies.get(m[1]);
        if (m[2] === mv.name) return send(200, MIME[".swf"], mv.bytes);
        // Files beside the movie (loadMovie, loadVariables) when it came from a folder.
        if (mv.dir) {
          const file = join(mv.dir, normalize(decodeURIComponent(m[2])));
          if (file.startsWith(mv.dir + sep) && existsSync(file) && statSync(file).isFile())
            return send(200, MIME[extname(file)] || "application/octet-stream", readFileSync(file));
        }
      }
      return send(404, "text/plain", "not found");
    } catch (e) {
      return send(500, "text/plain", String(e));
    }
  });
  await new Promise((ok, fail) => { server.once("error", fail); server.listen(0, "127.0.0.1", ok); });
  server.unref();
  return server;
}

async function getShared() {
  if (shared) return shared;
  const problems = checkPrerequisites();
  if (problems.length) throw new PlayError(problems.join("\n"));
  const { chromium } = await import("playwright-core");
  const movies = new Map();
  const server = await startServer(movies);
  let browser;
  try {
    // Playwright starts the browser on a fresh temporary --user-data-dir.
    browser = await chromium.launch({
      executablePath: chromiumPath,
      headless: true,
      args: CHROMIUM_ARGS,
      timeout: 60000,
    });
  } catch (e) {
    server.close();
    throw new PlayError(`cannot start Chromium (${chromiumPath}): ${e.message.split("\n")[0]}`);
  }
  shared = { browser, server, port: server.address().port, movies, counter: 0 };
  return shared;
}

// Closes the browser and the server. Safe to call more than once.
export async function shutdown() {
  const s = shared;
  shared = null;
  if (!s) return;
  await withTimeout(s.browser.close(), 15000, "closing Chromium").catch(() => {});
  s.server.close();
}

function withTimeout(promise, ms, what) {
  let timer;
  const t = new Promise((_, fail) => { timer = setTimeout(() => fail(new PlayError(`timed out after ${ms} ms: ${what}`)), ms); });
  return Promise.race([promise, t]).finally(() => clearTimeout(timer));
}

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// --- one movie ------------------------------------------------------------------

const RELOAD_EVERY = 40;

const DEFAULT_CONFIG = {
  autoplay: "on", unmuteOverlay: "hidden", splashScreen: false, letterbox: "off", logLevel: "info",
  warnOnUnsupportedContent: false, contextMenu: "off", showSwfDownload: false,
  openUrlMode: "deny", allowFullscreen: false, polyfills: false, upgradeToHttps: false,
  // Keeps a script stuck in a loop from holding the page for long.
  maxExecutionDuration: 10,
};

// A page of its own browser context that plays one movie at a time. A stage
// can be reused for many movies (the player's compiled code is kept); each
// load starts from a clean player, log and local storage.
export class Stage {
  constructor(s, realTime) {
    this.s = s;
    this.realTime = realTime;
    this.page = null;
    this.movie = null;
    this.broken = false;
    this.loads = 0;
  }

  async _init() {
    this.context = await withTimeout(
      this.s.browser.newContext({ viewport: { width: 100, height: 100 }, deviceScaleFactor: 1 }),
      15000, "new browser context");
    this.context.setDefaultTimeout(15000);
    this.page = await this.context.newPage();
    this.page.on("crash", () => { this.broken = true; });
    await this.page.addInitScript(pageShim, this.realTime);
    await withTimeout(this.page.goto(`http://127.0.0.1:${this.s.port}/play.html`), 15000, "loading the player page");
  }

  // Loads a movie (file path or Buffer). See openMovie for the options.
  async load(source, opts = {}) {
    if (this.broken) throw new PlayError("stage is unusable after an earlier failure");
    if (this.movie) await this.movie._unload();
    // The page and its compiled player are reused; a fresh document now and
    // then bounds whatever the player keeps between movies.
    if (this.loads > 0 && this.loads % RELOAD_EVERY === 0)
      await withTimeout(this.page.goto(`http://127.0.0.1:${this.s.port}/play.html`), 15000, "reloading the player page");
    this.loads++;
    const s = this.s;
    const bytes = Buffer.isBuffer(source) ? source : readFileSync(source);
    const where = Buffer.isBuffer(source) ? "movie" : source;
    const header = parseSwfHeader(bytes, where);
    const width = opts.width ?? header.width;
    const height = opts.height ?? header.height;
    if (!(width > 0 && height > 0)) throw new PlayError(`${where}: stage size ${width}x${height} is not playable; pass width/height`);
    const id = String(++s.counter);
    const name = Buffer.isBuffer(source) ? "movie.swf" : encodeURIComponent(source.split(sep).pop());
    s.movies.set(id, { name, bytes, dir: Buffer.isBuffer(source) ? null : dirname(resolve(source)) });
    const movie = new Movie(this, id, header, width, height, where);
    this.movie = movie;
    try {
      await movie._open(`http://127.0.0.1:${s.port}/movie/${id}/${name}`, opts);
    } catch (e) {
      // A movie that failed to start may have left the page in any state.
      this.broken = true;
      await movie._unload().catch(() => {});
      throw e;
    }
    return movie;
  }

  async close() {
    if (this.movie) await this.movie._unload().catch(() => {});
    this.broken = true;
    if (this.context) await withTimeout(this.context.close(), 15000, "closing the page").catch(() => {});
  }
}

export async function newStage({ realTime = false } = {}) {
  const stage = new Stage(await getShared(), realTime);
  try {
    await stage._init();
  } catch (e) {
    await stage.close();
    throw e;
  }
  return stage;
}

// Opens a movie on a stage of its own: `source` is a file path or a Buffer
// with SWF bytes. Options: width/height (default: the stage size of the SWF),
// config (extra Ruffle config), loadTimeoutMs, realTime (use the browser's
// clock instead of virtual time), startFrames (frames to run before
// returning; default 1, so the first frame's scripts have run).
// movie.close() also closes its stage.
export async function openMovie(source, opts = {}) {
  // Fail on a file that is no movie before starting anything.
  parseSwfHeader(Buffer.isBuffer(source) ? source : readFileSync(source), Buffer.isBuffer(source) ? "movie" : source);
  const stage = await newStage({ realTime: !!opts.realTime });
  try {
    const movie = await stage.load(source, opts);
    movie.ownsStage = true;
    return movie;
  } catch (e) {
    await stage.close();
    throw e;
  }
}

class Movie {
  constructor(stage, id, header, width, height, where) {
    this.stage = stage;
    this.page = stage.page;
    this.id = id;
    this.header = header;
    this.width = width;
    this.height = height;
    this.where = where;
    this.realTime = stage.realTime;
    this.frameRate = header.frameRate > 0 ? header.frameRate : 12;
    this.frameMs = 1000 / this.frameRate;
    this.framesRun = 0; // frames advanced by the harness after loading
    this.closed = false;
    this.focused = false;
  }

  async _open(url, opts) {
    const loadTimeout = opts.loadTimeoutMs ?? 30000;
    await this.page.setViewportSize({ width: this.width, height: this.height });
    const config = { ...DEFAULT_CONFIG, ...(opts.config || {}), url };
    await this.page.evaluate(({ config, width, height }) => {
      const v = window.__vaz;
      v.log = [];
      v.errors = [];
      v.queue = [];
      // Every movie starts at time zero, as on a fresh page; carrying the
      // previous movie's clock over lets the new player run early frames.
      v.now = 0;
      try { localStorage.clear(); } catch (e) { /* storage not available */ }
      const ruffle = window.RufflePlayer.newest();
      const player = ruffle.createPlayer();
      player.id = "player";
      player.style.width = `${width}px`;
      player.style.height = `${height}px`;
      player.style.display = "block";
      document.getElementById("stage").appendChild(player);
      // The player's own dialogs (a headless browser has no hardware
      // acceleration, which opens one on the first click) must not cover the movie.
      if (player.shadowRoot) {
        const style = document.createElement("style");
        style.textContent = ".modal, #hardware-acceleration-modal { display: none !important; }";
        player.shadowRoot.appendChild(style);
      }
      v.player = player;
      const api = player.ruffle ? player.ruffle() : player;
      v.api = api;
      api.load(config).catch((e) => v.errors.push(`load failed: ${e && (e.stack || e)}`));
    }, { config, width: this.width, height: this.height });
    // Wait for the movie to be loaded and its player instance to exist; in
    // virtual time keep the animation callbacks going without moving time.
    const deadline = Date.now() + loadTimeout;
    for (;;) {
      const state = await withTimeout(this.page.evaluate(() => {
        const v = window.__vaz;
        if (v.virtual) v.step(0);
        const api = v.api;
        return { ready: api.readyState, meta: !!api.metadata, playing: !!api.isPlaying, errors: v.errors.slice() };
      }), 15000, `${this.where}: page not answering while loading`);
      if (state.errors.length) throw new PlayError(`${this.where}: page error while loading: ${state.errors[0]}`);
      if (state.ready === 2 && state.meta && state.playing) break;
      if (Date.now() > deadline) throw new PlayError(`${this.where}: movie did not start within ${loadTimeout} ms (readyState ${state.ready}, playing ${state.playing})`);
      await sleep(10);
    }
    const start = opts.startFrames ?? 1;
    if (start > 0) await this.waitFrames(start);
  }

  // Runs n more frames (virtual time) or waits n frame durations (real time).
  async waitFrames(n) {
    this._check();
    if (this.realTime) { await sleep(Math.ceil(n * this.frameMs)); return; }
    await this._eval(({ n, ms, first }) => {
      const v = window.__vaz;
      // The first step after loading only sets the player's clock; half a
      // frame of phase keeps every later step clear of frame boundaries.
      if (first) { v.step(0); v.step(ms / 2); }
      for (let i = 0; i < n; i++) v.step(ms);
    }, { n, ms: this.frameMs, first: this.framesRun === 0 }, 20000 + 200 * n, `running ${n} frames`);
    this.framesRun += n;
  }

  // Runs (or waits) for the given movie time in milliseconds, whole frames.
  async waitMs(ms) {
    await this.waitFrames(Math.max(0, Math.ceil(ms / this.frameMs)));
  }

  async _log() {
    return this._eval(() => window.__vaz.log.slice(), undefined, 15000, "reading the console");
  }

  // page.evaluate with a time limit; a page that does not answer is not reused.
  async _eval(fn, arg, ms, what) {
    try {
      return await withTimeout(this.page.evaluate(fn, arg), ms, `${this.where}: ${what}`);
    } catch (e) {
      this.stage.broken = true;
      throw e instanceof PlayError ? e : new PlayError(`${this.where}: ${what}: ${e.message.split("\n")[0]}`);
    }
  }

  // All console entries so far: [{type, text}].
  async console() {
    this._check();
    return (await this._log()).map((e) => ({ type: e.type, text: e.args.join(" ") }));
  }

  // The trace() lines so far, exactly as traced (a multi-line trace stays one entry).
  async traces() {
    this._check();
    const out = [];
    for (const e of await this._log()) {
      const t = traceText(e);
      if (t !== null) out.push(t);
    }
    return out;
  }

  // Runs frames until a trace matches (string: equal line; RegExp; function of
  // the line). Returns the matching line; throws after timeoutMs of movie time.
  async waitForTrace(want, timeoutMs = 5000) {
    const match = typeof want === "function" ? want : want instanceof RegExp ? (t) => want.test(t) : (t) => t === want;
    const maxFrames = Math.max(1, Math.ceil(timeoutMs / this.frameMs));
    for (let i = 0; ; i++) {
      const hit = (await this.traces()).find(match);
      if (hit !== undefined) return hit;
      if (i >= maxFrames) break;
      await this.waitFrames(1);
    }
    const seen = await this.traces();
    throw new PlayError(`${this.where}: no trace matching ${want} within ${timeoutMs} ms; traces so far:\n${seen.slice(-20).join("\n")}`);
  }

  // Page errors and Ruffle panics: a test should usually expect none.
  async errors() {
    this._check();
    return this._eval(() => {
      const v = window.__vaz;
      const out = v.errors.slice();
      const panic = document.querySelector("ruffle-player")?.shadowRoot?.querySelector("#panic");
      if (panic && !panic.classList.contains("hidden") && panic.textContent) out.push(`Ruffle panic: ${panic.textContent.slice(0, 300)}`);
      return out;
    }, undefined, 15000, "reading errors");
  }

  get mouse() {
    const page = () => { this._check(); return this.page; };
    const self = this;
    return {
      move: (x, y, steps = 1) => page().mouse.move(x, y, { steps }),
      down: (button = "left") => page().mouse.down({ button }),
      up: (button = "left") => page().mouse.up({ button }),
      // Press at `from`, move to `to` in `steps` moves, running one frame after
      // each so the movie sees the motion, release, run one more frame.
      async drag(from, to, { steps = 5, framesPerStep = 1 } = {}) {
        await page().mouse.move(from[0], from[1]);
        await self.waitFrames(1);
        await page().mouse.down();
        await self.waitFrames(framesPerStep);
        for (let i = 1; i <= steps; i++) {
          const x = from[0] + ((to[0] - from[0]) * i) / steps;
          const y = from[1] + ((to[1] - from[1]) * i) / steps;
          await page().mouse.move(x, y);
          await self.waitFrames(framesPerStep);
        }
        await page().mouse.up();
        await self.waitFrames(1);
      },
      async click(x, y) {
        await page().mouse.click(x, y);
        await self.waitFrames(1);
      },
    };
  }

  // Playwright keyboard; keys reach the movie only after it has focus, so the
  // first use clicks the player at its top-left corner (or call focus()).
  get keyboard() {
    const self = this;
    const kb = async () => { self._check(); if (!self.focused) await self.focus(); return self.page.keyboard; };
    return {
      press: async (key) => { await (await kb()).press(key); await self.waitFrames(1); },
      down: async (key) => (await kb()).down(key),
      up: async (key) => (await kb()).up(key),
      type: async (text) => { await (await kb()).type(text); await self.waitFrames(1); },
    };
  }

  // Gives the player keyboard focus with a click at (x, y) (default: 0, 0).
  async focus(x = 0, y = 0) {
    this._check();
    await this.page.mouse.click(x, y);
    this.focused = true;
    await this.waitFrames(1);
  }

  async screenshot(path) {
    this._check();
    await this._settle();
    return this.page.screenshot({ path, clip: { x: 0, y: 0, width: this.width, height: this.height }, timeout: 15000 });
  }

  // [r, g, b] of the stage pixel at (x, y) as shown on screen.
  async pixel(x, y) {
    this._check();
    if (x < 0 || y < 0 || x >= this.width || y >= this.height) throw new PlayError(`pixel (${x}, ${y}) is outside the ${this.width}x${this.height} stage`);
    await this._settle();
    const png = await this.page.screenshot({ clip: { x: Math.floor(x), y: Math.floor(y), width: 1, height: 1 }, timeout: 15000 });
    return this.page.evaluate(async (b64) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = c.height = 1;
      const g = c.getContext("2d");
      g.drawImage(img, 0, 0);
      return Array.from(g.getImageData(0, 0, 1, 1).data.slice(0, 3));
    }, png.toString("base64"));
  }

  // Lets the compositor show what the last frame drew.
  async _settle() {
    await this.page.evaluate(() => new Promise((ok) => setTimeout(ok, 50)));
  }

  _check() {
    if (this.closed) throw new PlayError(`${this.where}: movie already closed`);
  }

  // Removes the player; closes the stage too when openMovie made it.
  async close() {
    if (this.closed) return;
    await this._unload().catch(() => {});
    if (this.ownsStage) await this.stage.close();
  }

  async _unload() {
    if (this.closed) return;
    this.closed = true;
    this.stage.s.movies.delete(this.id);
    if (this.stage.movie === this) this.stage.movie = null;
    if (this.stage.broken) return;
    await withTimeout(this.page.evaluate(() => {
      const v = window.__vaz;
      if (v.player) v.player.remove();
      v.player = null;
      v.api = null;
      v.queue = [];
    }), 15000, "removing the player").catch((e) => { this.stage.broken = true; throw e; });
  }
}
