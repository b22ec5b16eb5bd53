// On: the fill takes the colour (r, g, b). Off: the fill colour it had before.
class ChangeColor extends SwitchEffect {
  var r:Number;
  var g:Number;
  var b:Number;

  function ChangeColor(r:Number, g:Number, b:Number) {
    super();
    this.r = SubElement.channel(r);
    this.g = SubElement.channel(g);
    this.b = SubElement.channel(b);
  }

  function apply(e, on:Boolean):Void {
    if (!BehaviourEngine.alive(e)) return;
    if (e.switchOffColour == undefined) e.switchOffColour = e.getColour(false);
    var c:Object = on ? { r: this.r, g: this.g, b: this.b } : e.switchOffColour;
    e.setColour(false, c.r, c.g, c.b);
  }
}
