// The property goes linearly from start (-1: the value it has when the
// action starts) to end over `steps` frames, one step per frame.
class Animate extends MoveAction {
  var startValue:Number;
  var endValue:Number;

  function Animate(e, property:String, start:Number, end:Number, steps:Number) {
    super(e, property, steps);
    this.startValue = Number(start);
    this.endValue = Number(end);
  }

  function prepare():Void {
    if (!isNaN(this.startValue) && this.startValue != -1) this.from = this.startValue;
  }

  function target():Number { return this.endValue; }
}
