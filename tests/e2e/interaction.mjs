#!/usr/bin/env node
// Play tests of the interactive parts of converted movies, by mouse and
// keyboard in Ruffle: slides that stop and follow Enter / Backspace, every
// switch kind with every effect (examples/slideshow), and the arrangement
// exercise (documents written here).
//
//   node interaction.mjs --vaz2swf PATH [--only NAME,...] [--keep]
//
// Exit code 0 when every case passes, 1 otherwise.
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { inflateSync } from "node:zlib";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { openMovie, shutdown } from "../play/lib/player.mjs";
import { runCases } from "../play/lib/check.mjs";
import { ConvertCheck, convert as convertWith, parseOptions } from "./lib.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const examples = resolve(here, "../../examples");

const opt = parseOptions("interaction");
const work = mkdtempSync(join(tmpdir(), "vaz-interaction-"));

// ---- converting and checking ------------------------------------------------------------

const convert = (vaz, outName) => convertWith(opt.vaz2swf, vaz, outName);

// The uncompressed body of a CWS movie, as text, to look for export names.
function movieText(file) {
  const bytes = readFileSync(file);
  return inflateSync(bytes.subarray(8)).toString("latin1");
}

async function noPlayErrors(check, movie) {
  check.eq(await movie.errors(), [], "player errors");
}

// ---- documents ------------------------------------------------------------------------------

const pct = (v, total) => String((v * 100) / total);
function shape(name, x, y, w, h, rgb, extra = {}) {
  const props = { name, Geometry: "Rectangle", x: pct(x, 1024), y: pct(y, 768), width: pct(w, 1024), height: pct(h, 768),
    background_red: rgb[0], background_green: rgb[1], background_blue: rgb[2], ...extra };
  return `<dedaElement elementType="${extra.type || "AdvancedGraphic"}">${Object.entries(props).filter(([k]) => k !== "type")
    .map(([k, v]) => `<Property name="${k}">${v}</Property>`).join("")}</dedaElement>`;
}

// One slide "S" with the pieces in a row from left to right (in solved
// order), a check element of the given type and the arrangement.
function arrangeDocument(pieces, checkType) {
  const els = pieces.map((p) => shape(p.name, p.x, p.y, p.w, p.h, p.rgb, { dragable: "true" }));
  els.push(shape("Check", 880, 680, 100, 50, [90, 90, 90], { type: checkType }));
  const childs = [...pieces.map((p) => `S\n${p.name}`), "S\nCheck"].join("\n");
  els.push(`<dedaElement elementType="Arrange"><Property name="name">Arr</Property><Property name="check_element">check</Property>` +
    `<Property name="arrangement">Horizontal</Property><InternalData dataName="childs">${childs}</InternalData></dedaElement>`);
  return `<?xml version="1.0" encoding="UTF-8"?><dedaCourse>
<Settings key="boardWidth" value="1024"/><Settings key="boardHeight" value="768"/><Settings key="frameRate" value="12"/>
<Settings key="boardRed" value="255"/><Settings key="boardGreen" value="255"/><Settings key="boardBlue" value="255"/>
<TimeLine/><Layer name="L" level="0" visible="YES"><Slide duration="1"><SlideName>S</SlideName>
${els.join("\n")}
</Slide><Slide duration="1"><SlideName>Next</SlideName></Slide></Layer></dedaCourse>`;
}

function writeDocument(name, text) {
  const dir = join(work, name);
  mkdirSync(dir, { recursive: true });
  const vaz = join(dir, `${name}.vaz`);
  writeFileSync(vaz, text);
  return vaz;
}

// ---- the cases ------------------------------------------------------------------------------

const WHITE = [255, 255, 255];
const BANNERS = { 1: [220, 40, 40], 2: [40, 160, 40], 3: [40, 40, 220] };

function slideshow(check) {
  const dir = join(work, "slideshow");
  rmSync(dir, { recursive: true, force: true });
  cpSync(join(examples, "slideshow"), dir, { recursive: true });
  const run = convert(join(dir, "slideshow.vaz"), "slideshow");
  return check.converted(run) ? run : null;
}

