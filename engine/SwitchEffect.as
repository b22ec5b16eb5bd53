// How a switch shows a member's state. apply() is called with on = true or
// false; off restores the element's own look, and leaves an element that was
// never shown "on" alone (its own set-up may not have run yet).
class SwitchEffect {
  function SwitchEffect() {
  }

  function apply(e, on:Boolean):Void {
  }
}
