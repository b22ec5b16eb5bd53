// While the master moves, a slave in its way is pushed along so that the two
// do not overlap; a slave that cannot move (a wall) stops the master.
// Resolved per axis, x first, like the walls.
class Push extends Behaviour {
  var master;
  var slaves:Array;

  function Push(m) {
    super();
    this.slaves = new Array();
    this.master = BehaviourEngine.alive(m) ? m : null;
    if (this.master != null) m.addBehaviour(this);
  }

  function addSlave(e):Void {
    if (!BehaviourEngine.alive(e) || ArrayOps.sameElem(e, this.master)) return;
    ArrayOps.addUnique(this.slaves, e);
  }

  function clear(e, d:Vector, cause):Vector {
    if (!ArrayOps.sameElem(e, this.master)) return d;
    var box:Object = BehaviourEngine.boxOf(e);
    var dx:Number = this.pushAxis(box, d.x, true);
    box.xMin += dx;
    box.xMax += dx;
    var dy:Number = this.pushAxis(box, d.y, false);
    return new Vector(dx, dy);
  }

  private function pushAxis(box:Object, delta:Number, horizontal:Boolean):Number {
    if (delta == 0) return 0;
    var engine:BehaviourEngine = BehaviourEngine.getInstance();
    var eps:Number = BehaviourEngine.EPS;
    for (var i:Number = 0; i < this.slaves.length; i++) {
      var s = this.slaves[i];
      if (!BehaviourEngine.alive(s) || !s._visible) continue;
      var sb:Object = BehaviourEngine.boxOf(s);
      var lo:Number = horizontal ? box.xMin : box.yMin;
      var hi:Number = horizontal ? box.xMax : box.yMax;
      var slo:Number = horizontal ? sb.xMin : sb.yMin;
      var shi:Number = horizontal ? sb.xMax : sb.yMax;
      var across:Boolean = horizontal ? (box.yMin < sb.yMax - eps && box.yMax > sb.yMin + eps)
                                      : (box.xMin < sb.xMax - eps && box.xMax > sb.xMin + eps);
      if (!across) continue;
      var need:Number = 0;
      if (delta > 0 && hi <= slo + eps && hi + delta > slo) need = hi + delta - slo;
      else if (delta < 0 && lo >= shi - eps && lo + delta < shi) need = lo + delta - shi;
      if (need == 0) continue;
      var got:Vector = engine.move(s, horizontal ? new Vector(need, 0) : new Vector(0, need), this, false);
      var gotAxis:Number = horizontal ? got.x : got.y;
      // What the slave could not take, the master may not move either.
      if (Math.abs(gotAxis) < Math.abs(need)) delta -= (need - gotAxis);
    }
    return delta;
  }
}
