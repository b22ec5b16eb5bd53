// String-keyed table; keys are prefixed so that names such as "constructor"
// or "__proto__" cannot collide with the object's own members.
class Map {
  var table:Object;
  var count:Number;

  function Map() {
    this.table = new Object();
    this.count = 0;
  }

  function put(key:String, value):Void {
    var k:String = "k_" + key;
    if (this.table[k] == undefined) this.count++;
    this.table[k] = value;
  }

  function get(key:String) { return this.table["k_" + key]; }

  function has(key:String):Boolean { return this.table["k_" + key] != undefined; }

  function remove(key:String):Void {
    var k:String = "k_" + key;
    if (this.table[k] != undefined) {
      delete this.table[k];
      this.count--;
    }
  }

  function keys():Array {
    var out:Array = new Array();
    for (var k in this.table) out.push(k.substr(2));
    return out;
  }

  function size():Number { return this.count; }
}
