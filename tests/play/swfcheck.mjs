#!/usr/bin/env node
// Usage: node swfcheck.mjs FILE...
// Parses each SWF file with swf-parser (FWS and CWS) and checks its tags and
// action lists; prints "FILE: problem" for every problem and exits 1 if any.
import { readFileSync } from "node:fs";
import { checkSwf } from "./lib/swfcheck.mjs";

const files = process.argv.slice(2);
if (!files.length || files.includes("--help")) {
  console.error("usage: node swfcheck.mjs FILE...");
  process.exit(2);
}
let bad = 0;
for (const file of files) {
  let problems;
  try {
    problems = checkSwf(readFileSync(file), file);
  } catch (e) {
    problems = [e.message];
  }
  for (const p of problems) console.error(`${file}: ${p}`);
  if (problems.length) bad++;
}
if (files.length > 1) console.log(`${files.length - bad} of ${files.length} files parse`);
process.exit(bad ? 1 : 0);
