// An element's box that other elements may not enter: a move towards it is
// cut at contact. An element already overlapping it may move freely (it is
// never trapped).
class Blocker extends Behaviour {
  var elem;

  function Blocker(e) {
    super();
    this.elem = e;
  }

  function blocks(e, ignore:Array):Boolean {
    if (!BehaviourEngine.alive(this.elem) || !this.elem._visible) return false;
    if (ArrayOps.sameElem(this.elem, e)) return false;
    if (ignore != null && ignore != undefined && ArrayOps.contains(ignore, this.elem)) return false;
    return true;
  }

  function clipX(box:Object, dx:Number):Number {
    var w:Object = BehaviourEngine.boxOf(this.elem);
    var eps:Number = BehaviourEngine.EPS;
    if (!(box.yMin < w.yMax - eps && box.yMax > w.yMin + eps)) return dx;
    if (dx > 0 && box.xMax <= w.xMin + eps) return Math.min(dx, Math.max(0, w.xMin - box.xMax));
    if (dx < 0 && box.xMin >= w.xMax - eps) return Math.max(dx, Math.min(0, w.xMax - box.xMin));
    return dx;
  }

  function clipY(box:Object, dy:Number):Number {
    var w:Object = BehaviourEngine.boxOf(this.elem);
    var eps:Number = BehaviourEngine.EPS;
    if (!(box.xMin < w.xMax - eps && box.xMax > w.xMin + eps)) return dy;
    if (dy > 0 && box.yMax <= w.yMin + eps) return Math.min(dy, Math.max(0, w.yMin - box.yMax));
    if (dy < 0 && box.yMin >= w.yMax - eps) return Math.max(dy, Math.min(0, w.yMax - box.yMin));
    return dy;
  }
}
