// Members switched by clicking them; the effects show the state. With
// `inverse` the shown state is the opposite of the switch state, so members
// start shown "on". Subclasses decide what a click does.
class Switch extends Listener {
  var type:String;
  var inverse:Boolean;
  var prevAndNext:Boolean;
  var effects:Array;
  var members:Array;   // { elem, order, on }, sorted by order
  var master;

  function Switch(type:String, inverse:Boolean, prevAndNext:Boolean) {
    super();
    this.type = type;
    this.inverse = (inverse == true);
    this.prevAndNext = (prevAndNext == true);
    this.effects = new Array();
    this.members = new Array();
    this.master = null;
  }

  function addSwitchEffect(fx:SwitchEffect):Void {
    if (fx == undefined || fx == null) return;
    this.effects.push(fx);
  }

  function setMaster(m):Void {
    if (!BehaviourEngine.alive(m)) return;
    this.master = m;
    m.listen(this, Listener.CLICKED);
  }

  function addElem(e, order:Number):Void {
    if (!BehaviourEngine.alive(e)) return;
    var i:Number = this.indexOf(e);
    if (i >= 0) {
      // The same element made again (its slide shown again): keep its state.
      this.members[i].elem = e;
    } else {
      if (order == undefined || isNaN(order)) order = this.members.length;
      var rec:Object = { elem: e, order: Number(order), on: false };
      var at:Number = this.members.length;
      while (at > 0 && this.members[at - 1].order > rec.order) at--;
      this.members.splice(at, 0, rec);
      i = at;
      this.memberAdded(i);
    }
    e.listen(this, Listener.CLICKED);
    this.show(this.members[this.indexOf(e)]);
  }

  function indexOf(e):Number {
    for (var i:Number = 0; i < this.members.length; i++) {
      if (ArrayOps.sameElem(this.members[i].elem, e)) return i;
    }
    return -1;
  }

  function isOn(e):Boolean {
    var i:Number = this.indexOf(e);
    return i >= 0 && (this.members[i].on != this.inverse);
  }

  // Shows a member's state through every effect.
  function show(rec:Object):Void {
    if (rec == undefined || !BehaviourEngine.alive(rec.elem)) return;
    var shown:Boolean = (rec.on != this.inverse);
    for (var i:Number = 0; i < this.effects.length; i++) this.effects[i].apply(rec.elem, shown);
    BehaviourEngine.log("switch " + rec.elem._name + (shown ? " on" : " off"));
  }

  function setState(i:Number, on:Boolean):Void {
    var rec:Object = this.members[i];
    if (rec == undefined || rec.on == on) return;
    rec.on = on;
    this.show(rec);
  }

  function handleEvent(e, event:String):Void {
    if (event != Listener.CLICKED) return;
    if (this.master != null && ArrayOps.sameElem(e, this.master)) {
      this.masterClicked();
      return;
    }
    var i:Number = this.indexOf(e);
    if (i >= 0) this.clicked(i);
  }

  function memberAdded(i:Number):Void {
  }

  function clicked(i:Number):Void {
  }

  function masterClicked():Void {
    var i:Number = this.indexOf(this.master);
    if (i >= 0) this.clicked(i);
  }
}
