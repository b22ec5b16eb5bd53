// The engine play scenarios: { name, build(ctx) -> movie path, run(h, t, ctx) }.
// Scripts call the engine as the converter's generated frame code does.
import { readFileSync } from "node:fs";
import { join } from "node:path";


const drag = {
  name: "drag",
  build: (ctx) => ctx.build("drag", `
makeElement("S1A", 100, 60, 40, 40, [255, 0, 0], [0, 0, 0]);
makeElement("S1V", 300, 60, 40, 40, [0, 0, 255], [0, 0, 0]);
makeElement("S1D", 100, 250, 40, 40, [0, 160, 0], [0, 0, 0]);
makeElement("S1F", 400, 250, 40, 40, [200, 200, 0], [0, 0, 0]);
makeElement("S1N", 250, 330, 40, 40, [120, 120, 120], [0, 0, 0]);
S1A.setMovable(true);
S1V.setMovable(true);
S1D.setMovable(true);
S1F.setMovable(true);
S1A.addBehaviour(new Restriction(0));
S1V.addBehaviour(new Restriction(90));
S1D.addBehaviour(new Restriction(45));
trace("test " + (S1A instanceof Element) + " " + (S1A.geo instanceof SubElement));
`),
  async run(h, t) {
    t.order(await h.fresh(), ["movable S1A true", "test true true"], "set-up");
    const cases = [
      // element, from, to, expected centre
      ["S1A", [100, 60], [180, 120], [180, 60]],    // horizontal line
      ["S1V", [300, 60], [340, 140], [300, 140]],   // vertical line
      ["S1D", [100, 250], [160, 250], [130, 280]],  // 45 degrees, clockwise on screen
      ["S1F", [400, 250], [450, 200], [450, 200]],  // free
    ];
    for (const [name, from, to, want] of cases) {
      await h.movie.mouse.drag(from, to);
      const lines = await h.fresh();
      t.eq(h.lastMove(lines, name), want, `${name} dragged ${from} -> ${to}`);
      t.ok(lines.includes(`drag ${name}`) && lines.includes(`drop ${name}`), `${name}: drag and drop traced`);
    }
    await h.movie.mouse.drag([250, 330], [300, 300]);
    t.eq(h.lastMove(await h.fresh(), "S1N"), null, "an element that is not movable stays");
    t.colour(await h.movie.pixel(180, 60), [255, 0, 0], "S1A drawn at its new place", 8);
    t.colour(await h.movie.pixel(100, 60), [255, 255, 255], "S1A gone from its old place", 8);
    t.colour(await h.movie.pixel(130, 280), [0, 160, 0], "S1D on its line", 8);
  },
};


// Sync as the generated code makes it, per associated element E:
//   if (B == undefined) B = new Sync(rotation, acceleration, both, delay);
//   B.addElem(E); B.setMasterElem(M); E.addBehaviour(B);
function syncCode(b, e, m, args) {
  return `if (${b} == undefined) ${b} = new Sync(${args});
${b}.addElem(${e});
${b}.setMasterElem(${m});
${e}.addBehaviour(${b});
`;
}

const sync = {
  name: "sync",
  build: (ctx) => ctx.build("sync", `
makeElement("S1M", 80, 80, 40, 40, [255, 0, 0], [0, 0, 0]);
makeElement("S1N", 250, 80, 40, 40, [0, 0, 255], [0, 0, 0]);
makeElement("S1P", 80, 250, 40, 40, [255, 0, 0], [0, 0, 0]);
makeElement("S1Q", 250, 250, 40, 40, [0, 0, 255], [0, 0, 0]);
S1M.setMovable(true);
S1N.setMovable(true);
S1P.setMovable(true);
S1Q.setMovable(true);
${syncCode("bev_0", "S1M", "S1M", "90, 2, false, 0")}
${syncCode("bev_0", "S1N", "S1M", "90, 2, false, 0")}
${syncCode("bev_1", "S1P", "S1P", "0, 0, true, 5")}
${syncCode("bev_1", "S1Q", "S1P", "0, 0, true, 5")}
makeElement("S1R", 400, 60, 30, 30, [255, 0, 0], [0, 0, 0]);
makeElement("S1S", 480, 160, 30, 30, [0, 0, 255], [0, 0, 0]);
S1S.setMovable(true);
${syncCode("bev_2", "S1R", "S1R", "90, 2, true, 0")}
${syncCode("bev_2", "S1S", "S1R", "90, 2, true, 0")}
trace("test ready");
`),
  async run(h, t) {
    await h.fresh();
    // Master moved by (40, 0): the member moves by (40, 0) turned 90 degrees
    // clockwise and doubled, (0, 80); the master does not follow itself.
    await h.movie.mouse.drag([80, 80], [120, 80]);
    let lines = await h.fresh();
    t.eq(h.lastMove(lines, "S1M"), [120, 80], "master dragged");
    t.eq(h.lastMove(lines, "S1N"), [250, 160], "member: rotation 90, acceleration 2");
    t.eq(lines.filter((l) => l.startsWith("move S1N")).length, 5, "member follows each step once");
    // Without "both", a member moved alone does not move the master.
    await h.movie.mouse.drag([250, 160], [250, 200]);
    lines = await h.fresh();
    t.eq(h.lastMove(lines, "S1N"), [250, 200], "member dragged alone");
    t.eq(h.lastMove(lines, "S1M"), null, "master stays when a member moves (both off)");
    // Delay 5 frames; acceleration 0 counts as 1.
    await h.movie.mouse.drag([80, 250], [130, 250]);
    lines = await h.fresh();
    t.eq(h.lastMove(lines, "S1P"), [130, 250], "delayed sync: master dragged");
    const early = h.lastMove(lines, "S1Q");
    t.ok(early === null || early[0] < 300, `delayed member has not arrived right after the drag (${early})`);
    await h.movie.waitFrames(8);
    lines = await h.fresh();
    t.eq(h.lastMove(lines, "S1Q"), [300, 250], "delayed member arrives 5 frames later");
    // With "both", moving the member moves the master the same way (later).
    await h.movie.mouse.drag([300, 250], [300, 290]);
    await h.movie.waitFrames(8);
    lines = await h.fresh();
    t.eq(h.lastMove(lines, "S1Q"), [300, 290], "member dragged (both)");
    t.eq(h.lastMove(lines, "S1P"), [130, 290], "master follows its member with both");
    // With both, turned and scaled: a member's move reaches the master
    // through the inverse (halved, turned back 90 degrees), so the pair keeps
    // the relation the master's moves give it.
    await h.movie.mouse.drag([480, 160], [480, 200]);
    lines = await h.fresh();
    t.eq(h.lastMove(lines, "S1S"), [480, 200], "member dragged (both, rotation 90, acceleration 2)");
    t.eq(h.lastMove(lines, "S1R"), [420, 60], "master moves by the inverse of the member's move");
  },
};

