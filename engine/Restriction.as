// Keeps an element on the straight line through its starting centre at the
// given angle (0 horizontal, 90 vertical, clockwise on screen).
class Restriction extends Behaviour {
  var angle:Number;
  var dir:Vector;
  var start:Vector;

  function Restriction(deg:Number) {
    super();
    this.angle = (deg == undefined || isNaN(deg)) ? 0 : Number(deg);
    this.dir = Vector.fromAngle(this.angle);
    this.start = null;
  }

  function attach(e):Void {
    this.start = new Vector(e._x, e._y);
  }

  function limit(e, d:Vector, cause):Vector {
    if (this.start == null) this.start = new Vector(e._x, e._y);
    var pos:Vector = new Vector(e._x, e._y);
    var along:Number = pos.add(d).sub(this.start).dot(this.dir);
    return this.start.add(this.dir.scale(along)).sub(pos);
  }
}
