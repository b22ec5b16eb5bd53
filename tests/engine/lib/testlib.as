// Builds elements at play time the way the converter's output has them: an
// element clip bound to Element whose origin is the centre of its box, with
// a "frame" outline clip at depth 0 and a "geo" fill clip at depth 2, both
// bound to SubElement, and the same registration calls the frame script makes.
Object.registerClass("__Packages.ElementSprite", Element);
Object.registerClass("__Packages.SubSprite", SubElement);

if (_root.testDepth == undefined) _root.testDepth = 100;

function drawBox(mc, w, h, rgb, filled) {
  var x1 = -Math.ceil(w / 2);
  var y1 = -Math.ceil(h / 2);
  var x2 = Math.floor(w / 2);
  var y2 = Math.floor(h / 2);
  if (filled) {
    mc.beginFill(rgb, 100);
  } else {
    mc.lineStyle(2, rgb, 100);
  }
  mc.moveTo(x1, y1);
  mc.lineTo(x2, y1);
  mc.lineTo(x2, y2);
  mc.lineTo(x1, y2);
  mc.lineTo(x1, y1);
  if (filled) mc.endFill();
}

function rgbOf(c) {
  return (c[0] << 16) | (c[1] << 8) | c[2];
}

// name, centre, size, fill [r, g, b], outline [r, g, b]
function makeElement(name, cx, cy, w, h, fill, line) {
  if (typeof(_root[name]) == "movieclip") return _root[name];
  var e = _root.attachMovie("__Packages.ElementSprite", name, _root.testDepth++);
  var fr = e.attachMovie("__Packages.SubSprite", "frame", 0);
  drawBox(fr, w + 2, h + 2, rgbOf(line), false);
  var geo = e.attachMovie("__Packages.SubSprite", "geo", 2);
  drawBox(geo, w, h, rgbOf(fill), true);
  e._x = cx;
  e._y = cy;
  e.setAlpha(100);
  e.setInitialRotation(0);
  e.geo.setRed(fill[0]);
  e.geo.setGreen(fill[1]);
  e.geo.setBlue(fill[2]);
  e.frame.setRed(line[0]);
  e.frame.setGreen(line[1]);
  e.frame.setBlue(line[2]);
  return e;
}

function report(text) {
  trace("test " + text);
}

// The key "p" traces every element's state, one line each:
//   box NAME x y xMin xMax yMin yMax visible alpha
function r2(v) {
  return Math.round(v * 100) / 100;
}

function probe() {
  var names = new Array();
  for (var k in _root) {
    if (_root[k] instanceof Element) names.push(k);
  }
  names.sort();
  for (var i = 0; i < names.length; i++) {
    var c = _root[names[i]];
    var b = c.getBounds(_root);
    trace("box " + c._name + " " + r2(c._x) + " " + r2(c._y) + " " + r2(b.xMin) + " " + r2(b.xMax) + " " +
      r2(b.yMin) + " " + r2(b.yMax) + " " + c._visible + " " + r2(c._alpha));
  }
  trace("probe end");
}

if (_root.probeKeys == undefined) {
  _root.probeKeys = new Object();
  _root.probeKeys.onKeyDown = function() {
    if (Key.getCode() == 80) probe();
  };
  Key.addListener(_root.probeKeys);
}

// Removes the elements whose names do not start with the slide name, as the
// timeline removes a slide's elements when the slide is over.
function keepSlide(slide) {
  for (var k in _root) {
    var c = _root[k];
    if (c instanceof Element && k.substr(0, slide.length) != slide) c.removeMovieClip();
  }
}
