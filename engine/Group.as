// Slaves move rigidly with the master; a slave moved alone moves alone. The
// master's move is cut when a slave would run into a wall.
class Group extends Behaviour {
  var master;
  var slaves:Array;

  function Group(m) {
    super();
    this.slaves = new Array();
    this.master = BehaviourEngine.alive(m) ? m : null;
    if (this.master != null) m.addBehaviour(this);
  }

  function addSlave(e):Void {
    if (!BehaviourEngine.alive(e) || ArrayOps.sameElem(e, this.master)) return;
    ArrayOps.addUnique(this.slaves, e);
  }

  private function company():Array {
    var all:Array = this.slaves.slice();
    all.push(this.master);
    return all;
  }

  function clear(e, d:Vector, cause):Vector {
    if (!ArrayOps.sameElem(e, this.master)) return d;
    var engine:BehaviourEngine = BehaviourEngine.getInstance();
    var ignore:Array = this.company();
    for (var i:Number = 0; i < this.slaves.length; i++) {
      if (BehaviourEngine.alive(this.slaves[i])) d = engine.clipByBlockers(this.slaves[i], d, ignore);
    }
    return d;
  }

  function moved(e, d:Vector, cause):Void {
    if (cause == this || !ArrayOps.sameElem(e, this.master)) return;
    var engine:BehaviourEngine = BehaviourEngine.getInstance();
    for (var i:Number = 0; i < this.slaves.length; i++) engine.move(this.slaves[i], d, this, true);
  }
}
