// Array helpers. Elements are compared by target path rather than by
// reference: an element re-made when its slide is shown again is a new clip
// with the same name and must replace the old entry, not add a second one.
class ArrayOps {
  static function sameElem(a, b):Boolean {
    if (a == undefined || b == undefined || a == null || b == null) return false;
    if (a == b) return true;
    if (typeof(a) != "movieclip" || typeof(b) != "movieclip") return false;
    return String(a) == String(b);
  }

  static function indexOf(arr:Array, item):Number {
    if (arr == undefined) return -1;
    for (var i:Number = 0; i < arr.length; i++) {
      if (arr[i] === item || ArrayOps.sameElem(arr[i], item)) return i;
    }
    return -1;
  }

  static function contains(arr:Array, item):Boolean { return ArrayOps.indexOf(arr, item) >= 0; }

  static function remove(arr:Array, item):Boolean {
    var i:Number = ArrayOps.indexOf(arr, item);
    if (i < 0) return false;
    arr.splice(i, 1);
    return true;
  }

  // Adds the item, or replaces the entry of the same element; returns its index.
  static function addUnique(arr:Array, item):Number {
    var i:Number = ArrayOps.indexOf(arr, item);
    if (i < 0) {
      arr.push(item);
      return arr.length - 1;
    }
    arr[i] = item;
    return i;
  }

  // A random permutation of 0..n-1 that is not the identity when n >= 2.
  static function derangedOrder(n:Number):Array {
    var p:Array = new Array();
    var i:Number;
    for (i = 0; i < n; i++) p.push(i);
    for (i = n - 1; i > 0; i--) {
      var j:Number = Math.floor(Math.random() * (i + 1));
      if (j > i) j = i;
      var t = p[i];
      p[i] = p[j];
      p[j] = t;
    }
    var identity:Boolean = true;
    for (i = 0; i < n; i++) {
      if (p[i] != i) identity = false;
    }
    if (identity && n >= 2) {
      // Rotate by one: every piece leaves its place.
      p.push(p.shift());
    }
    return p;
  }
}
