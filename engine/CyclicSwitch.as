// Exactly one member is on, at first the one of the lowest order. A click on
// any member moves "on" to the next member by order (after the last comes the
// first). With prevAndNext, a click on the member just before the one that is
// on moves "on" back instead.
class CyclicSwitch extends Switch {
  var started:Boolean;

  function CyclicSwitch(inverse:Boolean, prevAndNext:Boolean) {
    super("cyclic", inverse, prevAndNext);
    this.started = false;
  }

  function current():Number {
    for (var i:Number = 0; i < this.members.length; i++) {
      if (this.members[i].on) return i;
    }
    return -1;
  }

  // Until the first click, the lowest member is the one that is on.
  function memberAdded(i:Number):Void {
    if (this.started) return;
    for (var k:Number = 0; k < this.members.length; k++) {
      if (k != 0) this.setState(k, false);
    }
    this.members[0].on = true;
    if (i != 0) this.show(this.members[0]);
  }

  function clicked(i:Number):Void {
    var n:Number = this.members.length;
    if (n == 0) return;
    this.started = true;
    var cur:Number = this.current();
    if (cur < 0) cur = 0;
    var next:Number = (cur + 1) % n;
    if (this.prevAndNext && i == (cur + n - 1) % n && n > 2) next = i;
    this.setState(cur, false);
    this.setState(next, true);
  }
}
