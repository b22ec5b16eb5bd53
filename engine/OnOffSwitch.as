// A click toggles the clicked member; with a master, a click on the master
// toggles every member, the master too when it is one (it shows the state).
class OnOffSwitch extends Switch {
  function OnOffSwitch(type:String, inverse:Boolean) {
    super(type, inverse, false);
  }

  function clicked(i:Number):Void {
    this.setState(i, !this.members[i].on);
  }

  function masterClicked():Void {
    for (var i:Number = 0; i < this.members.length; i++) this.setState(i, !this.members[i].on);
  }
}
