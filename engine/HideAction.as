class HideAction extends Action {
  var elem;

  function HideAction(e) {
    super();
    this.elem = e;
  }

  function begin():Boolean {
    if (BehaviourEngine.alive(this.elem)) {
      this.elem._visible = false;
      BehaviourEngine.log("hide " + this.elem._name);
    }
    return true;
  }
}
