// Base of everything that constrains or reacts to an element's moves. A move
// proposed for an element passes, in this order: limit() of each of its
// behaviours (its own path), the walls, clear() of each behaviour (making room
// or keeping rigid company), then it is applied and moved() of each behaviour
// reacts. `cause` is the behaviour that requested the move (or "drag"), so a
// behaviour does not react to the moves it made itself.
class Behaviour {
  function Behaviour() {
  }

  // The element now carries this behaviour.
  function attach(e):Void {
  }

  function limit(e, d:Vector, cause):Vector { return d; }

  function clear(e, d:Vector, cause):Vector { return d; }

  function moved(e, d:Vector, cause):Void {
  }
}
