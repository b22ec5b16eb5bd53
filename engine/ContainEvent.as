// Starts an action list when a member is released with its centre inside the
// container's box.
class ContainEvent extends Listener {
  var container;
  var list:ActionList;

  function ContainEvent(container, list:ActionList) {
    super();
    this.container = container;
    this.list = list;
  }

  function addElem(e):Void {
    if (!BehaviourEngine.alive(e)) return;
    e.listen(this, Listener.RELEASED);
  }

  function handleEvent(e, event:String):Void {
    if (!BehaviourEngine.alive(this.container) || this.list == undefined || this.list == null) return;
    var b:Object = BehaviourEngine.boxOf(this.container);
    if (e._x >= b.xMin && e._x <= b.xMax && e._y >= b.yMin && e._y <= b.yMax) {
      BehaviourEngine.log("contain " + this.container._name + " " + e._name);
      this.list.start();
    }
  }
}
