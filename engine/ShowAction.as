class ShowAction extends Action {
  var elem;

  function ShowAction(e) {
    super();
    this.elem = e;
  }

  function begin():Boolean {
    if (BehaviourEngine.alive(this.elem)) {
      this.elem._visible = true;
      BehaviourEngine.log("show " + this.elem._name);
    }
    return true;
  }
}
