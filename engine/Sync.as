// Members follow the master's moves, turned by `rotation` degrees and scaled
// by `acceleration`, `delay` frames later. With `both`, a member's move is
// carried back to the master (inverse transform) and on to the other members.
class Sync extends Behaviour {
  var rotation:Number;
  var acceleration:Number;
  var both:Boolean;
  var delay:Number;
  var master;
  var members:Array;

  function Sync(rotation:Number, acceleration:Number, both:Boolean, delay:Number) {
    super();
    this.rotation = isNaN(rotation) ? 0 : Number(rotation);
    this.acceleration = (isNaN(acceleration) || acceleration == 0) ? 1 : Number(acceleration);
    this.both = (both == true);
    this.delay = (isNaN(delay) || delay < 0) ? 0 : Math.floor(delay);
    this.master = null;
    this.members = new Array();
  }

  function addElem(e):Void {
    if (!BehaviourEngine.alive(e)) return;
    ArrayOps.addUnique(this.members, e);
  }

  function setMasterElem(m):Void {
    if (!BehaviourEngine.alive(m)) return;
    this.master = m;
    m.addBehaviour(this);
  }

  function forward(d:Vector):Vector { return d.rotate(this.rotation).scale(this.acceleration); }

  function backward(d:Vector):Vector { return d.scale(1 / this.acceleration).rotate(-this.rotation); }

  private function follow(e, d:Vector):Void {
    BehaviourEngine.getInstance().moveLater(e, d, this, this.delay);
  }

  function moved(e, d:Vector, cause):Void {
    if (cause == this || !BehaviourEngine.alive(this.master)) return;
    var i:Number;
    var m;
    if (ArrayOps.sameElem(e, this.master)) {
      for (i = 0; i < this.members.length; i++) {
        m = this.members[i];
        if (!ArrayOps.sameElem(m, this.master)) this.follow(m, this.forward(d));
      }
      return;
    }
    if (!this.both || !ArrayOps.contains(this.members, e)) return;
    var dm:Vector = this.backward(d);
    this.follow(this.master, dm);
    for (i = 0; i < this.members.length; i++) {
      m = this.members[i];
      if (!ArrayOps.sameElem(m, this.master) && !ArrayOps.sameElem(m, e)) this.follow(m, d);
    }
  }
}
