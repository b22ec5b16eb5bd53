#!/usr/bin/env node
// End-to-end tests: the converter turns the bundled examples into movies,
// and the movies are played in Ruffle inside headless Chromium. Checks the
// colours at known places (screenshot probes), dragging with the constraint
// behaviours, the HTML page, the projector layout, that every movie parses
// and that no run leaves its temporary pictures beside the output.
//
//   node run.mjs --vaz2swf PATH [--only NAME,...] [--keep]
//
// Exit code 0 when every case passes, 1 otherwise.
import { spawnSync } from "node:child_process";
import { copyFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromiumPath, openMovie, playDir, shutdown } from "../play/lib/player.mjs";
import { runCases } from "../play/lib/check.mjs";
import { ConvertCheck, convert, parseOptions, swfcheck } from "./lib.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const examples = join(root, "examples");

const opt = parseOptions("run");

const work = mkdtempSync(join(tmpdir(), "vaz-e2e-"));

// ---- converting ---------------------------------------------------------------------

// Copies an example folder to a fresh place: the conversion writes beside the
// presentation and removes its picture folder there.
function copyExample(name, into = join(work, name)) {
  rmSync(into, { recursive: true, force: true });
  cpSync(join(examples, name), into, { recursive: true });
  return into;
}

async function probe(check, movie, points) {
  for (const [x, y, want, what, tol] of points) check.colour(await movie.pixel(x, y), want, `${what} at (${x}, ${y})`, tol);
}

// Pixels of the stage box whose channels are all below 60: the black ink of
// a caption on any of the lighter colours behind it.
async function ink(movie, x, y, width, height) {
  await movie.waitFrames(1);
  const png = await movie.page.screenshot({ clip: { x, y, width, height }, timeout: 15000 });
  return movie.page.evaluate(async ({ b64, width, height }) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = width;
    c.height = height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, width, height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] < 60 && d[i + 1] < 60 && d[i + 2] < 60) n++;
    return n;
  }, { b64: png.toString("base64"), width, height });
}

async function noPlayErrors(check, movie) {
  const errors = await movie.errors();
  check.eq(errors, [], "player errors");
}

// ---- the cases ----------------------------------------------------------------------------

const OFF_WHITE = [255, 255, 240];
const WHITE = [255, 255, 255];

