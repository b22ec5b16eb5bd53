// The move pipeline: every move of an element, whether dragged by the mouse,
// pushed, grouped or synchronised, goes through move(). It also keeps the
// registry of elements by instance name, the walls and the current drag.
class BehaviourEngine {
  static var instance:BehaviourEngine;

  // Recursion limit of one move: chains of pushes, groups and syncs longer
  // than this are cut, so a cyclic set-up cannot hang the player.
  static var MAX_DEPTH:Number = 24;
  static var EPS:Number = 0.5;
  // Delayed moves that cause further delayed moves (syncs following each
  // other in a circle) stop after this many hand-overs.
  static var MAX_HOPS:Number = 8;

  var elements:Map;
  var blockers:Array;
  var dragElem;
  var dragOffset:Vector;
  var depth:Number;
  var hops:Number;
  var mouseElems:Array;
  var mouseListener:Object;
  var hoverElem;
  var pressedElem;
  var hoverTask:Object;
  var lastMouse:Vector;

  function BehaviourEngine() {
    this.elements = new Map();
    this.blockers = new Array();
    this.dragElem = null;
    this.dragOffset = new Vector(0, 0);
    this.depth = 0;
    this.hops = 0;
    this.mouseElems = new Array();
    this.mouseListener = null;
    this.hoverElem = null;
    this.pressedElem = null;
    this.hoverTask = null;
    this.lastMouse = null;
  }

  static function getInstance():BehaviourEngine {
    if (BehaviourEngine.instance == undefined) BehaviourEngine.instance = new BehaviourEngine();
    return BehaviourEngine.instance;
  }

  // One line per state change in the debug build; the release build never
  // sets the flag.
  static function log(text:String):Void {
    if (_global.ENGINE_DEBUG) trace(text);
  }

  static function round(v:Number):Number { return Math.round(v * 100) / 100; }

  // An element that exists on stage now (a name of a later slide resolves to
  // undefined, a removed clip has no parent any more).
  static function alive(e):Boolean {
    if (e == undefined || e == null) return false;
    if (typeof(e) != "movieclip") return false;
    return e._parent != undefined && e._name != undefined;
  }

  function register(e):Void {
    if (e._name != undefined && e._name != "") this.elements.put(e._name, e);
  }

  function find(name:String) {
    var e = this.elements.get(name);
    return BehaviourEngine.alive(e) ? e : undefined;
  }

  // Box of an element in its parent's coordinates.
  static function boxOf(e):Object {
    var b:Object = e.getBounds(e._parent);
    return { xMin: b.xMin, xMax: b.xMax, yMin: b.yMin, yMax: b.yMax };
  }

  function addBlocker(b:Blocker):Void {
    for (var i:Number = 0; i < this.blockers.length; i++) {
      var old:Blocker = this.blockers[i];
      if (ArrayOps.sameElem(old.elem, b.elem) || !BehaviourEngine.alive(old.elem)) {
        this.blockers.splice(i, 1);
        i--;
      }
    }
    this.blockers.push(b);
  }

  // Cuts d so that e's box does not enter any blocker's box; x first, then y,
  // so a diagonal move slides along a wall. `ignore` lists elements that do
  // not block (a group's own members).
  function clipByBlockers(e, d:Vector, ignore:Array):Vector {
    if (this.blockers.length == 0) return d;
    var box:Object = BehaviourEngine.boxOf(e);
    var dx:Number = d.x;
    var dy:Number = d.y;
    var i:Number;
    var b:Blocker;
    for (i = 0; i < this.blockers.length; i++) {
      b = this.blockers[i];
      if (b.blocks(e, ignore)) dx = b.clipX(box, dx);
    }
    box.xMin += dx;
    box.xMax += dx;
    for (i = 0; i < this.blockers.length; i++) {
      b = this.blockers[i];
      if (b.blocks(e, ignore)) dy = b.clipY(box, dy);
    }
    return new Vector(dx, dy);
  }

  // A new move started by the viewer or by a timed follower.
  function requestMove(e, d:Vector, cause):Vector {
    this.depth = 0;
    return this.move(e, d, cause, false);
  }

  // Moves e by d as far as its behaviours and the walls allow and returns the
  // move made. A rigid move skips the constraints (a group's slaves).
  function move(e, d:Vector, cause, rigid:Boolean):Vector {
    if (!BehaviourEngine.alive(e) || d == undefined || e.engineMoving || this.depth >= BehaviourEngine.MAX_DEPTH)
      return new Vector(0, 0);
    e.engineMoving = true;
    this.depth++;
    var list:Array = e.getBehaviours();
    var i:Number;
    if (!rigid) {
      for (i = 0; i < list.length; i++) d = list[i].limit(e, d, cause);
      d = this.clipByBlockers(e, d, null);
      for (i = 0; i < list.length; i++) d = list[i].clear(e, d, cause);
    }
    if (d == undefined || d.isZero()) {
      d = new Vector(0, 0);
    } else {
      e._x += d.x;
      e._y += d.y;
      BehaviourEngine.log("move " + e._name + " " + BehaviourEngine.round(e._x) + " " + BehaviourEngine.round(e._y));
      for (i = 0; i < list.length; i++) list[i].moved(e, d, cause);
    }
    this.depth--;
    e.engineMoving = false;
    return d;
  }

