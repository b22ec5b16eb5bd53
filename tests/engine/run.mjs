#!/usr/bin/env node
// Engine play tests: each scenario compiles the engine sources, the test
// library and a script that builds elements and calls the engine the way the
// converter's generated code does, plays the movie in Ruffle and checks the
// engine's debug trace, the element probe and pixels on screen.
//
//   node run.mjs --asc PATH --playmovie PATH [--engine-dir DIR] [--only NAME,...] [--work DIR]
//
// asc compiles the scripts, playmovie (tools/playmovie) assembles the movies.
// --engine-dir is the build folder holding engine.swf and engine_debug.swf
// (for the "package" scenario). Exit code 0 when every scenario passes.
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { tmpdir } from "node:os";
import { openMovie, shutdown } from "../play/lib/player.mjs";
import { SKIP, runCases } from "../play/lib/check.mjs";
import { MovieMaker, readMovie } from "./lib/movie.mjs";
import { scenarios } from "./scenarios.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");

function usage(msg) {
  console.error(`run: ${msg}\nusage: node run.mjs --asc PATH --playmovie PATH [--engine-dir DIR] [--only NAME,...] [--work DIR]`);
  process.exit(2);
}

const args = process.argv.slice(2);
const opt = { asc: null, playmovie: null, engineDir: null, only: null, work: join(tmpdir(), `vaz-engine-play-${process.pid}`) };
for (let i = 0; i < args.length; i++) {
  const a = args[i];
  const val = () => (i + 1 < args.length ? args[++i] : usage(`${a} needs a value`));
  if (a === "--asc") opt.asc = val();
  else if (a === "--playmovie") opt.playmovie = val();
  else if (a === "--engine-dir") opt.engineDir = val();
  else if (a === "--only") opt.only = val().split(",");
  else if (a === "--work") opt.work = val();
  else usage(`unknown option ${a}`);
}
if (!opt.asc) usage("--asc is required");
if (!opt.playmovie) usage("--playmovie is required");

// The engine's class files in block order, as engine/CMakeLists.txt lists them.
function engineFiles() {
  const cm = readFileSync(join(root, "engine", "CMakeLists.txt"), "utf8");
  const m = /set\(VAZ_ENGINE_CLASSES([\s\S]*?)\)/.exec(cm);
  if (!m) throw new Error("engine/CMakeLists.txt: class list not found");
  return m[1].split(/\s+/).filter(Boolean).map((c) => join(root, "engine", `${c}.as`));
}

// Helpers handed to the scenarios.
function tools(movie) {
  let seen = 0;
  return {
    movie,
    // Trace lines since the previous call.
    async fresh() {
      const all = await movie.traces();
      const out = all.slice(seen);
      seen = all.length;
      return out;
    },
    async all() { return movie.traces(); },
    // Element states from the probe key: { NAME: { x, y, xMin, xMax, yMin, yMax, visible, alpha } }.
    async probe() {
      const before = (await movie.traces()).length;
      await movie.keyboard.press("p");
      const lines = (await movie.traces()).slice(before);
      const out = {};
      for (const l of lines) {
        const p = l.split(" ");
        if (p[0] !== "box") continue;
        out[p[1]] = { x: +p[2], y: +p[3], xMin: +p[4], xMax: +p[5], yMin: +p[6], yMax: +p[7], visible: p[8] === "true", alpha: +p[9] };
      }
      return out;
    },
    // The last "move NAME x y" line of an element in `lines`, as [x, y].
    lastMove(lines, name) {
      let last = null;
      for (const l of lines) {
        const p = l.split(" ");
        if (p[0] === "move" && p[1] === name) last = [+p[2], +p[3]];
      }
      return last;
    },
  };
}

const maker = new MovieMaker(opt.asc, opt.playmovie, opt.work);
const ctx = {
  maker,
  engine: engineFiles(),
  globals: join(root, "engine", "globals.as"),
  debugFlag: join(root, "engine", "debug.as"),
  lib: ["ElementSprite.as", "SubSprite.as", "testlib.as"].map((f) => join(here, "lib", f)),
  engineDir: opt.engineDir,
  readMovie,
  // A movie of the debug engine, the test library and the scenario's script.
  build(name, script, more = {}) {
    const file = join(opt.work, `${name}.as`);
    return maker.build(name, {
      files: [this.debugFlag, ...this.engine, this.globals, ...this.lib, writeScript(file, script)],
      ...more,
    });
  },
  // A movie of a packed engine movie (engine.swf or engine_debug.swf),
  // included first the way the converter includes it, then the test
  // library and the script; null when the engine folder is not known.
  buildPacked(name, engineFile, script) {
    if (!this.engineDir) return null;
    const file = join(opt.work, `${name}.as`);
    return maker.build(name, { files: [...this.lib, writeScript(file, script)], engineMovie: join(this.engineDir, engineFile) });
  },
};

function writeScript(file, text) {
  writeFileSync(file, text);
  return file;
}

const chosen = scenarios.filter((s) => !opt.only || opt.only.includes(s.name));
if (opt.only && chosen.length !== opt.only.length) usage(`unknown scenario in ${opt.only.join(",")}`);

// A scenario builds its movie, plays it and checks it; the player must report
// no error.
async function play(s, t) {
  const path = s.build(ctx);
  if (path === null) return SKIP;
  const movie = await openMovie(path);
  try {
    await s.run(tools(movie), t, ctx);
    t.eq(await movie.errors(), [], "player errors");
    const bad = (await movie.console()).filter((e) => /error|panic|timeout/i.test(e.text) && e.type !== "log");
    t.eq(bad.map((e) => e.text.slice(0, 200)), [], "player console errors");
  } finally {
    await movie.close().catch(() => {});
  }
}

let failed = 0;
try {
  failed = await runCases(chosen.map((s) => [s.name, (t) => play(s, t)]));
} finally {
  await shutdown();
}
process.exit(failed ? 1 : 0);