const cases = {
  // Every fill mode, outlines, opacity and rotation at the right places.
  async shapes(check) {
    const dir = copyExample("shapes");
    const swf = join(dir, "shapes.swf");
    if (!check.converted(convert(opt.vaz2swf, join(dir, "shapes.vaz"), "shapes"), swf)) return;
    const movie = await openMovie(swf, { startFrames: 3 });
    try {
      check.eq([movie.width, movie.height], [1024, 768], "stage size");
      await probe(check, movie, [
        [179, 173, [220, 40, 40], "Solid: red fill"],
        [48, 173, [0, 0, 0], "Solid: black 3-pixel outline"],
        [25, 173, OFF_WHITE, "background left of Solid"],
        [370, 173, [0, 0, 255], "Linear: blue at the start of the gradient", 40],
        [600, 173, [255, 255, 255], "Linear: white at its end", 40],
        [794, 173, [255, 200, 0], "Sun: yellow in the middle", 30],
        [672, 83, OFF_WHITE, "Sun: background in the box corner outside the ellipse"],
        [179, 518, [128, 128, 220], "Ghost: blue at 50 % over the background", 30],
        [487, 499, [0, 150, 0], "Tilted: green in the middle"],
        [487, 405, [0, 150, 0], "Tilted: green towards the top corner of the diamond"],
        [418, 430, OFF_WHITE, "Tilted: the unturned corner is empty"],
      ]);
      const [r, g, b] = await movie.pixel(794, 173 + 90);
      check.ok(g < 170 && r > 200 && b < 60, `Sun: orange towards the rim, got rgb(${r},${g},${b})`);
      await noPlayErrors(check, movie);
    } finally {
      await movie.close();
    }
  },

  // A snapshot picture fills its element's box; a missing picture leaves
  // the box invisible; the picture folder is gone afterwards.
  async snapshot(check) {
    const dir = copyExample("snapshot");
    const swf = join(dir, "snapshot.swf");
    check.ok(existsSync(join(dir, "vaz_img_vaz", "Pictures_ses_Photo.png")), "example picture present before the run");
    if (!check.converted(convert(opt.vaz2swf, join(dir, "snapshot.vaz"), "snapshot"), swf)) return;
    const movie = await openMovie(swf, { startFrames: 3 });
    try {
      await probe(check, movie, [
        [300, 400, [200, 30, 160], "Photo: magenta left half"],
        [520, 400, [30, 160, 200], "Photo: teal right half"],
        [410, 460, WHITE, "Photo: white bar across the middle"],
        [190, 400, WHITE, "background left of Photo"],
        [800, 175, WHITE, "Missing: no picture, nothing to see"],
        [800, 525, [40, 120, 200], "Frame: blue rectangle"],
      ]);
      await noPlayErrors(check, movie);
    } finally {
      await movie.close();
    }
  },

  // Pictures of each kind on their boxes, a missing one, the rich-text
  // picture, captions, and buttons whose face grows under the mouse while
  // the hit area keeps the element's box.
  async pictures(check) {
    const dir = copyExample("pictures");
    const swf = join(dir, "pictures.swf");
    const run = convert(opt.vaz2swf, join(dir, "pictures.vaz"), "pictures");
    if (!check.converted(run, swf)) return;
    check.ok(existsSync(join(dir, "exp.bmp")), "exp.bmp is left beside the presentation");
    check.ok(run.log.includes("Bild nicht gefunden: " + join(dir, "bilder", "verloren.png")), "the run log names the missing picture");
    const GREY = [204, 204, 204];
    const movie = await openMovie(swf, { startFrames: 3 });
    try {
      await probe(check, movie, [
        [120, 120, [0, 160, 0], "Alpha: opaque green half"],
        [256, 100, [127, 127, 255], "Alpha: half-transparent blue over the white board"],
        [256, 220, [115, 100, 128], "Alpha: half-transparent blue over the yellow Backdrop"],
        [48, 270, [230, 200, 0], "Backdrop beside the picture"],
        [448, 112, [220, 40, 40], "Photo (JPEG): red quadrant"],
        [576, 112, [40, 80, 220], "Photo: blue quadrant"],
        [448, 208, [230, 200, 0], "Photo: yellow quadrant"],
        [576, 208, [40, 40, 40], "Photo: dark quadrant"],
        [768, 160, [200, 0, 0], "Sign (GIF): red half"],
        [900, 160, WHITE, "Sign: its transparent colour shows the board"],
        [768, 368, WHITE, "Lost: no picture, nothing to see"],
        [720, 540, [250, 245, 220], "Note: the paper of the rich-text picture"],
        [720, 458, [40, 40, 90], "Note: a line of its text"],
        [160, 480, GREY, "Plain: grey face"],
        [416, 480, [120, 170, 230], "Back: blue face"],
        [672, 608, GREY, "Tilted: face at its centre"],
      ]);
      // Captions: German umlauts and characters outside Windows-1252 leave ink
      // where their text boxes are, and none above them.
      const inkAt = async (box, what, least) => {
        const n = await ink(movie, ...box);
        check.ok(n >= least, `${what}: ${n} dark pixels, want at least ${least}`);
      };
      await inkAt([64, 158, 62, 36], "Alpha's caption: \"Grüße\" over the green half", 150);
      await inkAt([384, 158, 22, 36], "Photo's caption: \"Ω\"", 50);
      await inkAt([470, 158, 40, 36], "Photo's caption: \"→\"", 12);
      await inkAt([370, 468, 92, 28], "Back's caption \"Zurück\"", 120);
      check.eq(await ink(movie, 384, 110, 120, 40), 0, "no ink above Photo's caption");
      // 58 is outside the 192-pixel face (64..256) but inside it when 10 % larger.
      const hover = async (x, y) => {
        await movie.mouse.move(x, y);
        await movie.waitFrames(2);
      };
      await hover(10, 700);
      check.colour(await movie.pixel(58, 480), WHITE, "Plain at rest: nothing left of its box");
      check.colour(await movie.pixel(160, 513), WHITE, "Plain at rest: nothing below its box");
      await hover(58, 480);
      check.colour(await movie.pixel(58, 480), WHITE, "Plain: the mouse just left of the box is not over the button");
      await hover(160, 480);
      check.colour(await movie.pixel(58, 480), GREY, "Plain under the mouse: the face has grown past its box");
      check.colour(await movie.pixel(160, 513), GREY, "Plain under the mouse: grown downwards too");
      await movie.mouse.down();
      await movie.waitFrames(2);
      check.colour(await movie.pixel(58, 480), GREY, "Plain pressed: still grown");
      await movie.mouse.up();
      await hover(58, 480);
      check.colour(await movie.pixel(58, 480), WHITE, "Plain: the grown face is no hit area, the mouse left the button");
      await noPlayErrors(check, movie);
    } finally {
      await movie.close();
    }
  },

  // Dragging with every constraint behaviour.
  async constraints(check) {
    const dir = copyExample("constraints");
    const swf = join(dir, "constraints.swf");
    if (!check.converted(convert(opt.vaz2swf, join(dir, "constraints.vaz"), "constraints"), swf)) return;
    const BLUE = [30, 80, 220], PURPLE = [150, 50, 200], RED = [200, 30, 30], ORANGE = [240, 140, 0];
    const GREEN = [0, 160, 0], TEAL = [0, 150, 150], BROWN = [140, 80, 20], YELLOW = [230, 200, 0];
    const PINK = [230, 60, 150], GREY = [90, 90, 90];
    const movie = await openMovie(swf, { startFrames: 3 });
    try {
      await probe(check, movie, [
        [90, 90, BLUE, "HSlider at rest"], [330, 90, PURPLE, "VSlider at rest"],
        [100, 340, RED, "Boss at rest"], [190, 330, ORANGE, "Mate at rest"],
        [430, 330, GREEN, "Leader at rest"], [550, 330, TEAL, "Follower at rest"],
        [90, 590, BROWN, "Dozer at rest"], [190, 590, YELLOW, "Crate at rest"],
        [530, 590, PINK, "Runner at rest"], [655, 600, GREY, "Wall"],
      ]);

      // A horizontal restriction: a diagonal drag moves along the line only.
      await movie.mouse.drag([90, 90], [190, 150], { steps: 10 });
      await probe(check, movie, [[190, 90, BLUE, "HSlider moved right on its line"], [90, 90, WHITE, "HSlider left its place"]]);
      check.notColour(await movie.pixel(190, 150), BLUE, "HSlider must not leave its line");

      // A vertical one.
      await movie.mouse.drag([330, 90], [400, 190], { steps: 10 });
      await probe(check, movie, [[330, 190, PURPLE, "VSlider moved down on its line"]]);
      check.notColour(await movie.pixel(400, 190), PURPLE, "VSlider must not leave its line");

      // A group moves together.
      await movie.mouse.drag([100, 340], [100, 440], { steps: 10 });
      await probe(check, movie, [[100, 440, RED, "Boss moved down"], [190, 430, ORANGE, "Mate moved down with Boss"], [190, 330, WHITE, "Mate left its place"]]);

      // Sync turns the master's move by 90 degrees: right becomes down.
      await movie.mouse.drag([430, 330], [510, 330], { steps: 8 });
      await movie.waitFrames(2);
      await probe(check, movie, [[510, 330, GREEN, "Leader moved right"], [550, 410, TEAL, "Follower moved down by as much"], [550, 330, WHITE, "Follower left its place"]]);

      // Push: Dozer shoves Crate ahead of it.
      await movie.mouse.drag([90, 590], [240, 590], { steps: 15 });
      await probe(check, movie, [[240, 590, BROWN, "Dozer moved right"], [300, 590, YELLOW, "Crate pushed ahead of Dozer"]]);

      // A wall stops the runner at its face.
      await movie.mouse.drag([530, 590], [730, 590], { steps: 20 });
      await probe(check, movie, [[620, 590, PINK, "Runner up against the wall"], [655, 600, GREY, "Wall still in place"]]);
      check.notColour(await movie.pixel(700, 590), PINK, "Runner must not pass the wall");
      await noPlayErrors(check, movie);
    } finally {
      await movie.close();
    }
  },

  // The HTML page comes with Ruffle's files in "ruffle" beside it and plays
  // with the network off; a program without them leaves no such folder and
  // the page tries the public Ruffle; a folder of the user's own is kept.
  async html(check) {
    const dir = copyExample("constraints", join(work, "html"));
    const run = convert(opt.vaz2swf, join(dir, "constraints.vaz"), "constraints", "h");
    const page = join(dir, "constraints.html");
    if (!check.converted(run, join(dir, "constraints.swf"))) return;
    if (!check.ok(existsSync(page), "constraints.html not written")) return;
    const html = readFileSync(page, "latin1");
    check.ok(!/__(TITLE|FILENAME|WIDTH|HEIGHT)__/.test(html), "placeholders left in the page");
    check.ok(html.includes('data-movie="constraints.swf"') && html.includes("width: 1024px; height: 768px"), "movie name and board size in the page");
    check.ok(existsSync(join(dirname(opt.vaz2swf), "ruffle", "ruffle.js")), "Ruffle's files are not beside vaz2swf (scripts/install-deps.sh installs them, the build copies them)");
    check.ok(existsSync(join(dir, "ruffle", "ruffle.js")), "no ruffle/ruffle.js beside the page");

    const offline = await playPage(dir, "constraints.html", { ruffle: "beside" });
    check.eq(offline.outside, [], "requests outside the machine");
    check.ok(offline.playing, `the page's player did not start: ${offline.problem}`);
    if (offline.playing) {
      check.colour(offline.pixels[0], [30, 80, 220], "page: HSlider at (90, 90)");
      check.colour(offline.pixels[1], [255, 255, 255], "page: background at (20, 20)");
    }
    check.eq(offline.errors, [], "page errors");

    // The same program elsewhere, without Ruffle beside it.
    const bin = join(work, "html-bin");
    mkdirSync(bin, { recursive: true });
    const program = join(bin, "vaz2swf");
    copyFileSync(opt.vaz2swf, program);
    spawnSync("chmod", ["+x", program]);
    copyFileSync(join(dirname(opt.vaz2swf), "HTML-Template.html"), join(bin, "HTML-Template.html"));
    const bare = copyExample("constraints", join(work, "html-bare"));
    const bareRun = convert(program, join(bare, "constraints.vaz"), "constraints", "h");
    check.eq(bareRun.status, 0, `converter exit without Ruffle beside it (${bareRun.stderr.trim()})`);
    check.ok(!existsSync(join(bare, "ruffle")), "a ruffle folder appeared without Ruffle beside the program");
    const withoutLocal = await playPage(bare, "constraints.html", { ruffle: null });
    check.ok(withoutLocal.outside.some((u) => u.startsWith("https://unpkg.com/@ruffle-rs/ruffle")), `no fall-back to the public Ruffle: ${withoutLocal.outside}`);
    check.ok(/Ruffle could not be loaded/.test(withoutLocal.problem), `no message without Ruffle: "${withoutLocal.problem}"`);

    // A folder "ruffle" of the user's own stays as it is.
    writeFileSync(join(bare, "ruffle"), "mine");
    const again = convert(opt.vaz2swf, join(bare, "constraints.vaz"), "constraints", "h");
    check.eq(again.status, 0, "converter exit with a ruffle of the user's own");
    check.eq(readFileSync(join(bare, "ruffle"), "latin1"), "mine", "the user's ruffle");
  },

  // Projector: the user's player (a stand-in here) + movie + mark + size.
  async projector(check) {
    const dir = copyExample("shapes", join(work, "projector"));
    const bin = join(work, "projector-bin");
    mkdirSync(bin, { recursive: true });
    const program = join(bin, "vaz2swf");
    copyFileSync(opt.vaz2swf, program);
    spawnSync("chmod", ["+x", program]);
    const player = Buffer.from("MZ stand-in for SAFlashPlayer.exe\0\x01\x02", "latin1");
    writeFileSync(join(bin, "SAFlashPlayer.exe"), player);
    const run = convert(program, join(dir, "shapes.vaz"), "shapes", "e");
    const exe = join(dir, "shapes.exe");
    check.eq(run.status, 0, `converter exit (${run.stderr.trim()})`);
    check.ok(!existsSync(join(dir, "shapes.swf")), "the SWF is removed once the projector is made");
    check.clean(dir);
    if (!check.ok(existsSync(exe), "shapes.exe not written")) return;
    const bytes = readFileSync(exe);
    const size = bytes.readUInt32LE(bytes.length - 4);
    check.eq(bytes.subarray(0, player.length).equals(player), true, "projector starts with the player");
    check.eq(bytes.readUInt32LE(bytes.length - 8), 0xfa123456, "projector mark");
    check.eq(player.length + size + 8, bytes.length, "player + movie + 8 bytes");
    const swf = join(dir, "inner.swf");
    writeFileSync(swf, bytes.subarray(player.length, player.length + size));
    check.eq(bytes.subarray(player.length, player.length + 3).toString("latin1"), "CWS", "compressed movie inside");
    for (const p of swfcheck(swf)) check.failures.push(`inner movie: ${p}`);

    // Without the player the run ends before converting, with status 2.
    rmSync(join(bin, "SAFlashPlayer.exe"));
    const missing = convert(program, join(dir, "shapes.vaz"), "again", "e");
    check.eq(missing.status, 2, "exit without a player");
    check.ok(/SAFlashPlayer\.exe could not be found/.test(missing.stderr), `message without a player: ${missing.stderr.trim()}`);
  },

  // No movie, exit 1: a document without its frame rate setting.
  async nomovie(check) {
    const dir = join(work, "nomovie");
    mkdirSync(dir, { recursive: true });
    const vaz = join(dir, "broken.vaz");
    writeFileSync(vaz, readFileSync(join(examples, "shapes", "shapes.vaz"), "utf8").replace(/<Settings key="frameRate"[^>]*\/>/, ""));
    const run = convert(opt.vaz2swf, vaz, "broken");
    check.eq(run.status, 1, "exit without a movie");
    check.ok(!existsSync(join(dir, "broken.swf")), "no movie written");
    check.ok(run.log.length > 0, "the run log is written");
  },

  // Flash scripts played by mouse: press and release, a pause, every kind of
  // animation, a related animation while dragging, and the slide actions.
  async actions(check) {
    const dir = copyExample("actions");
    const swf = join(dir, "actions.swf");
    const run = convert(opt.vaz2swf, join(dir, "actions.vaz"), "actions");
    if (!check.converted(run, swf)) return;
    check.eq(run.log.split("\r\n").filter((l) => l.startsWith("FlashScript")), [], "script lines logged");
    const GREY = [200, 200, 200], YELLOW = [230, 200, 0], RED = [220, 40, 40], BLUE = [40, 80, 220];
    const GREEN = [0, 160, 0], ORANGE = [240, 140, 0], PURPLE = [150, 50, 200], BROWN = [140, 80, 20];
    const PINK = [230, 60, 150], NAVY = [20, 20, 120], MAROON = [120, 20, 20];
    const movie = await openMovie(swf, { startFrames: 3 });
    try {
      // The title's on-enter list keeps the movie on the first slide.
      await movie.waitFrames(5);
      await probe(check, movie, [[500, 20, GREY, "Intro: title"], [200, 110, YELLOW, "Lamp at rest"], [500, 375, WHITE, "no slide Second"]]);

      // A press hides the lamp, the release shows it again.
      await movie.mouse.move(80, 110);
      await movie.mouse.down();
      await movie.waitFrames(2);
      await probe(check, movie, [[200, 110, WHITE, "Lamp hidden while Press is held"]]);
      await movie.mouse.up();
      await movie.waitFrames(2);
      await probe(check, movie, [[200, 110, YELLOW, "Lamp back after the release"]]);

      // delay 1 between two hides: the second about a second (12 frames) later.
      await movie.mouse.click(360, 110);
      await movie.waitFrames(1);
      await probe(check, movie, [[480, 110, WHITE, "TimerA hidden at once"], [600, 110, BLUE, "TimerB still there"]]);
      await movie.waitFrames(7);
      await probe(check, movie, [[600, 110, BLUE, "TimerB still there after 8 frames"]]);
      await movie.waitFrames(10);
      await probe(check, movie, [[600, 110, WHITE, "TimerB hidden after 18 frames"]]);

      // Six animations of 10 steps, one after the other.
      await movie.mouse.click(80, 230);
      await movie.waitFrames(75);
      await probe(check, movie, [
        [654, 230, GREEN, "Slider: x at 60 % (centre 654)"], [200, 230, WHITE, "Slider left its place"],
        [80, 606, ORANGE, "Riser: y at 75 % (centre 606)"], [80, 330, WHITE, "Riser left its place"],
        [110, 330, PURPLE, "Grower: 204 wide, left part"], [290, 330, PURPLE, "Grower: right part"],
        [440, 330, [204, 234, 234], "Fader: teal at 20 % opacity", 12],
        [560, 330, [255, 0, 255], "Painter: red fill channel at 255"],
        [680, 290, BROWN, "Spinner: turned 45 degrees, a corner above its box"], [644, 302, WHITE, "Spinner: its old corner empty"],
      ]);

      // Dragging Leader: Follower keeps 120 pixels to its right.
      await movie.mouse.drag([440, 470], [440, 600], { steps: 10 });
      await movie.waitFrames(2);
      await probe(check, movie, [[440, 600, [200, 30, 30], "Leader dragged down"], [560, 600, PINK, "Follower beside Leader"], [560, 470, WHITE, "Follower left its place"]]);

      // go next, go prev, go slide.
      await movie.mouse.click(80, 710);
      await movie.waitFrames(3);
      await probe(check, movie, [[500, 375, NAVY, "go next: slide Second"], [200, 110, WHITE, "Intro's Lamp gone"]]);
      await movie.mouse.click(80, 710);
      await movie.waitFrames(3);
      await probe(check, movie, [[200, 110, YELLOW, "go prev: Intro again"], [500, 375, WHITE, "Second gone"]]);
      await movie.mouse.click(200, 710);
      await movie.waitFrames(3);
      await probe(check, movie, [[500, 375, MAROON, "go slide Third"]]);
      await movie.mouse.click(80, 710);
      await movie.waitFrames(10);
      await probe(check, movie, [[200, 110, YELLOW, "go slide Intro"], [500, 375, WHITE, "Third gone"], [500, 20, GREY, "Intro stays"]]);
      await noPlayErrors(check, movie);
    } finally {
      await movie.close();
    }
  },

  // A script with every kind of mistake: one log line each, the rest works.
  async mistakes(check) {
    const dir = copyExample("actions", join(work, "mistakes"));
    const swf = join(dir, "mistakes.swf");
    const run = convert(opt.vaz2swf, join(dir, "mistakes.vaz"), "mistakes");
    if (!check.converted(run, swf)) return;
    const logged = run.log.split("\r\n").filter((l) => l.startsWith("FlashScript"));
    const b = "FlashScript von MistakesBroken, Zeile ";
    // Elements are made last first: NotANumber before Broken.
    check.eq(logged, [
      "FlashScript von MistakesNotANumber, Zeile 2 (animate Mistakes Lamp x current far 10): Endwert far ist keine Zahl, Skript beendet",
      b + "1 (hide $thisSlide Lamp): keine Aktionsliste (\"script\" fehlt), Zeile ignoriert",
      b + "2 (end): keine offene Aktion, Zeile ignoriert",
      b + "4 (fly $thisSlide Lamp): unbekannter Befehl, Zeile ignoriert",
      b + "5 (go sideways): unbekanntes Ziel sideways, die offene Aktion bleibt",
      b + "6 (go slide Nowhere): Folie Nowhere nicht gefunden, die Aktion bleibt ohne Wirkung",
      b + "10 (script MCLICKED): unbekanntes Ereignis MCLICKED, die Liste startet nie",
      b + "11 (hide $thisSlide): zu wenige Angaben, Skript beendet",
    ], "one log line per mistake");
    const movie = await openMovie(swf, { startFrames: 3 });
    try {
      const YELLOW = [230, 200, 0];
      await probe(check, movie, [[360, 110, YELLOW, "Lamp at rest"]]);
      await movie.mouse.click(80, 110);
      await movie.waitFrames(2);
      await probe(check, movie, [[360, 110, WHITE, "Good hides the Lamp"]]);
      await movie.mouse.click(200, 110);
      await movie.waitFrames(3);
      await probe(check, movie, [[360, 110, YELLOW, "Broken's list still shows it, on the same slide"]]);
      await movie.mouse.click(480, 110);
      await movie.waitFrames(12);
      await probe(check, movie, [[360, 110, YELLOW, "NotANumber's ended script does nothing"]]);
      await noPlayErrors(check, movie);
    } finally {
      await movie.close();
    }
  },
};

