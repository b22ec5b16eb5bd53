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

  // The colour the converter told (the clip's own look). A switch effect may
  // show another colour already, as the switch code runs before the set-up:
  // then the told colour is only remembered for the "off" state.
  var own:Object;
  var switchColourOn:Boolean;

  function tell(channel:String, v:Number):Void {
    if (this.own == undefined) this.own = new Object();
    this.own[channel] = SubElement.channel(v);
    if (this.switchColourOn != true) this[channel] = this.own[channel];
  }

  function setRed(v:Number):Void { this.tell("red", v); }
  function setGreen(v:Number):Void { this.tell("green", v); }
  function setBlue(v:Number):Void { this.tell("blue", v); }

  // The told colour, or undefined when the converter told none.
  function getOwnColour():Object {
    if (this.own == undefined || this.own.red == undefined) return undefined;
    return { r: this.own.red, g: SubElement.channel(this.own.green), b: SubElement.channel(this.own.blue) };
  }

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
