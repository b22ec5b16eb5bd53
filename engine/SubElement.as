// The fill ("geo") and outline ("frame") clips inside a shape. The converter
// tells each its colour; later colour changes recolour this clip only.
class SubElement extends MovieClip {
  var red:Number;
  var green:Number;
  var blue:Number;

  function SubElement() {
    super();
  }

  static function channel(v:Number):Number {
    v = Math.round(Number(v));
    if (isNaN(v) || v < 0) return 0;
    return v > 255 ? 255 : v;
  }

  function setRed(v:Number):Void { this.red = SubElement.channel(v); }
  function setGreen(v:Number):Void { this.green = SubElement.channel(v); }
  function setBlue(v:Number):Void { this.blue = SubElement.channel(v); }

  function getColour():Object {
    return { r: SubElement.channel(this.red), g: SubElement.channel(this.green), b: SubElement.channel(this.blue) };
  }

  function setColour(r:Number, g:Number, b:Number):Void {
    this.red = SubElement.channel(r);
    this.green = SubElement.channel(g);
    this.blue = SubElement.channel(b);
    var c:Color = new Color(this);
    c.setRGB((this.red << 16) | (this.green << 8) | this.blue);
    BehaviourEngine.log("color " + this._parent._name + "." + this._name + " " + this.red + " " + this.green + " " + this.blue);
  }
}
