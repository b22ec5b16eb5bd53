// What the end-to-end scripts share: their command line, running the
// converter, the independent parse of a movie, and the checks of a
// converted movie.
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { playDir } from "../play/lib/player.mjs";
import { Check } from "../play/lib/check.mjs";

// --vaz2swf PATH [--only NAME,...] [--keep]
export function parseOptions(script) {
  const usage = (msg) => {
    console.error(`${script}: ${msg}\nusage: node ${script}.mjs --vaz2swf PATH [--only NAME,...] [--keep]`);
    process.exit(2);
  };
  const args = process.argv.slice(2);
  const opt = { vaz2swf: null, only: null, keep: false };
  for (let i = 0; i < args.length; i++) {
    const a = args[i];
    const val = () => (i + 1 < args.length ? args[++i] : usage(`${a} needs a value`));
    if (a === "--vaz2swf") opt.vaz2swf = resolve(val());
    else if (a === "--only") opt.only = val().split(",");
    else if (a === "--keep") opt.keep = true;
    else usage(`unknown option ${a}`);
  }
  if (!opt.vaz2swf) usage("--vaz2swf is required");
  if (!existsSync(opt.vaz2swf)) usage(`${opt.vaz2swf} does not exist`);
  return opt;
}

// Runs the converter; returns { status, stdout, stderr, log, swf }.
export function convert(program, vaz, outName, format = "s", extra = []) {
  const log = join(dirname(vaz), `${outName}.log`);
  const r = spawnSync(program, [`-f=${vaz}`, `-o=${outName}`, `-t=${format}`, "-l=en", "-m=embedded_xpc", `-g=${log}`, ...extra], {
    encoding: "latin1",
    timeout: 120000,
  });
  return {
    status: r.status,
    stdout: r.stdout,
    stderr: r.stderr,
    log: existsSync(log) ? readFileSync(log, "latin1") : "",
    swf: join(dirname(vaz), `${outName}.swf`),
  };
}

// The movie parsed by the independent parser: a list of problems, empty when it parses.
export function swfcheck(file) {
  const r = spawnSync(process.execPath, [join(playDir, "swfcheck.mjs"), file], { encoding: "utf8", timeout: 60000 });
  return r.status === 0 ? [] : [(r.stderr || r.stdout || `exit ${r.status}`).trim()];
}

export class ConvertCheck extends Check {
  // A converted movie: written, exit 0, parses, nothing temporary left.
  converted(run, file = run.swf) {
    if (!this.ok(run.status === 0, `converter exit ${run.status}: ${run.stderr.trim()}\n${run.log.split("\r\n").slice(-15).join("\n")}`)) return false;
    if (!this.ok(existsSync(file), `${file} not written`)) return false;
    for (const p of swfcheck(file)) this.failures.push(`swfcheck: ${p}`);
    this.clean(dirname(file));
    return true;
  }
  clean(dir) {
    this.ok(!existsSync(join(dir, "ausgabe.bmp")), `ausgabe.bmp left in ${dir}`);
    this.ok(!existsSync(join(dir, "vaz_img_vaz")), `vaz_img_vaz left in ${dir}`);
  }
}
