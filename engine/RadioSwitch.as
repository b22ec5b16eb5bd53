// A click turns the clicked member on and every other member off.
class RadioSwitch extends Switch {
  function RadioSwitch(type:String, inverse:Boolean) {
    super(type, inverse, false);
  }

  function clicked(i:Number):Void {
    for (var k:Number = 0; k < this.members.length; k++) {
      if (k != i) this.setState(k, false);
    }
    this.setState(i, true);
  }
}
