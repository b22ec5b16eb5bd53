interface Shape { function area():Number; }
class Sq implements Shape {
  private var s:Number = 2;
  public function area():Number { try { throw new Error("x"); } catch (e:Error) { return s * s; } finally { s++; } }
}
var q:Shape = new Sq(); trace(q instanceof Sq); trace(typeof q === "object");
while (false) {} do { } while (false);
