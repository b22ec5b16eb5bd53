// The members must be clicked in order: each right click turns that member
// on; a wrong click turns all off and starts over (a click on the first member
// then begins a new run). With prevAndNext, clicking the member turned on
// last turns it off again (one step back).
class SequenceSwitch extends Switch {
  var position:Number;

  function SequenceSwitch(inverse:Boolean, prevAndNext:Boolean) {
    super("sequence", inverse, prevAndNext);
    this.position = 0;
  }

  function clicked(i:Number):Void {
    var n:Number = this.members.length;
    if (this.prevAndNext && this.position > 0 && i == this.position - 1) {
      this.position--;
      this.setState(i, false);
      return;
    }
    if (i == this.position && this.position < n) {
      this.setState(i, true);
      this.position++;
      if (this.position == n) BehaviourEngine.log("sequence done");
      return;
    }
    for (var k:Number = 0; k < n; k++) this.setState(k, false);
    this.position = 0;
    BehaviourEngine.log("sequence reset");
    if (i == 0) {
      this.setState(0, true);
      this.position = 1;
    }
  }

  function isDone():Boolean { return this.members.length > 0 && this.position == this.members.length; }
}
