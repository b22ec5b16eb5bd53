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

  // An element never switched on is left alone; the colour channels change,
  // the element's opacity stays.
  function apply(e, on:Boolean):Void {
    if (!BehaviourEngine.alive(e)) return;
    if (!on && e.switchImageOn != true) return;
    e.switchImageOn = on;
    if (e._totalframes > 1) {
      e.gotoAndStop(on ? 2 : 1);
      return;
    }
    var c:Color = new Color(e);
    var t:Object = c.getTransform();
    t.ra = on ? 50 : 100;
    t.ga = t.ra;
    t.ba = t.ra;
    t.rb = on ? 128 : 0;
    t.gb = t.rb;
    t.bb = t.rb;
    c.setTransform(t);
  }
}