// Group: B = new Group(M) once; per element: B.addSlave(E); E.addBehaviour(B).
const group = {
  name: "group",
  build: (ctx) => ctx.build("group", `
makeElement("S1G", 100, 100, 40, 40, [255, 0, 0], [0, 0, 0]);
makeElement("S1H", 200, 100, 40, 40, [0, 0, 255], [0, 0, 0]);
makeElement("S1I", 100, 200, 40, 40, [0, 0, 255], [0, 0, 0]);
makeElement("S1W", 360, 130, 40, 40, [60, 60, 60], [0, 0, 0]);
S1G.setMovable(true);
S1H.setMovable(true);
S1I.setMovable(true);
var names = ["S1G", "S1H", "S1I"];
for (var i = 0; i < names.length; i++) {
  if (bev_0 == undefined) bev_0 = new Group(S1G);
  bev_0.addSlave(_root[names[i]]);
  _root[names[i]].addBehaviour(bev_0);
}
bev_1 = new Wall(S1W);
S1W.addBehaviour(bev_1);
trace("test ready");
`),
  async run(h, t) {
    await h.fresh();
    await h.movie.mouse.drag([100, 100], [150, 130]);
    let lines = await h.fresh();
    t.eq(h.lastMove(lines, "S1G"), [150, 130], "master dragged");
    t.eq(h.lastMove(lines, "S1H"), [250, 130], "slave H moves rigidly");
    t.eq(h.lastMove(lines, "S1I"), [150, 230], "slave I moves rigidly");
    t.eq(lines.filter((l) => l.startsWith("move S1G")).length, 5, "the master, listed as its own slave, moves once per step");
    await h.movie.mouse.drag([150, 230], [150, 280]);
    lines = await h.fresh();
    t.eq(h.lastMove(lines, "S1I"), [150, 280], "slave dragged alone");
    t.eq(h.lastMove(lines, "S1G"), null, "master stays when a slave is dragged");
    t.eq(h.lastMove(lines, "S1H"), null, "other slave stays");
    // The wall stops slave H, and with it the whole group.
    await h.movie.mouse.drag([150, 130], [250, 130]);
    const p = await h.probe();
    t.near(p.S1H.xMax, p.S1W.xMin, 1, "slave H stops at the wall");
    t.near(p.S1H.x - p.S1G.x, 100, 0.1, "the group stays rigid at the wall");
    t.near(p.S1I.x - p.S1G.x, 0, 0.1, "slave I keeps its place in the group");
  },
};

// Push: B = new Push(M) once; per element: if (E != M) B.addSlave(E); E.addBehaviour(B).
// Wall: B = new Wall(E); E.addBehaviour(B).
const push = {
  name: "push",
  build: (ctx) => ctx.build("push", `
makeElement("S1P", 100, 200, 40, 40, [255, 0, 0], [0, 0, 0]);
makeElement("S1Q", 170, 200, 40, 40, [0, 0, 255], [0, 0, 0]);
makeElement("S1W", 300, 200, 40, 40, [60, 60, 60], [0, 0, 0]);
makeElement("S1F", 300, 330, 40, 40, [0, 160, 0], [0, 0, 0]);
makeElement("S1R", 100, 80, 40, 40, [255, 0, 0], [0, 0, 0]);
makeElement("S1S", 170, 80, 40, 40, [0, 0, 255], [0, 0, 0]);
S1P.setMovable(true);
S1F.setMovable(true);
S1R.setMovable(true);
var names = ["S1P", "S1Q"];
for (var i = 0; i < names.length; i++) {
  if (bev_0 == undefined) bev_0 = new Push(S1P);
  if (_root[names[i]] != S1P) bev_0.addSlave(_root[names[i]]);
  _root[names[i]].addBehaviour(bev_0);
}
bev_1 = new Wall(S1W);
S1W.addBehaviour(bev_1);
bev_2 = new Push(S1R);
bev_2.addSlave(S1S);
S1S.addBehaviour(bev_2);
S1R.addBehaviour(bev_2);
trace("test ready");
`),
  async run(h, t) {
    await h.fresh();
    // P pushes Q along until Q meets the wall; then P stops too.
    await h.movie.mouse.drag([100, 200], [300, 200], { steps: 10 });
    let lines = await h.fresh();
    t.ok(h.lastMove(lines, "S1Q") !== null, "the slave is pushed");
    let p = await h.probe();
    t.near(p.S1Q.xMin, p.S1P.xMax, 1, "pushed slave touches the master");
    t.near(p.S1Q.xMax, p.S1W.xMin, 1, "pushed slave stops at the wall");
    t.ok(p.S1P.x < 250, `the master stops when its slave cannot move (x ${p.S1P.x})`);
    t.near(p.S1P.y, 200, 0.01, "master keeps its row");
    // An element dragged into a wall stops at contact.
    await h.movie.mouse.drag([300, 330], [300, 150]);
    p = await h.probe();
    t.near(p.S1F.yMin, p.S1W.yMax, 1, "dragged element stops at the wall");
    t.near(p.S1F.x, 300, 0.01, "and stays in its column");
    // A second push without walls: the slave ends exactly ahead of the master.
    await h.movie.mouse.drag([100, 80], [260, 80], { steps: 8 });
    p = await h.probe();
    t.near(p.S1R.x, 260, 0.01, "free push: master reaches the pointer");
    t.near(p.S1S.xMin, p.S1R.xMax, 1, "free push: slave just ahead of the master");
    // Moving the slave itself pushes nothing.
    t.colour(await h.movie.pixel(Math.round(p.S1S.x), 80), [0, 0, 255], "pushed slave drawn at its new place", 8);
  },
};


