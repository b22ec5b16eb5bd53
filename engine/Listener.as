// Something that wants an element's mouse events (switches, action lists).
// The event values are the ones the EVENT_ globals hold.
class Listener {
  static var PRESSED:String = "pressed";
  static var ENTERED:String = "entered";
  static var EXITED:String = "exited";
  static var RELEASED:String = "released";
  static var DRAGGED:String = "dragged";
  static var CLICKED:String = "clicked";
  static var MOVED:String = "moved";
  static var ONENTER:String = "onenter";
  static var LINKED:String = "linked";

  function Listener() {
  }

  function handleEvent(e, event:String):Void {
  }
}
