// Base of the tweens: reads and writes an element property by its PROPERTY_
// value and runs a linear change over a number of frames.
class MoveAction extends Action {
  var elem;
  var property:String;
  var steps:Number;
  var done:Number;
  var from:Number;

  function MoveAction(e, property:String, steps:Number) {
    super();
    this.elem = e;
    this.property = property;
    this.steps = (isNaN(steps) || steps < 1) ? 1 : Math.floor(steps);
    this.done = 0;
  }

  // x and y are the centre (the sprite's origin), width and height pixels,
  // alpha percent, red/green/blue the outline colour and background_* the
  // fill colour, rotation degrees.
  static function read(e, property:String):Number {
    switch (property) {
      case "x": return e._x;
      case "y": return e._y;
      case "alpha": return e._alpha;
      case "width": return e._width;
      case "height": return e._height;
      case "rotation": return e._rotation;
      case "red": return e.getColour(true).r;
      case "green": return e.getColour(true).g;
      case "blue": return e.getColour(true).b;
      case "background_red": return e.getColour(false).r;
      case "background_green": return e.getColour(false).g;
      case "background_blue": return e.getColour(false).b;
    }
    return undefined;
  }

  static function write(e, property:String, v:Number):Void {
    if (isNaN(v)) return;
    var c:Object;
    switch (property) {
      case "x": e._x = v; break;
      case "y": e._y = v; break;
      case "alpha": e._alpha = v; break;
      case "width": e._width = v; break;
      case "height": e._height = v; break;
      case "rotation": e._rotation = v; break;
      case "red": case "green": case "blue":
        c = e.getColour(true);
        c[property.charAt(0)] = v;
        e.setColour(true, c.r, c.g, c.b);
        return;
      case "background_red": case "background_green": case "background_blue":
        c = e.getColour(false);
        c[property.charAt(11)] = v;
        e.setColour(false, c.r, c.g, c.b);
        return;
      default:
        return;
    }
    BehaviourEngine.log("set " + e._name + " " + property + " " + BehaviourEngine.round(v));
  }

  function begin():Boolean {
    if (!BehaviourEngine.alive(this.elem) || MoveAction.read(this.elem, this.property) == undefined) return true;
    this.done = 0;
    this.from = MoveAction.read(this.elem, this.property);
    this.prepare();
    return this.step();
  }

  function prepare():Void {
  }

  // The value wanted at the end, read again every frame by AnimateRelated.
  function target():Number { return this.from; }

  function step():Boolean {
    if (!BehaviourEngine.alive(this.elem)) return true;
    this.done++;
    var to:Number = this.target();
    MoveAction.write(this.elem, this.property, this.from + (to - this.from) * this.done / this.steps);
    return this.done >= this.steps;
  }
}