// ---- the HTML page in Chromium -----------------------------------------------------------

const MIME = { ".html": "text/html; charset=latin1", ".js": "text/javascript", ".wasm": "application/wasm", ".swf": "application/x-shockwave-flash", ".map": "application/json" };

// Serves dir on loopback, with ruffle/ from the given folder, from dir itself
// ("beside") or not at all (null); opens the page with every name but the
// loopback address unresolvable, and blocks and records every request that
// would leave the machine.
async function playPage(dir, name, { ruffle }) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    let base = dir;
    let rel = path.slice(1);
    if (rel.startsWith("ruffle/") && ruffle !== "beside") {
      if (!ruffle) { res.writeHead(404); res.end(); return; }
      base = ruffle;
      rel = rel.slice("ruffle/".length);
    }
    const file = join(base, normalize(rel));
    if (!file.startsWith(base + sep) || !existsSync(file) || !statSync(file).isFile()) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { "content-type": MIME[extname(file)] || "application/octet-stream", "cache-control": "no-store" });
    res.end(readFileSync(file));
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  const port = server.address().port;
  const { chromium } = createRequire(join(playDir, "package.json"))("playwright-core");
  const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"] });
  const result = { playing: false, pixels: [], outside: [], errors: [], problem: "" };
  try {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, deviceScaleFactor: 1 });
    await context.route("**/*", (route) => {
      const url = route.request().url();
      if (url.startsWith(`http://127.0.0.1:${port}/`)) return route.continue();
      result.outside.push(url);
      return route.abort();
    });
    const page = await context.newPage();
    page.on("pageerror", (e) => result.errors.push(String(e.message || e)));
    await page.goto(`http://127.0.0.1:${port}/${encodeURIComponent(name)}`);
    const deadline = Date.now() + 30000;
    while (Date.now() < deadline) {
      const state = await page.evaluate(() => {
        const p = document.getElementById("player");
        const api = p && (p.ruffle ? p.ruffle() : p);
        const problem = document.getElementById("problem");
        return { playing: !!(api && api.readyState === 2 && api.isPlaying), problem: problem ? problem.textContent : "" };
      });
      result.problem = state.problem;
      if (state.playing || state.problem) { result.playing = state.playing; break; }
      await new Promise((ok) => setTimeout(ok, 100));
    }
    if (result.playing) {
      // Hide the player's own dialogs and wait until the movie has drawn.
      await page.evaluate(() => {
        const root = document.getElementById("player").shadowRoot;
        if (root) { const s = document.createElement("style"); s.textContent = ".modal, #hardware-acceleration-modal { display: none !important; }"; root.appendChild(s); }
      });
      for (let i = 0; i < 50; i++) {
        result.pixels = [];
        for (const [x, y] of [[90, 90], [20, 20]]) {
          const png = await page.screenshot({ clip: { x, y, width: 1, height: 1 } });
          result.pixels.push(await page.evaluate(async (b64) => {
            const img = new Image();
            img.src = `data:image/png;base64,${b64}`;
            await img.decode();
            const c = document.createElement("canvas");
            c.width = c.height = 1;
            const g = c.getContext("2d");
            g.drawImage(img, 0, 0);
            return Array.from(g.getImageData(0, 0, 1, 1).data.slice(0, 3));
          }, png.toString("base64")));
        }
        if (result.pixels[0][2] > 150 && result.pixels[0][0] < 100) break;
        await new Promise((ok) => setTimeout(ok, 200));
      }
    }
  } finally {
    await browser.close().catch(() => {});
    server.close();
  }
  return result;
}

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
