// One step of an action list. begin() starts it and returns true when it is
// already finished; otherwise step() runs once per frame until it returns true.
class Action {
  function Action() {
  }

  function begin():Boolean { return true; }

  function step():Boolean { return true; }

  function stop():Void {
  }
}
