// On: opacity o of 255. Off: the element's own opacity (the one the converter
// set, else the one it had when first switched on); an element never switched
// on is left alone.
class MakeOpaque extends SwitchEffect {
  var opacity:Number;

  function MakeOpaque(o:Number) {
    super();
    this.opacity = SubElement.channel(o);
  }

  function apply(e, on:Boolean):Void {
    if (!BehaviourEngine.alive(e)) return;
    if (on) {
      if (e.switchOffAlpha == undefined) e.switchOffAlpha = e._alpha;
      e.switchAlphaOn = true;
      e._alpha = this.opacity * 100 / 255;
      return;
    }
    if (e.switchAlphaOn != true) return;
    e.switchAlphaOn = false;
    e._alpha = (e.ownAlpha != undefined) ? e.ownAlpha : e.switchOffAlpha;
  }
}
