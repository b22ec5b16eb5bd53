#!/usr/bin/env node
// usage: node run.mjs --asc PATH [--swftool PATH] [--only SUBSTRING] [--keep DIR]
//
// Compiles every program of programs.txt with asc, plays it in Ruffle and
// compares its trace output with the expected lines. Exits 1 when any
// program fails to compile, fails to play or traces something else. With
// --swftool, a program compiled for SWF 5 or 6 must also hold no action
// that only later versions have, and `swftool rewrite` of a SWF 5 program
// must keep its version (uncompressed).
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { newStage, shutdown } from "../play/lib/player.mjs";

const here = dirname(fileURLToPath(import.meta.url));

function usage(msg) {
  console.error(`compiler-play: ${msg}\nusage: node run.mjs --asc PATH [--swftool PATH] [--only SUBSTRING] [--keep DIR]`);
  process.exit(2);
}

const args = process.argv.slice(2);
let asc = null, swftool = null, only = null, keep = null;
for (let i = 0; i < args.length; i++) {
  if (args[i] === "--asc") asc = args[++i];
  else if (args[i] === "--swftool") swftool = args[++i];
  else if (args[i] === "--only") only = args[++i];
  else if (args[i] === "--keep") keep = args[++i];
  else usage(`unknown argument ${args[i]}`);
}
if (!asc) usage("no --asc given");

// Actions that SWF 5 and SWF 6 do not have, by the name swftool prints.
const kNewerActions = {
  5: ["DefineFunction2", "Try", "Throw", "Extends", "CastOp", "ImplementsOp", "InstanceOf", "Enumerate2",
      "StrictEquals", "Greater", "StringGreater"],
  6: ["DefineFunction2", "Try", "Throw", "Extends", "CastOp", "ImplementsOp"],
};

// The actions of the movie that its version does not have.
function newerActions(swf, version) {
  const banned = kNewerActions[version];
  if (!banned || !swftool) return [];
  const dump = execFileSync(swftool, ["dump", swf, "--actions"], { encoding: "utf8" });
  const found = new Set();
  for (const line of dump.split("\n")) {
    const name = line.trim().split(" ")[0];
    if (banned.includes(name)) found.add(name);
  }
  return [...found];
}

// The signature and version of a movie after `swftool rewrite`, or null.
function rewrittenHeader(swf) {
  if (!swftool) return null;
  const out = swf.replace(/\.swf$/, ".rewritten.swf");
  execFileSync(swftool, ["rewrite", swf, out]);
  const info = execFileSync(swftool, ["info", out], { encoding: "utf8" });
  const field = (name) => (info.match(new RegExp(`^${name}\\s+(\\S+)`, "m")) || [])[1];
  return `${field("signature")} ${field("version")}`;
}

// ### name [frames=N] / #### asc: OPTIONS / #### file: PATH / #### include: PATH / #### expect
export function parsePrograms(text) {
  const programs = [];
  let cur = null, section = null;
  for (const line of text.split("\n")) {
    if (line.startsWith("### ")) {
      let name = line.slice(4).trim(), frames = 2;
      const m = name.match(/\s+frames=(\d+)$/);
      if (m) { frames = Number(m[1]); name = name.slice(0, m.index); }
      cur = { name, frames, files: [], expect: [], options: [] };
      programs.push(cur);
      section = null;
    } else if (!cur) {
      continue;  // header comments
    } else if (line.startsWith("#### asc:")) {
      cur.options.push(...line.slice(9).trim().split(/\s+/).filter(Boolean));
    } else if (line.startsWith("#### file:")) {
      section = { path: line.slice(10).trim(), lines: [], given: true };
      cur.files.push(section);
    } else if (line.startsWith("#### include:")) {
      section = { path: line.slice(13).trim(), lines: [], given: false };
      cur.files.push(section);
    } else if (line.trim() === "#### expect") {
      section = "expect";
    } else if (section === "expect") {
      cur.expect.push(line);
    } else {
      if (!section) { section = { path: "main.as", lines: [], given: true }; cur.files.push(section); }
      section.lines.push(line);
    }
  }
  for (const p of programs) while (p.expect.length && p.expect[p.expect.length - 1] === "") p.expect.pop();
  return programs;
}

const programs = parsePrograms(readFileSync(join(here, "programs.txt"), "utf8"))
  .filter((p) => !only || p.name.includes(only));
if (!programs.length) usage("no program selected");

const work = keep ? resolve(keep) : mkdtempSync(join(tmpdir(), "compiler-play-"));
let failures = 0;
let stage = null;
const started = Date.now();
try {
  for (const [n, p] of programs.entries()) {
    const dir = join(work, String(n + 1));
    mkdirSync(dir, { recursive: true });
    const paths = [];
    for (const f of p.files) {
      const path = join(dir, f.path);
      mkdirSync(dirname(path), { recursive: true });
      writeFileSync(path, f.lines.join("\n") + "\n");
      if (f.given) paths.push(path);
    }
    const swf = join(dir, "movie.swf");
    try {
      execFileSync(asc, ["-o", swf, ...p.options, ...paths], { stdio: ["ignore", "pipe", "pipe"] });
    } catch (e) {
      failures++;
      console.log(`FAIL ${p.name}: asc failed\n${String(e.stderr || e.message).trim()}`);
      continue;
    }
    const v = p.options.indexOf("--swf-version");
    const newer = v >= 0 ? newerActions(swf, Number(p.options[v + 1])) : [];
    if (newer.length) {
      failures++;
      console.log(`FAIL ${p.name}: actions newer than SWF ${p.options[v + 1]}: ${newer.join(", ")}`);
      continue;
    }
    if (v >= 0 && Number(p.options[v + 1]) < 6) {
      const header = rewrittenHeader(swf);
      if (header && header !== `FWS ${p.options[v + 1]}`) {
        failures++;
        console.log(`FAIL ${p.name}: swftool rewrite gives ${header}, not FWS ${p.options[v + 1]}`);
        continue;
      }
    }
    let traces;
    try {
      if (!stage || stage.broken) stage = await newStage();
      const movie = await stage.load(swf, { startFrames: 0 });
      await movie.waitFrames(p.frames);
      traces = await movie.traces();
      const errors = await movie.errors();
      if (errors.length) throw new Error(errors.join("\n"));
    } catch (e) {
      failures++;
      console.log(`FAIL ${p.name}: ${e.message}`);
      continue;
    }
    const got = traces.join("\n"), want = p.expect.join("\n");
    if (got === want) {
      console.log(`ok   ${p.name}`);
    } else {
      failures++;
      console.log(`FAIL ${p.name}: trace output differs`);
      const g = got.split("\n"), w = p.expect;
      for (let i = 0; i < Math.max(g.length, w.length); i++)
        if (g[i] !== w[i]) console.log(`  line ${i + 1}: expected ${JSON.stringify(w[i])}, got ${JSON.stringify(g[i])}`);
    }
  }
} finally {
  if (stage) await stage.close();
  await shutdown();
  if (!keep) rmSync(work, { recursive: true, force: true });
}
console.log(`${programs.length - failures} of ${programs.length} programs passed (${((Date.now() - started) / 1000).toFixed(1)} s)`);
process.exit(failures ? 1 : 0);
