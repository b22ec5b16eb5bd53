#!/usr/bin/env node
// Plays the real-world corpus in Ruffle and checks our reader/writer on it.
//
// usage: node corpus.mjs [--swftool PATH] [--jobs N] [--only NAME[,NAME...]]
//                        [--subset N] [--keep DIR] [--verbose]
//
// For every folder: the original test.swf plays for its num_frames and its
// trace output is compared with output.txt. For folders listed in
// ruffle-ok.txt, and when --swftool is given, `swftool rewrite test.swf OUT`
// is run, OUT is checked with swf-parser and played, and its output must
// equal output.txt too, unless the folder is listed in corpus-exceptions.txt
// (folder name and the reason it differs; a listed folder that traces right
// is reported).
//
// --subset N takes every N-th folder (a quicker run with the same spread).
// Exit: 0 all rewritten files fine; 1 a rewritten file failed; 2 usage or
// harness error; 77 corpus not present.
import { execFile } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { newStage, shutdown, checkPrerequisites } from "./lib/player.mjs";
import { checkSwf } from "./lib/swfcheck.mjs";
import { compareOutput, corpusDir, firstDifference, listCorpus, traceOutput } from "./lib/corpus.mjs";

function parseArgs(argv) {
  const o = { jobs: 2, only: null, swftool: null, subset: 1, keep: null, verbose: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const val = () => { if (i + 1 >= argv.length) usage(`${a} needs a value`); return argv[++i]; };
    if (a === "--swftool") o.swftool = resolve(val());
    else if (a === "--jobs") o.jobs = Math.max(1, parseInt(val(), 10) || 1);
    else if (a === "--only") o.only = new Set(val().split(","));
    else if (a === "--subset") o.subset = Math.max(1, parseInt(val(), 10) || 1);
    else if (a === "--keep") o.keep = resolve(val());
    else if (a === "--verbose") o.verbose = true;
    else usage(`unknown argument ${a}`);
  }
  return o;
}

function usage(msg) {
  console.error(`corpus: ${msg}\nusage: node corpus.mjs [--swftool PATH] [--jobs N] [--only NAME,...] [--subset N] [--keep DIR] [--verbose]`);
  process.exit(2);
}

// Folders whose re-written file is known to trace differently: name -> reason.
function readExceptions() {
  const file = join(fileURLToPath(new URL(".", import.meta.url)), "corpus-exceptions.txt");
  const list = new Map();
  if (!existsSync(file)) return list;
  for (const line of readFileSync(file, "utf8").split(/\r?\n/)) {
    const t = line.trim();
    if (!t || t.startsWith("#")) continue;
    const sp = t.search(/\s/);
    list.set(sp < 0 ? t : t.slice(0, sp), sp < 0 ? "" : t.slice(sp).trim());
  }
  return list;
}

function run(cmd, args, timeoutMs) {
  return new Promise((ok) => {
    execFile(cmd, args, { timeout: timeoutMs, maxBuffer: 1 << 20 }, (err, stdout, stderr) => {
      ok({ code: err ? (err.killed ? "timeout" : err.code ?? 1) : 0, stderr: String(stderr).trim() });
    });
  });
}

// Plays one file on a stage (a fresh stage when the last one broke); returns
// { output, error }. Frames run in virtual time, but a load that fails (a
// missing file's onLoadError) answers in real time: while fewer lines than
// expected have been traced, the player gets up to a second of real time,
// with no further frames, to deliver them.
async function playFile(worker, file, frames, expectedLines) {
  try {
    if (!worker.stage || worker.stage.broken) {
      if (worker.stage) await worker.stage.close();
      worker.stage = await newStage();
    }
    const movie = await worker.stage.load(file, { startFrames: 0, loadTimeoutMs: 20000 });
    await movie.waitFrames(frames);
    let traces = await movie.traces();
    for (const until = Date.now() + 1000; traces.length < expectedLines && Date.now() < until;) {
      await new Promise((ok) => setTimeout(ok, 50));
      traces = await movie.traces();
    }
    const output = traceOutput(traces);
    const errors = await movie.errors();
    await movie.close();
    return { output, error: errors.length ? errors[0] : null };
  } catch (e) {
    return { output: null, error: e.message.split("\n")[0] };
  }
}