// Switches: a grid of four kinds (rows) by three effects (columns), three
// members each (red fill). The frame code per member E with order o:
//   if (B == undefined) { B = new Kind(...); var effect; var useOpacity = ..;
//     var useColor = ..; if (useOpacity) effect = new MakeOpaque(64);
//     else if (useColor) effect = new ChangeColor(0, 0, 255);
//     else effect = new SwapImage("path"); B.addSwitchEffect(effect);
//     B.setMaster(M) (on/off only) }
//   B.addElem(E) (on/off) or B.addElem(E, o)
const KINDS = ["O", "R", "C", "Q"];   // on/off, radio, cyclic, sequence
const EFFECTS = ["a", "c", "s"];      // opaque, colour, swap image
const at = (k, f, m) => [40 + f * 180 + m * 45, 50 + k * 95];
const switchName = (k, f, m) => `S1${KINDS[k]}${EFFECTS[f]}${m}`;

function switchCode() {
  let code = "";
  for (let k = 0; k < 4; k++) {
    for (let f = 0; f < 3; f++) {
      const b = `bev_${k * 3 + f}`;
      // The on/off switch with the colour effect has a master element; the
      // others get an empty master name (undefined). The on/off switch with
      // the swap effect is inverse.
      const master = k === 0 && f === 1 ? "S1Ocm" : "S1OnNoSuchElement";
      const inverse = k === 0 && f === 2 ? "true" : "false";
      const create = [
        `${b} = new OnOffSwitch("click", ${inverse});`,
        `${b} = new RadioSwitch("click", ${inverse});`,
        `${b} = new CyclicSwitch(${inverse}, false);`,
        `${b} = new SequenceSwitch(${inverse}, false);`,
      ][k];
      for (let m = 0; m < 3; m++) {
        const [x, y] = at(k, f, m);
        const e = switchName(k, f, m);
        code += `makeElement("${e}", ${x}, ${y}, 30, 30, [255, 0, 0], [0, 0, 0]);
if (${b} == undefined) {
  ${create}
  var effect;
  var useOpacity = ${f === 0};
  var useColor = ${f === 1};
  if (useOpacity) effect = new MakeOpaque(64); else if (useColor) effect = new ChangeColor(0, 0, 255); else effect = new SwapImage("path");
  ${b}.addSwitchEffect(effect);
  ${k === 0 ? `${b}.setMaster(${master});` : ""}
}
${k === 0 ? `${b}.addElem(${e});` : `${b}.addElem(${e}, ${m + 1});`}
`;
      }
      // The master is associated with its switch too, so it is a member.
      if (k === 0 && f === 1) code = `makeElement("S1Ocm", 520, 50, 30, 30, [80, 80, 80], [0, 0, 0]);\n` + code + `${b}.addElem(S1Ocm);\n`;
    }
  }
  return code + `trace("test ready");\n`;
}

const switches = {
  name: "switches",
  build: (ctx) => ctx.build("switches", switchCode()),
  async run(h, t) {
    let lines = await h.fresh();
    t.order(lines, ["switch S1Oa0 off", "switch S1Os0 on", "switch S1Ca0 on", "switch S1Ca1 off", "test ready"],
      "initial states (inverse starts on; cyclic starts with its first member)");
    const click = async (k, f, m) => h.movie.mouse.click(...at(k, f, m));
    // On/off: toggles the clicked member.
    await click(0, 0, 1);
    await click(0, 1, 0);
    await click(0, 2, 2);
    lines = await h.fresh();
    t.eq(lines.filter((l) => l.startsWith("switch")), ["switch S1Oa1 on", "switch S1Oc0 on", "switch S1Os2 off"], "on/off clicks");
    t.colour(await h.movie.pixel(...at(0, 0, 1)), [255, 191, 191], "on/off + opaque: on is opacity 64 of 255", 10);
    t.colour(await h.movie.pixel(...at(0, 0, 0)), [255, 0, 0], "on/off + opaque: off keeps the element's look", 10);
    t.colour(await h.movie.pixel(...at(0, 1, 0)), [0, 0, 255], "on/off + colour: on is the new fill", 10);
    t.colour(await h.movie.pixel(...at(0, 2, 1)), [255, 128, 128], "on/off + swap (inverse): starts on (lightened)", 12);
    t.colour(await h.movie.pixel(...at(0, 2, 2)), [255, 0, 0], "on/off + swap: off is the plain look", 10);
    await click(0, 1, 0);
    t.eq((await h.fresh()).filter((l) => l.startsWith("switch")), ["switch S1Oc0 off"], "on/off: second click turns off");
    t.colour(await h.movie.pixel(...at(0, 1, 0)), [255, 0, 0], "on/off + colour: off restores the fill", 10);
    // A click on the master toggles every member, the master among them.
    await h.movie.mouse.click(520, 50);
    t.eq((await h.fresh()).filter((l) => l.startsWith("switch")),
      ["switch S1Oc0 on", "switch S1Oc1 on", "switch S1Oc2 on", "switch S1Ocm on"], "master toggles all");
    t.colour(await h.movie.pixel(520, 50), [0, 0, 255], "the master shows the on state", 10);
    await h.movie.mouse.click(520, 50);
    t.eq((await h.fresh()).filter((l) => l.startsWith("switch")),
      ["switch S1Oc0 off", "switch S1Oc1 off", "switch S1Oc2 off", "switch S1Ocm off"], "master toggles all back");
    // Radio: the clicked member on, the others off.
    for (let f = 0; f < 3; f++) {
      await click(1, f, 1);
      await click(1, f, 2);
    }
    lines = (await h.fresh()).filter((l) => l.startsWith("switch"));
    for (let f = 0; f < 3; f++) {
      const n = (m) => switchName(1, f, m);
      t.order(lines, [`switch ${n(1)} on`, `switch ${n(1)} off`, `switch ${n(2)} on`], `radio ${EFFECTS[f]}`);
    }
    t.colour(await h.movie.pixel(...at(1, 1, 2)), [0, 0, 255], "radio + colour: selected member", 10);
    t.colour(await h.movie.pixel(...at(1, 1, 1)), [255, 0, 0], "radio + colour: previous member restored", 10);
    t.colour(await h.movie.pixel(...at(1, 0, 2)), [255, 191, 191], "radio + opaque: selected member", 10);
    t.colour(await h.movie.pixel(...at(1, 2, 2)), [255, 128, 128], "radio + swap: selected member", 12);
    // Cyclic: any click moves "on" to the next member, wrapping around.
    for (let f = 0; f < 3; f++) {
      await click(2, f, 2);
      await click(2, f, 2);
      await click(2, f, 0);
    }
    lines = (await h.fresh()).filter((l) => l.startsWith("switch"));
    for (let f = 0; f < 3; f++) {
      const n = (m) => switchName(2, f, m);
      t.order(lines, [`switch ${n(0)} off`, `switch ${n(1)} on`, `switch ${n(1)} off`, `switch ${n(2)} on`,
        `switch ${n(2)} off`, `switch ${n(0)} on`], `cyclic ${EFFECTS[f]}`);
    }
    t.colour(await h.movie.pixel(...at(2, 1, 0)), [0, 0, 255], "cyclic + colour: on member after wrapping", 10);
    // Sequence: right order turns members on; a wrong click starts over.
    for (let f = 0; f < 3; f++) {
      await click(3, f, 0);
      await click(3, f, 2);
      await click(3, f, 0);
      await click(3, f, 1);
      await click(3, f, 2);
    }
    lines = (await h.fresh()).filter((l) => l.startsWith("switch") || l.startsWith("sequence"));
    for (let f = 0; f < 3; f++) {
      const n = (m) => switchName(3, f, m);
      t.order(lines, [`switch ${n(0)} on`, `switch ${n(0)} off`, "sequence reset", `switch ${n(0)} on`,
        `switch ${n(1)} on`, `switch ${n(2)} on`, "sequence done"], `sequence ${EFFECTS[f]}`);
    }
    t.colour(await h.movie.pixel(...at(3, 1, 2)), [0, 0, 255], "sequence + colour: completed", 10);
    await h.movie.screenshot(`${h.movie.where}.png`);
  },
};


