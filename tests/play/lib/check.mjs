// What a play test case collects (its failed expectations, a line each) and
// the loop that runs the cases of a test script and reports them.

export class Check {
  constructor(name) {
    this.name = name;
    this.failures = [];
  }
  ok(cond, what) {
    if (!cond) this.failures.push(what);
    return !!cond;
  }
  eq(got, want, what) {
    return this.ok(JSON.stringify(got) === JSON.stringify(want), `${what}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
  }
  near(got, want, tol, what) {
    return this.ok(typeof got === "number" && Math.abs(got - want) <= tol, `${what}: got ${got}, want ${want} +-${tol}`);
  }
  // Every line of `want` (string or RegExp) appears in `lines`, in that order.
  order(lines, want, what) {
    let at = 0;
    for (const w of want) {
      const m = (l) => (w instanceof RegExp ? w.test(l) : l === w);
      while (at < lines.length && !m(lines[at])) at++;
      if (at >= lines.length) return this.ok(false, `${what}: "${w}" missing (in order); traces:\n  ${lines.slice(-40).join("\n  ")}`);
      at++;
    }
    return true;
  }
  // A colour (r, g, b) within tol per channel.
  colour(got, want, what, tol = 24) {
    const ok = got.length === want.length && got.every((c, i) => Math.abs(c - want[i]) <= tol);
    return this.ok(ok, `${what}: got rgb(${got}), want about rgb(${want}) +-${tol}`);
  }
  notColour(got, want, what, tol = 40) {
    const close = got.every((c, i) => Math.abs(c - want[i]) <= tol);
    return this.ok(!close, `${what}: rgb(${got}) is still about rgb(${want})`);
  }
}

// Returned by a case that cannot run here.
export const SKIP = Symbol("skip");

// Runs the cases ([name, async fn(check)]) one after another and prints
// "ok", "SKIP" or "FAIL" with the failures; returns how many failed.
export async function runCases(cases, makeCheck = (name) => new Check(name)) {
  let failed = 0;
  for (const [name, fn] of cases) {
    const check = makeCheck(name);
    const started = Date.now();
    let result;
    try {
      result = await fn(check);
    } catch (e) {
      check.failures.push(`exception: ${e.stack || e}`);
    }
    const secs = ((Date.now() - started) / 1000).toFixed(1);
    if (result === SKIP && !check.failures.length) {
      console.log(`SKIP ${name}`);
    } else if (check.failures.length) {
      failed++;
      console.log(`FAIL ${name} (${secs} s)`);
      for (const f of check.failures) console.log(`  - ${f}`);
    } else {
      console.log(`ok   ${name} (${secs} s)`);
    }
  }
  return failed;
}
