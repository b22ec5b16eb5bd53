// An ordering exercise: the members become movable pieces that the viewer
// puts in order along x ("horizontal") or y; value is a piece's expected rank.
// The static functions serve the arrangement scripts (mixIt, showOrHide).
class ArrangeTask {
  static var STEPS:Number = 20;       // the arrangement clip moves in 20 steps
  static var START_TRIES:Number = 30; // frames to wait for the arrangement clip

  var type:String;
  var tries:Number;
  var pieces:Array;   // { elem, rank }

  function ArrangeTask(type:String, tries:Number) {
    this.type = type;
    this.tries = isNaN(tries) ? 0 : Number(tries);
    this.pieces = new Array();
  }

  function horizontal():Boolean { return String(this.type).toLowerCase() == "horizontal"; }

  function addElem(e, value):Void {
    if (!BehaviourEngine.alive(e)) return;
    var rank:Number = Number(value);
    var rec:Object = { elem: e, rank: isNaN(rank) ? this.pieces.length + 1 : rank };
    for (var i:Number = 0; i < this.pieces.length; i++) {
      if (ArrayOps.sameElem(this.pieces[i].elem, e)) {
        this.pieces[i].elem = e;
        e.setMovable(true);
        return;
      }
    }
    this.pieces.push(rec);
    e.setMovable(true);
  }

  // True when the pieces stand in the order of their ranks along the axis.
  function isSolved():Boolean {
    var list:Array = new Array();
    for (var i:Number = 0; i < this.pieces.length; i++) {
      if (BehaviourEngine.alive(this.pieces[i].elem)) list.push(this.pieces[i]);
    }
    var h:Boolean = this.horizontal();
    list.sort(function(a, b) {
      var pa:Number = h ? a.elem._x : a.elem._y;
      var pb:Number = h ? b.elem._x : b.elem._y;
      return pa < pb ? -1 : (pa > pb ? 1 : 0);
    });
    for (var k:Number = 1; k < list.length; k++) {
      if (list[k - 1].rank > list[k].rank) return false;
    }
    return true;
  }

  static function order(a, b, horizontal:Boolean):Number {
    var pa:Number = horizontal ? a._x : a._y;
    var pb:Number = horizontal ? b._x : b._y;
    if (pa < pb) return -1;
    if (pa > pb) return 1;
    return 0;
  }

  // Shuffles the pieces' places along the axis among themselves (never
  // leaving the solved order for two or more pieces), sets the per-step
  // moves xdiv/ydiv of each piece on _root and starts the arrangement clip.
  static function mix(direction:String, pieces:Array):Void {
    var list:Array = new Array();
    var i:Number;
    for (i = 0; i < pieces.length; i++) {
      if (BehaviourEngine.alive(pieces[i])) list.push(pieces[i]);
    }
    var horizontal:Boolean = (direction == "x");
    var places:Array = new Array();
    for (i = 0; i < list.length; i++) places.push(horizontal ? list[i]._x : list[i]._y);
    var perm:Array = ArrayOps.derangedOrder(list.length);
    // Pieces sharing a place: a permutation that only swaps them moves
    // nothing, so take the rotation by one, which moves a piece whenever
    // the places differ at all.
    var moves:Boolean = false;
    for (i = 0; i < list.length; i++) {
      if (places[perm[i]] != places[i]) moves = true;
    }
    if (!moves) {
      for (i = 0; i < list.length; i++) perm[i] = (i + 1) % list.length;
    }
    for (i = 0; i < list.length; i++) {
      var p = list[i];
      ArrangeTask.makePiece(p);
      var way:Number = (places[perm[i]] - places[i]) / ArrangeTask.STEPS;
      _root["xdiv" + p._name] = horizontal ? way : 0;
      _root["ydiv" + p._name] = horizontal ? 0 : way;
      BehaviourEngine.log("mix " + p._name + " " + BehaviourEngine.round(places[perm[i]]));
    }
    ArrangeTask.startArrangement(ArrangeTask.START_TRIES);
  }

  // A piece can be dragged, and moving it after a check hides the marks
  // again (the arrangement clips' hidePics).
  static var markHider:Object;

  static function makePiece(p):Void {
    if (typeof(p.setMovable) != "function") return;
    if (!p.isMovable()) p.setMovable(true);
    if (ArrangeTask.markHider == undefined) {
      ArrangeTask.markHider = new Object();
      ArrangeTask.markHider.handleEvent = function(e, event:String):Void {
        ArrangeTask.hideMarks(e);
      };
    }
    p.listen(ArrangeTask.markHider, Listener.DRAGGED);
  }

  static function hideMarks(p):Void {
    var t = _root["true_" + p._name];
    var f = _root["false_" + p._name];
    if (!(BehaviourEngine.alive(t) && t._visible) && !(BehaviourEngine.alive(f) && f._visible)) return;
    for (var k in _root) {
      var c = _root[k];
      if (typeof(c) == "movieclip" && typeof(c.hidePics) == "function") c.hidePics();
    }
    BehaviourEngine.log("hide marks " + p._name);
  }

  // The arrangement clip is the _root clip that defines hidePics. Its load
  // script may run after the check button's, so it is looked for again in
  // the following frames. It is started from the next frame on, never at
  // once: a clip whose load script ran before its first frame would
  // otherwise run that frame (stop, loops = 0) after the start and halt
  // after one step. loops is reset so that a restart makes 20 steps again.
  static function findArrangement() {
    for (var k in _root) {
      var c = _root[k];
      if (typeof(c) == "movieclip" && typeof(c.hidePics) == "function") return c;
    }
    return undefined;
  }

  static function startArrangement(tries:Number):Void {
    var left:Number = tries;
    var task:Object = new Object();
    task.tick = function():Boolean {
      var c = ArrangeTask.findArrangement();
      if (c != undefined) {
        c.loops = 0;
        c.gotoAndPlay(2);
        BehaviourEngine.log("arrange " + c._name);
        return true;
      }
      left--;
      return left <= 0;
    };
    ActionEngine.getInstance().addTask(task);
  }

  static function findMark(marks:Array, name:String) {
    for (var i:Number = 0; i < marks.length; i++) {
      if (BehaviourEngine.alive(marks[i]) && marks[i]._name == name) return marks[i];
    }
    var m = _root[name];
    return BehaviourEngine.alive(m) ? m : undefined;
  }

  // Each piece whose place in the checked (current) order equals its place
  // in the reference (solved) order shows its true_ mark, the others their
  // false_ mark, each mark moved onto its piece.
  static function showOrHide(reference:Array, checked:Array, trueMarks:Array, falseMarks:Array):Void {
    if (reference == undefined || checked == undefined) return;
    for (var i:Number = 0; i < reference.length; i++) {
      var p = reference[i];
      if (!BehaviourEngine.alive(p)) continue;
      var right:Boolean = (ArrayOps.indexOf(checked, p) == i);
      var show = ArrangeTask.findMark(right ? trueMarks : falseMarks, (right ? "true_" : "false_") + p._name);
      var hide = ArrangeTask.findMark(right ? falseMarks : trueMarks, (right ? "false_" : "true_") + p._name);
      if (hide != undefined) hide._visible = false;
      if (show != undefined) {
        show._x = p._x;
        show._y = p._y;
        show._visible = true;
      }
      BehaviourEngine.log("mark " + (right ? "true_" : "false_") + p._name);
    }
  }
}
