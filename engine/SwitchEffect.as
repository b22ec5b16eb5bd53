// How a switch shows a member's state. apply() is called with on = true or
// false; the element's own look is remembered on the first call so that the
// off state restores it.
class SwitchEffect {
  function SwitchEffect() {
  }

  function apply(e, on:Boolean):Void {
  }
}