// Action lists as the flash script "script mClicked / hide S1 A / delay 1 /
// show S1 A / animate ... / animateRelated ... / end" is written out: the
// pause splits the list in three, linked one to the next.
const actions = {
  name: "actions",
  build: (ctx) => ctx.build("actions", `
makeElement("S1Btn", 40, 360, 40, 30, [90, 90, 90], [0, 0, 0]);
makeElement("S1A", 100, 100, 40, 40, [255, 0, 0], [0, 0, 0]);
makeElement("S1B", 100, 250, 40, 40, [0, 160, 0], [0, 0, 0]);
makeElement("S1C", 450, 100, 40, 40, [0, 0, 255], [0, 0, 0]);
makeElement("S1H", 450, 300, 40, 40, [200, 200, 0], [0, 0, 0]);
makeElement("S1H2", 500, 360, 20, 20, [200, 0, 200], [0, 0, 0]);
// A button inside the element keeps working next to the element's list.
var inner = S1Btn.createEmptyMovieClip("button", 5);
drawBox(inner, 30, 20, 0x333333, true);
inner.onRelease = function() { trace("test inner button"); };
var slide_name = "S1";
var bev_0 = new LinkedActionList(S1Btn, slide_name, EVENT_MCLICKED);
bev_0.addAction(new HideAction(S1A));
var slide_name = "";
var bev_2 = new LinkedActionList(S1Btn, slide_name, EVENT_LINKED);
var slide_name = "";
var bev_3 = new LinkedActionList(S1Btn, slide_name, EVENT_LINKED);
bev_0.setLinkedAction(bev_2);
bev_2.addAction(new Pause(1));
bev_2.setLinkedAction(bev_3);
bev_3.addAction(new ShowAction(S1A));
bev_3.addAction(new Animate(S1A, PROPERTY_X, -1, 300, 10));
bev_3.addAction(new Animate(S1A, PROPERTY_ALPHA, 100, 50, 5));
bev_3.addAction(new Animate(S1A, PROPERTY_BACKGROUND_RED, 255, 0, 5));
bev_3.addAction(new Animate(S1A, PROPERTY_BACKGROUND_BLUE, 0, 255, 5));
bev_3.addAction(new AnimateRelated(S1B, S1A, PROPERTY_X, 20, 4));
var slide_name = "S1";
var bev_5 = new LinkedActionList(S1C, slide_name, EVENT_ONENTER);
bev_5.addAction(new Animate(S1C, PROPERTY_WIDTH, 40, 80, 2));
bev_5.addAction(new Animate(S1C, PROPERTY_ROTATION, 0, 90, 3));
bev_5.addAction(new Animate(S1C, PROPERTY_Y, -1, 150, 2));
bev_5.addAction(new Animate(S1C, PROPERTY_RED, 0, 255, 3));
var slide_name = "S1";
var bev_6 = new LinkedActionList(S1H, slide_name, EVENT_MENTERED);
bev_6.addAction(new HideAction(S1H2));
var slide_name = "S1";
var bev_7 = new LinkedActionList(S1H, slide_name, EVENT_MPRESSED);
bev_7.addAction(new ShowAction(S1H2));
makeElement("S1E", 300, 350, 40, 40, [0, 200, 200], [0, 0, 0]);
S1E.setMovable(true);
var events = [EVENT_MMOVED, EVENT_MDRAGGED, EVENT_MRELEASED, EVENT_MEXITED];
for (var i = 0; i < events.length; i++) {
  var slide_name = "S1";
  _root["bev_e" + i] = new LinkedActionList(S1E, slide_name, events[i]);
  _root["bev_e" + i].addAction(new ShowAction(S1H2));
}
trace("test ready");
`),
  async run(h, t) {
    // The on-enter list runs by itself, one step per frame.
    await h.movie.waitFrames(12);
    let lines = await h.fresh();
    t.order(lines, ["test ready", "list S1C onenter start", "set S1C width 60", "set S1C width 80",
      "set S1C rotation 30", "set S1C rotation 60", "set S1C rotation 90", "set S1C y 125", "set S1C y 150",
      "color S1C.frame 85 0 0", "color S1C.frame 170 0 0", "color S1C.frame 255 0 0", "list S1C onenter end"], "on-enter list");
    t.ok(!lines.some((l) => l.startsWith("list S1Btn")), "the clicked list waits for its click");
    // Mouse entering and pressing.
    await h.movie.mouse.move(400, 300);
    await h.movie.waitFrames(1);
    t.eq((await h.fresh()).filter((l) => l.startsWith("list")), [], "no list before the pointer enters");
    await h.movie.mouse.move(450, 300);
    await h.movie.waitFrames(2);
    t.order(await h.fresh(), ["list S1H entered start", "hide S1H2"], "entered list");
    await h.movie.mouse.down();
    await h.movie.waitFrames(1);
    t.order(await h.fresh(), ["list S1H pressed start", "show S1H2"], "pressed list, before the release");
    await h.movie.mouse.up();
    await h.movie.waitFrames(1);
    // Moved over, dragged, released, exited.
    await h.movie.mouse.move(300, 350);
    await h.movie.waitFrames(2);
    t.order(await h.fresh(), ["list S1E moved start"], "moved list");
    await h.movie.mouse.drag([300, 350], [340, 350], { steps: 2 });
    t.order(await h.fresh(), ["list S1E dragged start", /^move S1E/, "list S1E released start"], "dragged and released lists");
    await h.movie.mouse.move(200, 380);
    await h.movie.waitFrames(2);
    t.order(await h.fresh(), ["list S1E exited start"], "exited list");
    // The clicked list: hide, then a pause of one second (24 frames).
    await h.movie.mouse.click(40, 360);
    await h.movie.waitFrames(12);
    lines = await h.fresh();
    t.order(lines, ["list S1Btn clicked start", "hide S1A", "list S1Btn clicked end", "list S1Btn linked start", "pause 1"],
      "first list, then the pause list");
    t.ok(lines.includes("test inner button"), "the button inside the element got the click too");
    t.ok(!lines.includes("show S1A"), "nothing shown during the pause");
    t.colour(await h.movie.pixel(100, 100), [255, 255, 255], "S1A hidden", 8);
    await h.movie.waitFrames(50);
    lines = await h.fresh();
    const xs = lines.filter((l) => l.startsWith("set S1A x")).map((l) => +l.split(" ")[3]);
    t.eq(xs, [120, 140, 160, 180, 200, 220, 240, 260, 280, 300], "x from its current value to 300 in 10 steps");
    t.order(lines, ["show S1A", "set S1A x 300", "set S1A alpha 90", "set S1A alpha 50", "color S1A.geo 204 0 0",
      "color S1A.geo 0 0 0", "color S1A.geo 0 0 51", "color S1A.geo 0 0 255", "set S1B x 155", "set S1B x 320", "list S1Btn linked end"],
      "animations run one after the other");
    const p = await h.probe();
    t.ok(p.S1A.visible, "S1A shown again");
    t.near(p.S1A.alpha, 50, 0.5, "S1A alpha");
    t.near(p.S1B.x, 320, 0.01, "S1B related x + 20");
    t.near(p.S1C.yMax - p.S1C.yMin, 80, 1.5, "S1C 80 wide, then turned 90 degrees");
    t.colour(await h.movie.pixel(300, 100), [128, 128, 255], "S1A: blue fill at 50 %", 10);
    t.colour(await h.movie.pixel(320, 250), [0, 160, 0], "S1B moved next to S1A", 8);
    // A second click runs the whole chain again.
    await h.movie.mouse.click(40, 360);
    t.order(await h.fresh(), ["list S1Btn clicked start", "hide S1A"], "list runs again");
  },
};


