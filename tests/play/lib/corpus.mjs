// The real-world corpus: folders of test.swf + output.txt + test.toml.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join, resolve } from "node:path";
import { playDir } from "./player.mjs";

// VAZ_SHARED_DIR, else ../shared beside the repository.
export function corpusDir() {
  const shared = process.env.VAZ_SHARED_DIR || resolve(playDir, "..", "..", "..", "shared");
  return join(shared, "corpus", "avm1");
}

// The few test.toml keys the runs need, read without a TOML library:
// num_frames / num_ticks and the [approximations] table.
export function readTestToml(text) {
  const out = { frames: 1, approximations: null };
  let section = "";
  for (const rawLine of text.split(/\r?\n/)) {
    const line = rawLine.replace(/\s+#.*$/, "").trim();
    if (!line || line.startsWith("#")) continue;
    const sec = /^\[\[?([^\]]+)\]\]?$/.exec(line);
    if (sec) { section = sec[1].trim(); continue; }
    const kv = /^([A-Za-z_]+)\s*=\s*(.+)$/.exec(line);
    if (!kv) continue;
    const [, key, value] = kv;
    if (section === "" && (key === "num_frames" || key === "num_ticks")) out.frames = Math.max(1, parseInt(value, 10) || 1);
    if (section === "approximations") {
      out.approximations ??= { epsilon: 0, bareNumbers: false, patterns: [] };
      if (key === "epsilon") out.approximations.epsilon = Number(value);
      if (key === "bare_numbers") out.approximations.bareNumbers = value === "true";
      if (key === "number_patterns") {
        // ["a", "b"] with TOML basic-string escapes
        out.approximations.patterns = JSON.parse(value).map((p) => new RegExp(p, "g"));
      }
    }
  }
  return out;
}

export function listCorpus(dir = corpusDir()) {
  const okFile = join(dir, "ruffle-ok.txt");
  const rufflOk = new Set(existsSync(okFile) ? readFileSync(okFile, "utf8").split(/\r?\n/).filter(Boolean) : []);
  const folders = [];
  for (const name of readdirSync(dir).sort()) {
    const d = join(dir, name);
    if (!statSync(d).isDirectory() || !existsSync(join(d, "test.swf"))) continue;
    const toml = existsSync(join(d, "test.toml")) ? readTestToml(readFileSync(join(d, "test.toml"), "utf8")) : { frames: 1, approximations: null };
    folders.push({
      name,
      dir: d,
      swf: join(d, "test.swf"),
      expected: existsSync(join(d, "output.txt")) ? readFileSync(join(d, "output.txt"), "utf8").replace(/\r\n/g, "\n") : "",
      frames: toml.frames,
      approximations: toml.approximations,
      ruffleOk: rufflOk.has(name),
    });
  }
  return folders;
}

// Trace output as the expected files hold it: every trace followed by a newline.
export function traceOutput(traces) {
  return traces.map((t) => `${t}\n`).join("");
}

const near = (a, e, eps) => (Number.isNaN(a) && Number.isNaN(e)) || a === e || Math.abs(a - e) <= eps;

function approxLineEqual(actual, expected, ap) {
  if (actual === expected) return true;
  if (ap.bareNumbers) {
    const a = Number(actual), e = Number(expected);
    if (actual.trim() !== "" && expected.trim() !== "" && !Number.isNaN(a) && !Number.isNaN(e)) return near(a, e, ap.epsilon);
  }
  for (const re of ap.patterns) {
    const nums = (s) => [...s.matchAll(re)].map((m) => Number(m[1] ?? m[0]));
    const rest = (s) => s.replace(re, "#");
    const na = nums(actual), ne = nums(expected);
    if (na.length && na.length === ne.length && rest(actual) === rest(expected) && na.every((v, i) => near(v, ne[i], ap.epsilon))) return true;
  }
  return false;
}

// "exact", "approx" (equal within the folder's number approximations) or "differs".
export function compareOutput(actual, folder) {
  if (actual === folder.expected) return "exact";
  const ap = folder.approximations;
  if (!ap) return "differs";
  const al = actual.replace(/\n$/, "").split("\n");
  const el = folder.expected.replace(/\n$/, "").split("\n");
  if (al.length !== el.length) return "differs";
  return al.every((l, i) => approxLineEqual(l, el[i], ap)) ? "approx" : "differs";
}

// First differing line, for reports.
export function firstDifference(actual, expected) {
  const al = actual.split("\n"), el = expected.split("\n");
  for (let i = 0; i < Math.max(al.length, el.length); i++) {
    if (al[i] !== el[i]) return `line ${i + 1}: expected ${JSON.stringify(el[i] ?? "<end>")}, got ${JSON.stringify(al[i] ?? "<end>")}`;
  }
  return "identical";
}
