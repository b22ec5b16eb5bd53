// On: opacity o of 255. Off: the opacity the element had before.
class MakeOpaque extends SwitchEffect {
  var opacity:Number;

  function MakeOpaque(o:Number) {
    super();
    this.opacity = SubElement.channel(o);
  }

  function apply(e, on:Boolean):Void {
    if (!BehaviourEngine.alive(e)) return;
    if (e.switchOffAlpha == undefined) e.switchOffAlpha = e._alpha;
    e._alpha = on ? this.opacity * 100 / 255 : e.switchOffAlpha;
  }
}