// Slides: a three-frame main timeline labelled S1, S2, S3. Each frame script
// removes the other slides' elements (as the timeline does) and makes its own.
// Slide 1 also hands names of a later slide (undefined there) to every kind
// of engine call.
const slide1 = `
stop();
keepSlide("S1");
makeElement("S1Next", 40, 40, 40, 30, [90, 90, 90], [0, 0, 0]);
makeElement("S1Go3", 40, 100, 40, 30, [90, 90, 90], [0, 0, 0]);
makeElement("S1Bad", 40, 160, 40, 30, [90, 90, 90], [0, 0, 0]);
makeElement("S1M", 200, 200, 40, 40, [255, 0, 0], [0, 0, 0]);
S1M.setMovable(true);
if (_root.keyNav == undefined) {
  _root.keyNav = new Object();
  _root.keyNav.onKeyDown = function() {
    if (Key.getCode() == 13) ActionEngine.getInstance().showNextSlide();
    if (Key.getCode() == 8) ActionEngine.getInstance().showPrevSlide();
  };
  Key.addListener(_root.keyNav);
}
var slide_name = "S1";
var bev_0 = new LinkedActionList(S1Next, slide_name, EVENT_MCLICKED);
bev_0.addAction(new NextSlideAction());
var bev_1 = new LinkedActionList(S1Go3, slide_name, EVENT_MCLICKED);
bev_1.addAction(new GotoSlideAction("S3"));
var bev_2 = new LinkedActionList(S1Bad, slide_name, EVENT_MCLICKED);
bev_2.addAction(new HideAction(S2Box));
bev_2.addAction(new ShowAction(S2Box));
bev_2.addAction(new Animate(S2Box, PROPERTY_X, -1, 100, 3));
bev_2.addAction(new AnimateRelated(S1M, S2Box, PROPERTY_X, 0, 2));
bev_2.addAction(new AnimateRelated(S2Box, S1M, PROPERTY_X, 0, 2));
bev_2.addAction(new GotoSlideAction("Nowhere"));
bev_2.addAction(new GotoSlideAction(""));
bev_2.addAction(new NextSlideAction());
if (bev_3 == undefined) bev_3 = new Sync(0, 1, true, 0);
bev_3.addElem(S1M);
bev_3.setMasterElem(S2Box);
S1M.addBehaviour(bev_3);
if (bev_4 == undefined) bev_4 = new Group(S2Box);
bev_4.addSlave(S1M);
S1M.addBehaviour(bev_4);
if (bev_5 == undefined) bev_5 = new Push(S2Box);
bev_5.addSlave(S1M);
S1M.addBehaviour(bev_5);
bev_6 = new Wall(S2Box);
S2Box.addBehaviour(bev_6);
if (bev_7 == undefined) {
  bev_7 = new OnOffSwitch("click", false);
  bev_7.addSwitchEffect(new ChangeColor(0, 0, 255));
  bev_7.setMaster(S2Box);
}
bev_7.addElem(S2Box);
if (bev_8 == undefined) bev_8 = new RadioSwitch("click", false);
bev_8.addElem(S2Box, 1);
var bev_9 = new LinkedActionList(S2Box, slide_name, EVENT_MCLICKED);
bev_9.addAction(new HideAction(S1M));
var bev_10 = new LinkedActionList(S2Box, slide_name, EVENT_ONENTER);
bev_10.setLinkedAction(S2Box);
S2Box.setMovable(true);
S2Box.addBehaviour(new Restriction(0));
S1M.addBehaviour(S2Box);
if (bev_11 == undefined) bev_11 = new ArrangeTask("horizontal", 2);
bev_11.addElem(S2Box, undefined);
S2Box.geo.setRed(10);
mixIt("x", new Array(S2Box, undefined));
showOrHide(undefined, undefined, undefined, undefined);
showOrHide(new Array(S2Box), new Array(), new Array(), new Array());
trace("test slide 1");
`;

