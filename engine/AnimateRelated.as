// Over `steps` frames the element's property moves to the related element's
// value of that property plus offset; the target follows the related element
// if it moves meanwhile.
class AnimateRelated extends MoveAction {
  var related;
  var offset:Number;

  function AnimateRelated(e, related, property:String, offset:Number, steps:Number) {
    super(e, property, steps);
    this.related = related;
    this.offset = isNaN(offset) ? 0 : Number(offset);
  }

  function begin():Boolean {
    if (!BehaviourEngine.alive(this.related)) return true;
    return super.begin();
  }

  function target():Number {
    if (!BehaviourEngine.alive(this.related)) return this.from;
    return MoveAction.read(this.related, this.property) + this.offset;
  }
}
