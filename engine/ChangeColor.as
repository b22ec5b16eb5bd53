// On: the fill takes the colour (r, g, b). Off: the fill's own colour (the one
// the converter told, else the one it had when first switched on); an
// element never switched on is left alone.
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
    var fill = e.getFill();
    if (on) {
      // A picture never recoloured has no colour of its own to go back to.
      if (e.switchOffColour == undefined) e.switchOffColour = (fill == undefined && e.ownColour == undefined) ? null : e.getColour(false);
      e.switchColourOn = true;
      if (fill != undefined) fill.switchColourOn = true;
      e.setColour(false, this.r, this.g, this.b);
      return;
    }
    if (e.switchColourOn != true) return;
    e.switchColourOn = false;
    var c:Object = e.switchOffColour;
    if (fill != undefined) {
      fill.switchColourOn = false;
      var told:Object = (fill.getOwnColour != undefined) ? fill.getOwnColour() : undefined;
      if (told != undefined) c = told;
    }
    if (c != null) {
      e.setColour(false, c.r, c.g, c.b);
      return;
    }
    var plain:Color = new Color(e);
    var t:Object = plain.getTransform();
    t.ra = 100;
    t.ga = 100;
    t.ba = 100;
    t.rb = 0;
    t.gb = 0;
    t.bb = 0;
    plain.setTransform(t);
  }
}