const slide2 = `
keepSlide("S2");
makeElement("S2Box", 300, 200, 40, 40, [0, 0, 255], [0, 0, 0]);
makeElement("S2Prev", 40, 40, 40, 30, [90, 90, 90], [0, 0, 0]);
S2Box.setMovable(true);
if (bev_3 == undefined) bev_3 = new Sync(0, 1, true, 0);
bev_3.addElem(S2Box);
bev_3.setMasterElem(S1M);
S2Box.addBehaviour(bev_3);
var slide_name = "S2";
var bev_20 = new LinkedActionList(S2Prev, slide_name, EVENT_MCLICKED);
bev_20.addAction(new PrevSlideAction());
trace("test slide 2");
`;

const slide3 = `
keepSlide("S3");
makeElement("S3Prev", 40, 40, 40, 30, [90, 90, 90], [0, 0, 0]);
var slide_name = "S3";
var bev_30 = new LinkedActionList(S3Prev, slide_name, EVENT_MCLICKED);
bev_30.addAction(new PrevSlideAction());
trace("test slide 3");
`;

const slides = {
  name: "slides",
  build: (ctx) => ctx.build("slides", "", {
    frames: [{ label: "S1", script: slide1 }, { label: "S2", script: slide2 }, { label: "S3", script: slide3 }],
  }),
  async run(h, t) {
    await h.movie.waitFrames(3);
    t.order(await h.fresh(), ["test slide 1"], "slide 1 made");
    const slideLines = (lines) => lines.filter((l) => /^slide /.test(l));
    // Keyboard: Enter next, Backspace previous, clamped at both ends.
    for (const [key, want] of [["Enter", "slide 2"], ["Enter", "slide 3"], ["Enter", "slide 3"],
      ["Backspace", "slide 2"], ["Backspace", "slide 1"], ["Backspace", "slide 1"]]) {
      await h.movie.keyboard.press(key);
      await h.movie.waitFrames(1);
      t.eq(slideLines(await h.fresh()), [want], `key ${key}`);
    }
    // Actions: goto by label, previous, next.
    await h.movie.mouse.click(40, 100);
    await h.movie.waitFrames(1);
    let lines = await h.fresh();
    t.order(lines, ["slide 3", "test slide 3"], "goto slide S3");
    t.colour(await h.movie.pixel(40, 100), [255, 255, 255], "slide 1's elements are gone on slide 3", 8);
    for (const want of ["slide 2", "slide 1", "slide 2"]) {
      await h.movie.mouse.click(40, 40);
      await h.movie.waitFrames(1);
      t.eq(slideLines(await h.fresh()), [want], `previous / next by action (${want})`);
    }
    await h.movie.keyboard.press("Backspace");
    await h.movie.waitFrames(1);
    t.order(await h.fresh(), ["slide 1", "test slide 1"], "back on slide 1");
    // Undefined names did not break the engine: the element still drags.
    await h.movie.mouse.drag([200, 200], [250, 200]);
    lines = await h.fresh();
    t.eq(h.lastMove(lines, "S1M"), [250, 200], "S1M drags with its master-less behaviours");
    t.eq(lines.filter((l) => /S2Box/.test(l)), [], "nothing happens to the element of a later slide");
    // The list full of later-slide names runs to its end and goes on to slide 2.
    await h.movie.mouse.click(40, 160);
    await h.movie.waitFrames(3);
    lines = await h.fresh();
    t.order(lines, ["list S1Bad clicked start", "slide 1", "slide 2", "test slide 2"], "list with undefined names");
    t.ok(!lines.some((l) => /^(hide|show|set) /.test(l)), "actions on undefined elements do nothing");
    // On slide 2 the master of S2Box's sync (S1M) has left: S2Box drags alone.
    await h.movie.mouse.drag([300, 200], [300, 260]);
    lines = await h.fresh();
    t.eq(h.lastMove(lines, "S2Box"), [300, 260], "S2Box drags");
    t.eq(h.lastMove(lines, "S1M"), null, "the removed master does not move");
    t.colour(await h.movie.pixel(300, 260), [0, 0, 255], "S2Box drawn on slide 2", 8);
    await h.movie.waitFrames(35);
  },
};

// Arrangement: three pieces, their true_/false_ marks, the arrangement clip
// (three frames: stop; move step; move step and loop control) and the check
// script, as the arrange element's generated scripts have them.
const moveStep = ["S1P1", "S1P2", "S1P3"].map((p) =>
  `_root.${p}._x = _root.${p}._x + _root.xdiv${p};\n_root.${p}._y = _root.${p}._y + _root.ydiv${p};\n`).join("");