const cases = {
  // Slides stop; Enter and Backspace move between them, clamped at the ends.
  async navigation(check) {
    const run = slideshow(check);
    if (!run) return;
    const movie = await openMovie(run.swf, { startFrames: 3 });
    try {
      const slide = async (n, what) => check.colour(await movie.pixel(80, 40), BANNERS[n], `${what}: banner of slide ${n}`);
      await slide(1, "start");
      await movie.waitFrames(12);
      await slide(1, "still stopped a second later");
      check.colour(await movie.pixel(500, 380), [240, 200, 0], "the panel of slide 1");
      for (const [key, n] of [["Enter", 2], ["Enter", 3], ["Enter", 3], ["Backspace", 2], ["Backspace", 1], ["Backspace", 1], ["Enter", 2]]) {
        await movie.keyboard.press(key);
        await movie.waitFrames(2);
        await slide(n, `after ${key}`);
      }
      check.colour(await movie.pixel(500, 380), WHITE, "slide 1's panel is gone on slide 2");
      await noPlayErrors(check, movie);
    } finally {
      await movie.close();
    }
  },

  // Every switch kind with every effect, on slide 2 of the slide show.
  async switches(check) {
    const run = slideshow(check);
    if (!run) return;
    const movie = await openMovie(run.swf, { startFrames: 3 });
    try {
      await movie.keyboard.press("Enter");
      await movie.waitFrames(3);
      check.colour(await movie.pixel(80, 40), BANNERS[2], "on the switches slide");
      const rows = { OnOff: 180, Radio: 330, Cyclic: 480, Sequence: 630 };
      const cols = { Opacity: 130, Colour: 430, Image: 730 };
      // What "off" and "on" look like per effect (over the white background).
      const look = {
        Opacity: { off: [178, 178, 238], on: [0, 0, 200] },   // 30 % blue / opaque blue
        Colour: { off: [128, 128, 128], on: [230, 0, 0] },
        Image: { off: [0, 0, 160], on: [128, 128, 208] },     // lightened half-way to white
      };
      const at = (kind, effect, member) => [cols[effect] + (member === "B" ? 100 : 0), rows[kind]];
      const expect = async (kind, effect, states, what) => {
        for (const [member, state] of Object.entries(states)) {
          const [x, y] = at(kind, effect, member);
          check.colour(await movie.pixel(x, y), look[effect][state], `${kind} ${effect} ${member} ${what}`, 30);
        }
      };
      const click = async (kind, effect, member) => {
        const [x, y] = at(kind, effect, member);
        await movie.mouse.click(x, y);
        await movie.waitFrames(1);
      };
      for (const effect of Object.keys(cols)) {
        // Start: everything off, except the cyclic switch's first member.
        for (const kind of ["OnOff", "Radio", "Sequence"]) await expect(kind, effect, { A: "off", B: "off" }, "at the start");
        await expect("Cyclic", effect, { A: "on", B: "off" }, "at the start");
        // On/off: a click toggles; the opacity switch's A is its master and toggles both.
        await click("OnOff", effect, "B");
        await expect("OnOff", effect, { A: "off", B: "on" }, "after clicking B");
        await click("OnOff", effect, "A");
        await expect("OnOff", effect, effect === "Opacity" ? { A: "on", B: "off" } : { A: "on", B: "on" }, "after clicking A");
        await click("OnOff", effect, "A");
        await expect("OnOff", effect, effect === "Opacity" ? { A: "off", B: "on" } : { A: "off", B: "on" }, "after clicking A again");
        // Radio: the clicked one on, the other off.
        await click("Radio", effect, "B");
        await expect("Radio", effect, { A: "off", B: "on" }, "after clicking B");
        await click("Radio", effect, "A");
        await expect("Radio", effect, { A: "on", B: "off" }, "after clicking A");
        // Cyclic: any click moves "on" to the next member.
        await click("Cyclic", effect, "A");
        await expect("Cyclic", effect, { A: "off", B: "on" }, "after one click");
        await click("Cyclic", effect, "A");
        await expect("Cyclic", effect, { A: "on", B: "off" }, "after two clicks");
        // Sequence: B before A starts over; A then B turns both on.
        await click("Sequence", effect, "B");
        await expect("Sequence", effect, { A: "off", B: "off" }, "after a wrong first click");
        await click("Sequence", effect, "A");
        await expect("Sequence", effect, { A: "on", B: "off" }, "after A");
        await click("Sequence", effect, "B");
        await expect("Sequence", effect, { A: "on", B: "on" }, "after A, B");
      }
      await noPlayErrors(check, movie);
    } finally {
      await movie.close();
    }
  },

  // An on/off master that appears one slide after its member: from then on
  // a click on it switches both.
  async lateMaster(check) {
    const GREY = [128, 128, 128], RED = [230, 0, 0];
    const doc = `<?xml version="1.0" encoding="UTF-8"?><dedaCourse>
<Settings key="boardWidth" value="1024"/><Settings key="boardHeight" value="768"/><Settings key="frameRate" value="12"/>
<Settings key="boardRed" value="255"/><Settings key="boardGreen" value="255"/><Settings key="boardBlue" value="255"/>
<TimeLine/>
<Layer name="Long" level="0" visible="YES"><Slide duration="2"><SlideName>S</SlideName>${shape("A", 100, 100, 80, 80, GREY)}</Slide></Layer>
<Layer name="Late" level="1" visible="YES"><Slide duration="1"><SlideName>S1</SlideName></Slide>
<Slide duration="1"><SlideName>T</SlideName>${shape("M", 400, 100, 80, 80, GREY)}</Slide></Layer>
<Behaviour type="ON_OFFswitcher"><BevElement name="M" slide="T" order="0"/><BevElement name="A" slide="S" order="1"/>
<BevSetting name="useColor">true</BevSetting><BevSetting name="onRed">230</BevSetting></Behaviour>
</dedaCourse>`;
    const run = convert(writeDocument("latemaster", doc), "latemaster");
    if (!check.converted(run)) return;
    const movie = await openMovie(run.swf, { startFrames: 3 });
    try {
      const looks = async (a, m, what) => {
        check.colour(await movie.pixel(140, 140), a, `A ${what}`);
        check.colour(await movie.pixel(440, 140), m, `M ${what}`);
      };
      await movie.keyboard.press("Enter");
      await movie.waitFrames(2);
      await looks(GREY, GREY, "when the master appears");
      await movie.mouse.click(440, 140);
      await movie.waitFrames(1);
      await looks(RED, RED, "after clicking the master");
      await movie.mouse.click(140, 140);
      await movie.waitFrames(1);
      await looks(GREY, RED, "after clicking A");
      await noPlayErrors(check, movie);
    } finally {
      await movie.close();
    }
  },

  // Three pieces: shuffled on entry, dragged into order; with a button as
  // check element the marks show right and wrong and go when a piece moves.
  async arrange(check) {
    const pieces = [
      { name: "P1", x: 110, y: 300, w: 80, h: 80, rgb: [240, 140, 0] },
      { name: "P2", x: 310, y: 300, w: 80, h: 80, rgb: [150, 50, 200] },
      { name: "P3", x: 510, y: 300, w: 80, h: 80, rgb: [0, 150, 150] },
    ];
    const homes = [150, 350, 550];
    const colourAt = async (movie, x) => movie.pixel(x, 340);
    const nearly = (a, b) => a.every((c, i) => Math.abs(c - b[i]) <= 30);
    // Which piece stands at each home place (by its colour), or -1.
    const order = async (movie) => {
      const got = [];
      for (const x of homes) {
        const c = await colourAt(movie, x);
        got.push(pieces.findIndex((p) => nearly(c, p.rgb)));
      }
      return got;
    };
    // Drags the pieces home through a parking row below, left to right.
    const solve = async (movie) => {
      const now = await order(movie);
      for (let i = 0; i < 3; i++) await movie.mouse.drag([homes[i], 340], [homes[now[i]], 520], { steps: 8 });
      for (let i = 0; i < 3; i++) await movie.mouse.drag([homes[i], 520], [homes[i], 340], { steps: 8 });
    };

    for (const checkType of ["AdvancedGraphic", "Button"]) {
      const run = convert(writeDocument(`arrange-${checkType}`, arrangeDocument(pieces, checkType)), "arrange");
      if (!check.converted(run)) return;
      const isButton = checkType === "Button";
      if (isButton) check.ok(movieText(run.swf).includes("S_SCheck"), "Button: the check element is made");
      if (checkType !== "Button") {
        check.ok(/SCheck der Anordnung SArr ist kein Button/.test(run.log), `${checkType}: the run log names the check element that is no button`);
      }
      const movie = await openMovie(run.swf, { startFrames: 3 });
      try {
        await movie.waitFrames(30);
        const mixed = await order(movie);
        check.eq([...mixed].sort(), [0, 1, 2], `${checkType}: the pieces share the three places after mixing`);
        check.ok(JSON.stringify(mixed) !== "[0,1,2]", `${checkType}: the pieces are shuffled on entry (${mixed})`);
        if (isButton) {
          await movie.mouse.click(930, 705);
          await movie.waitFrames(2);
          for (let i = 0; i < 3; i++) {
            check.colour(await movie.pixel(homes[i] + 12, 340), mixed[i] === i ? [0, 128, 0] : [255, 0, 0], `${checkType}: mark on the piece at ${homes[i]} after checking the mixed order`, 30);
          }
        }
        await solve(movie);
        check.eq(await order(movie), [0, 1, 2], `${checkType}: dragged into order`);
        if (isButton) {
          await movie.mouse.click(930, 705);
          await movie.waitFrames(2);
          for (const x of homes) check.colour(await movie.pixel(x + 12, 340), [0, 128, 0], `${checkType}: green mark at ${x} for the solved order`, 30);
          // Moving a piece hides the marks again (the ring is probed 12 pixels
          // right of the piece's centre, between its two circles).
          await movie.mouse.drag([homes[0] + 25, 340], [homes[0] + 25, 520], { steps: 6 });
          for (const x of homes.slice(1)) check.colour(await movie.pixel(x + 12, 340), pieces[homes.indexOf(x)].rgb, `${checkType}: no mark at ${x} after a piece moved`, 30);
          // Marks shown on the next slide would float over nothing: they go with their slide.
          await movie.mouse.click(930, 705);
          await movie.waitFrames(2);
          await movie.keyboard.press("Enter");
          await movie.waitFrames(2);
          for (const x of homes.slice(1)) check.colour(await movie.pixel(x + 12, 340), WHITE, `${checkType}: no mark at ${x} on the next slide`, 10);
        }
        await noPlayErrors(check, movie);
      } finally {
        await movie.close();
      }
    }
  },

  // Sixty pieces: the move step addresses its pool beyond index 255 (pieces
  // from the 51st on). Every piece lands on a place of another and every
  // place holds one piece, with no script errors.
  async arrange60(check) {
    const pieces = [];
    const rgb = (i) => [(i * 53) % 256, (i * 97) % 256, (i * 29 + 60) % 256];
    for (let i = 0; i < 60; i++) pieces.push({ name: `P${i + 1}`, x: 10 + 16 * i, y: 300, w: 14, h: 40, rgb: rgb(i) });
    const run = convert(writeDocument("arrange60", arrangeDocument(pieces, "AdvancedGraphic")), "arrange60");
    if (!check.converted(run)) return;
    const movie = await openMovie(run.swf, { startFrames: 3 });
    try {
      await movie.waitFrames(45);
      const landed = [];
      for (let i = 0; i < 60; i++) {
        const c = await movie.pixel(17 + 16 * i, 320);
        landed.push(pieces.findIndex((p) => p.rgb.every((v, j) => Math.abs(v - c[j]) <= 12)));
      }
      check.eq([...landed].sort((a, b) => a - b), pieces.map((_, i) => i), "each place holds one piece after the shuffle");
      check.ok(landed.slice(50).some((k, i) => k !== 50 + i), `pieces beyond the 50th move (${landed.slice(50)})`);
      await noPlayErrors(check, movie);
    } finally {
      await movie.close();
    }
  },
};

// ---- main -------------------------------------------------------------------------------------

let failed = 0;
try {
  failed = await runCases(Object.entries(cases).filter(([name]) => !opt.only || opt.only.includes(name)), (name) => new ConvertCheck(name));
} finally {
  await shutdown();
  if (!opt.keep) rmSync(work, { recursive: true, force: true });
  else console.log(`work folder kept: ${work}`);
}
process.exit(failed ? 1 : 0);
