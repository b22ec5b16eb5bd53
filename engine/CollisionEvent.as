// Starts an action list when one of its members is moved into another.
class CollisionEvent extends Behaviour {
  var list:ActionList;
  var members:Array;

  function CollisionEvent(list:ActionList) {
    super();
    this.list = list;
    this.members = new Array();
  }

  function addElem(e):Void {
    if (!BehaviourEngine.alive(e)) return;
    ArrayOps.addUnique(this.members, e);
    e.addBehaviour(this);
  }

  static function overlap(a:Object, b:Object):Boolean {
    return a.xMin < b.xMax && a.xMax > b.xMin && a.yMin < b.yMax && a.yMax > b.yMin;
  }

  function moved(e, d:Vector, cause):Void {
    if (this.list == undefined || this.list == null) return;
    var box:Object = BehaviourEngine.boxOf(e);
    for (var i:Number = 0; i < this.members.length; i++) {
      var o = this.members[i];
      if (!BehaviourEngine.alive(o) || ArrayOps.sameElem(o, e)) continue;
      if (CollisionEvent.overlap(box, BehaviourEngine.boxOf(o))) {
        BehaviourEngine.log("collision " + e._name + " " + o._name);
        this.list.start();
        return;
      }
    }
  }
}