const arrange = {
  name: "arrange",
  build: (ctx) => ctx.build("arrange", `
var pieces = ["S1P1", "S1P2", "S1P3"];
for (var i = 0; i < pieces.length; i++) {
  makeElement(pieces[i], 100 + 100 * i, 150, 40, 40, [128, 128, 128], [0, 0, 0]);
  if (bev_0 == undefined) var bev_0 = new ArrangeTask("horizontal", 3);
  bev_0.addElem(_root[pieces[i]], _root["1"]);
  var t = _root.createEmptyMovieClip("true_" + pieces[i], 500 + i);
  drawBox(t, 16, 16, 0x008000, true);
  t._visible = false;
  var f = _root.createEmptyMovieClip("false_" + pieces[i], 600 + i);
  drawBox(f, 16, 16, 0xFF0000, true);
  f._visible = false;
}
// The arrangement element with its load script. Here that script runs
// before the check element's and before the clip's own first frame (stop,
// loops = 0): the engine must not start the clip before that frame ran.
var arr = _root.attachMovie("ArrangeClip", "S1Arr", 700);
arr.hidePics = function() {
  _root.false_S1P1._visible = false;
  _root.true_S1P1._visible = false;
};
// The check element's load script.
_root["arrangementS1Arr"] = "x";
refArray = new Array(_root.S1P3, _root.S1P2, _root.S1P1);
trueArray = new Array(_root.true_S1P3, _root.true_S1P2, _root.true_S1P1);
falseArray = new Array(_root.false_S1P3, _root.false_S1P2, _root.false_S1P1);
if (_root["arrangementS1Arr"] == "x") refArray.sort(orderX); else refArray.sort(orderY);
mixIt(_root["arrangementS1Arr"], refArray);
// The check button's release script.
var check = _root.createEmptyMovieClip("S1Check", 800);
drawBox(check, 40, 30, 0x404040, true);
check._x = 500;
check._y = 350;
check.onRelease = function() {
  var checkArray = refArray.slice();
  if (_root["arrangementS1Arr"] == "x") checkArray.sort(orderX); else checkArray.sort(orderY);
  showOrHide(refArray, checkArray, trueArray, falseArray);
};
// Pieces sharing a place (R1 and R2 at x 450): the fixed random numbers
// below make the shuffle (1, 0, 2), which swaps just those two and so would
// move nothing. Math.random is unprotected to be replaced for that one call.
makeElement("S1R1", 450, 250, 30, 30, [128, 128, 128], [0, 0, 0]);
makeElement("S1R2", 450, 300, 30, 30, [128, 128, 128], [0, 0, 0]);
makeElement("S1R3", 520, 250, 30, 30, [128, 128, 128], [0, 0, 0]);
var remix = _root.createEmptyMovieClip("S1Remix", 801);
drawBox(remix, 30, 30, 0x404040, true);
remix._x = 40;
remix._y = 350;
remix.onRelease = function() {
  ASSetPropFlags(Math, "random", 0, 7);
  var random = Math.random;
  var seq = [0.99, 0];
  Math.random = function() { return seq.length > 0 ? seq.shift() : 0.5; };
  mixIt("x", new Array(_root.S1R1, _root.S1R2, _root.S1R3));
  Math.random = random;
};
trace("test ready");
`, {
    sprites: [{ name: "ArrangeClip", frames: [
      "stop();\nloops = 0;\n",
      `loops = loops + 1;\n${moveStep}`,
      `loops = loops + 1;\n${moveStep}if (loops < 20) { gotoAndPlay(2); } else { gotoAndStop(1); }\n`,
    ] }],
  }),
  async run(h, t) {
    await h.movie.waitFrames(30);
    let lines = await h.fresh();
    t.order(lines, ["movable S1P1 true", /^mix S1P1 /, /^mix S1P2 /, /^mix S1P3 /, "arrange S1Arr"], "mixed and started");
    let p = await h.probe();
    const homes = [100, 200, 300];
    const xs = ["S1P1", "S1P2", "S1P3"].map((n) => p[n].x);
    t.eq([...xs].sort((a, b) => a - b).map((v) => Math.round(v)), homes, "pieces swap places among themselves");
    t.ok(xs.some((x, i) => Math.round(x) !== homes[i]), `never left in the solved order (${xs})`);
    for (const n of ["S1P1", "S1P2", "S1P3"]) t.near(p[n].y, 150, 0.01, `${n} stays on its row`);
    // Check: marks show which pieces stand right.
    await h.movie.mouse.click(500, 350);
    lines = await h.fresh();
    for (const [i, n] of ["S1P1", "S1P2", "S1P3"].entries()) {
      const right = Math.round(xs[i]) === homes[i];
      t.ok(lines.includes(`mark ${right ? "true_" : "false_"}${n}`), `${n}: ${right ? "true" : "false"} mark`);
      t.colour(await h.movie.pixel(Math.round(xs[i]), 150), right ? [0, 128, 0] : [255, 0, 0], `${n}: mark drawn on the piece`, 10);
    }
    // Put the pieces back in order by dragging, via a parking row, and check.
    for (const [i, n] of ["S1P1", "S1P2", "S1P3"].entries()) await h.movie.mouse.drag([Math.round(xs[i]), 150], [homes[i], 300]);
    for (const hx of homes) await h.movie.mouse.drag([hx, 300], [hx, 150]);
    p = await h.probe();
    t.eq(["S1P1", "S1P2", "S1P3"].map((n) => [p[n].x, p[n].y]), [[100, 150], [200, 150], [300, 150]], "pieces dragged home");
    await h.movie.mouse.click(500, 350);
    lines = await h.fresh();
    t.order(lines, ["mark true_S1P1", "mark true_S1P2", "mark true_S1P3"], "all marks true");
    for (const hx of homes) t.colour(await h.movie.pixel(hx, 150), [0, 128, 0], `true mark at ${hx}`, 10);
    // Pieces on equal places: at least one piece still gets another place.
    await h.movie.mouse.click(40, 350);
    const mixed = (await h.fresh()).filter((l) => /^mix S1R/.test(l)).map((l) => +l.split(" ")[2]);
    t.eq(mixed.length, 3, "the three pieces mixed");
    t.ok(mixed.some((x, i) => x !== [450, 450, 520][i]), `a piece moves when two share a place (${mixed})`);
  },
};


// The packed engine movies as the build makes them: structure, the marker
// pictures, and a drag through the included engine. The debug movie traces,
// the release movie does not.
const packedScript = `
var ok = _root.attachMovie("Correct.bmp", "markOk", 50);
ok._x = 100;
ok._y = 100;
var bad = _root.attachMovie("Incorrect.bmp", "markBad", 51);
bad._x = 200;
bad._y = 100;
makeElement("S1A", 300, 250, 40, 40, [255, 0, 0], [0, 0, 0]);
S1A.setMovable(true);
S1A.addBehaviour(new Restriction(0));
trace("test " + typeof(ok) + " " + ok._width + " " + typeof(bad) + " " + bad._width + " " + typeof(mixIt) + " " + EVENT_MCLICKED);
`;

