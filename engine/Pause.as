// Waits n seconds of movie time.
class Pause extends Action {
  var seconds:Number;
  var until:Number;

  function Pause(n:Number) {
    super();
    this.seconds = (isNaN(n) || n < 0) ? 0 : Number(n);
  }

  function begin():Boolean {
    this.until = getTimer() + this.seconds * 1000;
    BehaviourEngine.log("pause " + this.seconds);
    return this.seconds <= 0;
  }

  function step():Boolean { return getTimer() >= this.until; }
}