// Plays a file and compares its output. When it should trace right (retry),
// a run that differs or fails is played once more on a fresh stage, so that a
// rare timing or focus hiccup of the browser does not count (a fault of the
// file repeats).
async function playAndCompare(worker, file, f, expectedLines, retry) {
  let played, verdict;
  for (let attempt = 0; attempt < (retry ? 2 : 1); attempt++) {
    if (attempt > 0 && worker.stage) worker.stage.broken = true;
    played = await playFile(worker, file, f.frames, expectedLines);
    verdict = played.output === null ? "error" : compareOutput(played.output, f);
    if (verdict !== "differs" && verdict !== "error") break;
  }
  return { ...played, verdict };
}

// Problems of `rewritten` that the original does not have as well.
function newProblems(original, rewritten) {
  const key = (p) => p.replace(/tag #\d+/g, "tag").replace(/ at \d+/g, "");
  const left = original.map(key);
  return rewritten.filter((p) => {
    const i = left.indexOf(key(p));
    if (i < 0) return true;
    left.splice(i, 1);
    return false;
  });
}

async function main() {
  const o = parseArgs(process.argv.slice(2));
  const dir = corpusDir();
  if (!existsSync(dir)) {
    console.log(`corpus not found at ${dir}: skipped`);
    process.exit(77);
  }
  const problems = checkPrerequisites();
  if (problems.length) { console.error(problems.join("\n")); process.exit(2); }
  if (o.swftool && !existsSync(o.swftool)) usage(`swftool not found at ${o.swftool}`);

  const exceptions = readExceptions();
  let folders = listCorpus(dir);
  if (o.only) {
    const missing = [...o.only].filter((n) => !folders.some((f) => f.name === n));
    if (missing.length) usage(`no corpus folder ${missing.join(", ")}`);
    folders = folders.filter((f) => o.only.has(f.name));
  }
  if (o.subset > 1) folders = folders.filter((_, i) => i % o.subset === 0);

  const work = o.keep ?? mkdtempSync(join(tmpdir(), "vaz-corpus-"));
  if (o.keep) mkdirSync(work, { recursive: true });
  const t0 = Date.now();
  const results = [];
  let next = 0;
  let done = 0;

  async function worker() {
    const w = { stage: null };
    while (next < folders.length) {
      const f = folders[next++];
      const r = { name: f.name, ruffleOk: f.ruffleOk };
      const expectedLines = f.expected === "" ? 0 : f.expected.replace(/\n$/, "").split("\n").length;
      const orig = await playAndCompare(w, f.swf, f, expectedLines, f.ruffleOk);
      r.original = orig.verdict;
      r.originalError = orig.error;
      if (r.original === "differs") r.originalDiff = firstDifference(orig.output, f.expected);
      if (o.swftool && f.ruffleOk) {
        const out = join(work, `${f.name}.swf`);
        const res = await run(o.swftool, ["rewrite", f.swf, out], 60000);
        if (res.code !== 0 || !existsSync(out)) {
          r.rewrite = "error";
          r.rewriteError = `swftool rewrite exit ${res.code}: ${res.stderr.split("\n")[0]}`;
        } else {
          const bytes = readFileSync(out);
          const strict = checkSwf(bytes, out);
          r.parse = strict.length === 0 ? "ok" : "problems";
          r.parseNew = newProblems(checkSwf(readFileSync(f.swf), f.swf), strict);
          r.parseProblems = strict;
          const rw = await playAndCompare(w, out, f, expectedLines, !exceptions.has(f.name));
          r.rewrite = rw.verdict;
          if (rw.output === null) r.rewriteError = rw.error;
          else if (r.rewrite === "differs") {
            r.rewriteDiff = firstDifference(rw.output, f.expected);
            // Plays exactly like the original in this player: the difference is
            // the player's, not the file's.
            r.sameAsOriginal = orig.output !== null && rw.output === orig.output;
          }
          if (!o.keep) rmSync(out, { force: true });
        }
      }
      results.push(r);
      done++;
      if (o.verbose) console.error(`[${done}/${folders.length}] ${f.name}: original ${r.original}${r.rewrite ? `, rewritten ${r.rewrite}` : ""}`);
    }
    if (w.stage) await w.stage.close();
  }

  try {
    await Promise.all(Array.from({ length: Math.min(o.jobs, folders.length) }, worker));
  } finally {
    await shutdown();
    if (!o.keep) rmSync(work, { recursive: true, force: true });
  }
  results.sort((a, b) => (a.name < b.name ? -1 : 1));
  const secs = ((Date.now() - t0) / 1000).toFixed(1);

  // Originals: where our measurement and ruffle-ok.txt disagree.
  const okOrig = results.filter((r) => r.original === "exact" || r.original === "approx");
  for (const r of results) {
    const good = r.original === "exact" || r.original === "approx";
    if (good !== r.ruffleOk)
      console.log(`original ${r.name}: ${r.original}${r.ruffleOk ? " (listed in ruffle-ok.txt)" : " (not listed in ruffle-ok.txt)"}${r.originalDiff ? `: ${r.originalDiff}` : ""}${r.originalError ? `: ${r.originalError}` : ""}`);
  }
  for (const name of exceptions.keys())
    if (!results.some((r) => r.name === name) && !o.only && o.subset === 1)
      console.log(`EXCEPTION ${name}: listed in corpus-exceptions.txt but not a corpus folder`);
  let failed = 0;
  let expected = 0;
  const rewritten = results.filter((r) => r.rewrite);
  for (const r of rewritten) {
    const playOk = r.rewrite === "exact" || r.rewrite === "approx";
    const listed = exceptions.get(r.name);
    if (!playOk && listed !== undefined && r.rewrite === "differs") {
      expected++;
      if (o.verbose) console.log(`expected ${r.name}: ${r.rewriteDiff} (${listed})`);
    } else if (!playOk) {
      const excused = r.sameAsOriginal && !(r.original === "exact" || r.original === "approx");
      if (!excused) failed++;
      console.log(`REWRITTEN ${r.name}: ${r.rewrite}${excused ? " (plays exactly like the original here, which also differs)" : ""}: ${r.rewriteDiff ?? r.rewriteError ?? ""}`);
    } else if (listed !== undefined) {
      console.log(`EXCEPTION ${r.name}: listed in corpus-exceptions.txt but its re-written file traces right now`);
    }
    if (r.parseNew && r.parseNew.length) {
      failed++;
      console.log(`PARSE ${r.name}: ${r.parseNew.join("; ")}`);
    } else if (r.parse === "problems" && o.verbose) {
      console.log(`parse ${r.name} (original has the same): ${r.parseProblems.join("; ")}`);
    }
  }
  const listed = results.filter((r) => r.ruffleOk).length;
  const exact = results.filter((r) => r.original === "exact").length;
  console.log(`folders: ${results.length}, ruffle-ok listed: ${listed}`);
  console.log(`originals ok: ${okOrig.length} (${exact} exact, ${okOrig.length - exact} within approximations), of them listed: ${okOrig.filter((r) => r.ruffleOk).length}`);
  if (o.swftool) {
    const rwOk = rewritten.filter((r) => r.rewrite === "exact" || r.rewrite === "approx").length;
    const parseOk = rewritten.filter((r) => r.parse === "ok").length;
    const parseNoNew = rewritten.filter((r) => r.parseNew && r.parseNew.length === 0).length;
    console.log(`rewritten ok: ${rwOk} of ${rewritten.length} (${expected} listed exceptions differ as expected)`);
    console.log(`parse ok: ${parseOk} of ${rewritten.length} (${parseNoNew} with no problem the original lacks)`);
  } else {
    console.log("rewritten: not run (no --swftool)");
  }
  console.log(`time: ${secs} s with ${o.jobs} job(s)`);
  process.exit(failed ? 1 : 0);
}

main().catch(async (e) => {
  console.error(`corpus: ${e.stack || e}`);
  await shutdown().catch(() => {});
  process.exit(2);
});