function checkStructure(t, ctx, file) {
  const bytes = readFileSync(join(ctx.engineDir, file));
  t.eq(bytes.toString("latin1", 0, 3), "CWS", `${file}: compressed`);
  const m = ctx.readMovie(bytes);
  t.eq(m.version, 7, `${file}: version`);
  const names = [];
  for (const tg of m.tags) {
    if (tg.code !== 56) continue;
    let at = 2;
    for (let i = 0; i < tg.body.readUInt16LE(0); i++) {
      at += 2;
      const end = tg.body.indexOf(0, at);
      names.push(tg.body.toString("latin1", at, end));
      at = end + 1;
    }
  }
  const classes = ctx.engine.map((f) => `__Packages.${f.split("/").pop().replace(/\.as$/, "")}`);
  t.eq(names, ["Incorrect.bmp", "Correct.bmp", ...classes], `${file}: export list and order`);
  const codes = m.tags.map((tg) => tg.code);
  t.eq(codes.slice(0, 2), [69, 9], `${file}: FileAttributes, SetBackgroundColor first`);
  t.eq(codes.filter((c) => c === 12).length, 1, `${file}: one frame script`);
  t.eq(codes.filter((c) => c === 59).length, classes.length, `${file}: one init script per class`);
  t.ok(codes.indexOf(12) < codes.indexOf(59), `${file}: the frame script before the class blocks`);
  t.ok(codes.includes(36), `${file}: lossless marker bitmaps`);
}

const packageDebug = {
  name: "package_debug",
  build: (ctx) => ctx.buildPacked("package_debug", "engine_debug.swf", packedScript),
  async run(h, t, ctx) {
    checkStructure(t, ctx, "engine_debug.swf");
    t.order(await h.fresh(), ["movable S1A true", "test movieclip 20 movieclip 20 function clicked"], "engine set up");
    await h.movie.mouse.drag([300, 250], [350, 290]);
    t.eq(h.lastMove(await h.fresh(), "S1A"), [350, 250], "drag through the packed engine");
    t.colour(await h.movie.pixel(100, 94), [30, 160, 50], "Correct.bmp: green", 12);
    t.colour(await h.movie.pixel(200, 94), [220, 30, 30], "Incorrect.bmp: red", 12);
    t.colour(await h.movie.pixel(100, 113), [255, 255, 255], "Correct.bmp: round", 12);
  },
};

const packageRelease = {
  name: "package_release",
  build: (ctx) => ctx.buildPacked("package_release", "engine.swf", packedScript),
  async run(h, t, ctx) {
    checkStructure(t, ctx, "engine.swf");
    await h.movie.mouse.drag([300, 250], [350, 290]);
    const lines = await h.fresh();
    t.eq(lines, ["test movieclip 20 movieclip 20 function clicked"], "the release engine traces nothing");
    t.colour(await h.movie.pixel(350, 250), [255, 0, 0], "but it moved the element along its line", 8);
  },
};


// Set-ups that refer to each other in circles must neither hang the player
// nor keep it busy: groups holding each other's master, pushers pushing each
// other, syncs (with delay) following each other, a list linked to itself.
const cycles = {
  name: "cycles",
  build: (ctx) => ctx.build("cycles", `
makeElement("S1A", 60, 60, 30, 30, [255, 0, 0], [0, 0, 0]);
makeElement("S1B", 140, 60, 30, 30, [0, 0, 255], [0, 0, 0]);
makeElement("S1C", 60, 160, 30, 30, [255, 0, 0], [0, 0, 0]);
makeElement("S1D", 110, 160, 30, 30, [0, 0, 255], [0, 0, 0]);
makeElement("S1E", 60, 260, 30, 30, [255, 0, 0], [0, 0, 0]);
makeElement("S1F", 140, 260, 30, 30, [0, 0, 255], [0, 0, 0]);
makeElement("S1L", 400, 350, 30, 30, [90, 90, 90], [0, 0, 0]);
S1A.setMovable(true);
S1C.setMovable(true);
S1E.setMovable(true);
bev_0 = new Group(S1A); bev_0.addSlave(S1B); S1B.addBehaviour(bev_0); S1A.addBehaviour(bev_0);
bev_1 = new Group(S1B); bev_1.addSlave(S1A); S1A.addBehaviour(bev_1); S1B.addBehaviour(bev_1);
bev_2 = new Push(S1C); bev_2.addSlave(S1D); S1D.addBehaviour(bev_2);
bev_3 = new Push(S1D); bev_3.addSlave(S1C); S1C.addBehaviour(bev_3);
bev_4 = new Sync(0, 1, true, 2); bev_4.addElem(S1F); bev_4.setMasterElem(S1E); S1F.addBehaviour(bev_4);
bev_5 = new Sync(0, 1, true, 2); bev_5.addElem(S1E); bev_5.setMasterElem(S1F); S1E.addBehaviour(bev_5);
var slide_name = "S1";
var bev_6 = new LinkedActionList(S1L, slide_name, EVENT_MCLICKED);
bev_6.addAction(new HideAction(S1L));
bev_6.addAction(new ShowAction(S1L));
bev_6.setLinkedAction(bev_6);
trace("test ready");
`),
  async run(h, t) {
    await h.fresh();
    await h.movie.mouse.drag([60, 60], [100, 100], { steps: 4 });
    let lines = await h.fresh();
    t.eq(h.lastMove(lines, "S1A"), [100, 100], "group circle: A dragged");
    t.eq(h.lastMove(lines, "S1B"), [180, 100], "group circle: B follows once per step");
    await h.movie.mouse.drag([60, 160], [200, 160], { steps: 4 });
    let p = await h.probe();
    t.near(p.S1D.xMin, p.S1C.xMax, 1, "push circle: C pushes D");
    await h.movie.mouse.drag([60, 260], [100, 260], { steps: 4 });
    await h.movie.waitFrames(40);
    lines = await h.fresh();
    const moves = lines.filter((l) => l.startsWith("move S1"));
    t.ok(moves.length < 120, `sync circle: the hand-overs end (${moves.length} moves)`);
    await h.movie.waitFrames(10);
    t.eq((await h.fresh()).filter((l) => l.startsWith("move")), [], "sync circle: everything at rest");
    // A list linked to itself restarts once per frame, no more.
    await h.movie.mouse.click(400, 350);
    await h.movie.waitFrames(9);
    const starts = (await h.fresh()).filter((l) => l === "list S1L clicked start").length;
    t.ok(starts >= 5 && starts <= 11, `self-linked list runs once per frame (${starts} starts in 10 frames)`);
  },
};

export const scenarios = [drag, sync, group, push, switches, actions, slides, arrange, cycles, packageDebug, packageRelease];
