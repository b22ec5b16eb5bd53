// A 2-D displacement or point in stage pixels (y grows downwards, so a
// positive angle turns clockwise on screen, as _rotation does).
class Vector {
  var x:Number;
  var y:Number;

  function Vector(ax:Number, ay:Number) {
    this.x = (ax == undefined || isNaN(ax)) ? 0 : ax;
    this.y = (ay == undefined || isNaN(ay)) ? 0 : ay;
  }

  function add(v:Vector):Vector { return new Vector(this.x + v.x, this.y + v.y); }
  function sub(v:Vector):Vector { return new Vector(this.x - v.x, this.y - v.y); }
  function scale(f:Number):Vector { return new Vector(this.x * f, this.y * f); }
  function dot(v:Vector):Number { return this.x * v.x + this.y * v.y; }
  function length():Number { return Math.sqrt(this.x * this.x + this.y * this.y); }

  function rotate(deg:Number):Vector {
    var r:Number = deg * Math.PI / 180;
    var c:Number = Math.cos(r);
    var s:Number = Math.sin(r);
    return new Vector(this.x * c - this.y * s, this.x * s + this.y * c);
  }

  // Moves below a twentieth of a pixel are below the twip grid: nothing moves.
  function isZero():Boolean { return Math.abs(this.x) < 0.05 && Math.abs(this.y) < 0.05; }

  static function fromAngle(deg:Number):Vector { return new Vector(1, 0).rotate(deg); }

  function toString():String { return "(" + this.x + ", " + this.y + ")"; }
}