  // A move after `frames` frames (synchronised members with a delay).
  function moveLater(e, d:Vector, cause, frames:Number):Void {
    if (frames == undefined || isNaN(frames) || frames <= 0) {
      this.move(e, d, cause, false);
      return;
    }
    var hop:Number = this.hops + 1;
    if (hop > BehaviourEngine.MAX_HOPS) return;
    var left:Number = Math.floor(frames);
    var self:BehaviourEngine = this;
    var task:Object = new Object();
    task.tick = function():Boolean {
      left--;
      if (left > 0) return false;
      self.hops = hop;
      self.requestMove(e, d, cause);
      self.hops = 0;
      return true;
    };
    ActionEngine.getInstance().addTask(task);
  }

  // Elements that are movable or have mouse listeners. One listener on the
  // Mouse object serves them all: a press goes to the topmost visible
  // element under the pointer, the release to the element pressed, and
  // pointer moves raise entered/exited/moved.
  function wantMouse(e):Void {
    if (!BehaviourEngine.alive(e)) return;
    ArrayOps.addUnique(this.mouseElems, e);
    if (this.mouseListener != null) return;
    var self:BehaviourEngine = this;
    this.mouseListener = new Object();
    this.mouseListener.onMouseDown = function() { self.mouseDown(); };
    this.mouseListener.onMouseUp = function() { self.mouseUp(); };
    this.mouseListener.onMouseMove = function() { self.mouseMove(); };
    Mouse.addListener(this.mouseListener);
  }

  function elementAt(x:Number, y:Number) {
    var best = null;
    var bestDepth:Number = 0;
    for (var i:Number = 0; i < this.mouseElems.length; i++) {
      var e = this.mouseElems[i];
      if (!BehaviourEngine.alive(e)) {
        this.mouseElems.splice(i, 1);
        i--;
        continue;
      }
      if (!e._visible || !e.hitTest(x, y, true)) continue;
      var d:Number = e.getDepth();
      if (best == null || d > bestDepth) {
        best = e;
        bestDepth = d;
      }
    }
    return best;
  }

  function mouseDown():Void {
    var e = this.elementAt(_root._xmouse, _root._ymouse);
    this.pressedElem = e;
    if (e != null) e.mousePressed();
  }

  function mouseUp():Void {
    var e = this.pressedElem;
    this.pressedElem = null;
    if (!BehaviourEngine.alive(e)) return;
    e.mouseReleased(e.hitTest(_root._xmouse, _root._ymouse, true));
  }

  // The pointer position may lag behind the move event in some players, so
  // the element under the pointer is looked up again in the next frame.
  function mouseMove():Void {
    this.hoverCheck();
    if (this.hoverTask != null) return;
    var self:BehaviourEngine = this;
    this.hoverTask = new Object();
    this.hoverTask.tick = function():Boolean {
      self.hoverTask = null;
      self.hoverCheck();
      return true;
    };
    ActionEngine.getInstance().addTask(this.hoverTask);
  }

  function hoverCheck():Void {
    var e = this.elementAt(_root._xmouse, _root._ymouse);
    if (e != this.hoverElem) {
      var old = this.hoverElem;
      this.hoverElem = e;
      if (BehaviourEngine.alive(old)) old.dispatch(Listener.EXITED);
      if (e != null) e.dispatch(Listener.ENTERED);
    }
    // "moved" once per pointer position over the element.
    var at:Vector = new Vector(_root._xmouse, _root._ymouse);
    var still:Boolean = this.lastMouse != null && at.sub(this.lastMouse).isZero();
    this.lastMouse = at;
    if (e != null && !still && e.listensTo(Listener.MOVED)) e.dispatch(Listener.MOVED);
  }

  // Mouse dragging: the element keeps its offset to the pointer; each frame
  // the wanted displacement goes through the move pipeline.
  function beginDrag(e):Void {
    if (!BehaviourEngine.alive(e)) return;
    this.dragElem = e;
    this.dragOffset = new Vector(e._x - e._parent._xmouse, e._y - e._parent._ymouse);
    BehaviourEngine.log("drag " + e._name);
    var self:BehaviourEngine = this;
    var task:Object = new Object();
    task.tick = function():Boolean {
      if (self.dragElem != e || !BehaviourEngine.alive(e)) return true;
      self.followPointer();
      return false;
    };
    ActionEngine.getInstance().addTask(task);
  }

  function followPointer():Void {
    var e = this.dragElem;
    if (!BehaviourEngine.alive(e)) return;
    var want:Vector = new Vector(e._parent._xmouse + this.dragOffset.x, e._parent._ymouse + this.dragOffset.y);
    var d:Vector = want.sub(new Vector(e._x, e._y));
    if (d.isZero()) return;
    var done:Vector = this.requestMove(e, d, "drag");
    if (!done.isZero()) e.dispatch(Listener.DRAGGED);
  }

  function endDrag(e):Void {
    if (this.dragElem != e) return;
    this.followPointer();
    this.dragElem = null;
    BehaviourEngine.log("drop " + e._name);
  }
}
