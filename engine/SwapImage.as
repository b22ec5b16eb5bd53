// The alternate look of the on state. The converter passes no picture (the
// argument is a fixed text), so the on state is shown by the element's second
// frame when it has one, otherwise by lightening the whole element half-way
// to white; off restores the first frame and the plain colours.
class SwapImage extends SwitchEffect {
  var path:String;

  function SwapImage(path:String) {
    super();
    this.path = path;
  }

  function apply(e, on:Boolean):Void {
    if (!BehaviourEngine.alive(e)) return;
    if (e._totalframes > 1) {
      e.gotoAndStop(on ? 2 : 1);
      return;
    }
    var c:Color = new Color(e);
    if (on) c.setTransform({ ra: 50, rb: 128, ga: 50, gb: 128, ba: 50, bb: 128, aa: 100, ab: 0 });
    else c.setTransform({ ra: 100, rb: 0, ga: 100, gb: 0, ba: 100, bb: 0, aa: 100, ab: 0 });
  }
}
