// Every element sprite of a slide is bound to this class. The instance
// registers itself under its instance name; behaviours, listeners and the
// mouse handlers are set up on demand, so an element nobody uses costs nothing
// and does not catch the mouse.
class Element extends MovieClip {
  var engineReady:Boolean;
  var engineMoving:Boolean;
  var behaviours:Array;
  var listeners:Array;
  var movable:Boolean;
  var mouseReady:Boolean;
  var pressedAt:Vector;
  var wasDragged:Boolean;
  var ownColour:Object;

  function Element() {
    super();
    this.setupElement();
  }

  // Safe to call more than once; every public method calls it, so the
  // element works even when a method runs before the constructor did.
  function setupElement():Void {
    if (this.engineReady) return;
    this.engineReady = true;
    this.engineMoving = false;
    this.behaviours = new Array();
    this.listeners = new Array();
    this.movable = false;
    this.mouseReady = false;
    this.wasDragged = false;
    BehaviourEngine.getInstance().register(this);
  }

  function setMovable(flag:Boolean):Void {
    this.setupElement();
    this.movable = (flag == true);
    if (this.movable) this.setupMouse();
    BehaviourEngine.log("movable " + this._name + " " + this.movable);
  }

  function isMovable():Boolean { return this.movable == true; }

  // The element's own opacity. The switch code of an element runs before its
  // own set-up, so while a switch effect shows it "on" the opacity is only
  // remembered for the "off" state.
  var ownAlpha:Number;
  var switchAlphaOn:Boolean;

  function setAlpha(p:Number):Void {
    this.setupElement();
    if (p == undefined || isNaN(p)) return;
    this.ownAlpha = p;
    if (this.switchAlphaOn != true) this._alpha = p;
    BehaviourEngine.log("alpha " + this._name + " " + p);
  }

  function setInitialRotation(deg:Number):Void {
    this.setupElement();
    if (deg == undefined || isNaN(deg)) return;
    this._rotation = deg;
    BehaviourEngine.log("rotation " + this._name + " " + deg);
  }

  function addBehaviour(b:Behaviour):Void {
    this.setupElement();
    if (b == undefined || b == null) return;
    for (var i:Number = 0; i < this.behaviours.length; i++) {
      if (this.behaviours[i] == b) return;
    }
    this.behaviours.push(b);
    b.attach(this);
  }

  function removeBehaviour(b:Behaviour):Void {
    this.setupElement();
    ArrayOps.remove(this.behaviours, b);
  }

  // A copy, so behaviours may be added while a move runs through the list.
  function getBehaviours():Array {
    this.setupElement();
    return this.behaviours.slice();
  }

  // Mouse events go to the listeners registered for them. The engine's one
  // mouse listener finds the element under the pointer; the element itself
  // gets no button handlers, so a button inside it keeps its own states.
  function listen(listener:Listener, event:String):Void {
    this.setupElement();
    if (listener == undefined || event == undefined) return;
    for (var i:Number = 0; i < this.listeners.length; i++) {
      var l:Object = this.listeners[i];
      if (l.listener == listener && l.event == event) return;
    }
    this.listeners.push({ listener: listener, event: event });
    this.setupMouse();
  }

  function listensTo(event:String):Boolean {
    for (var i:Number = 0; i < this.listeners.length; i++) {
      if (this.listeners[i].event == event) return true;
    }
    return false;
  }

  function dispatch(event:String):Void {
    this.setupElement();
    var list:Array = this.listeners.slice();
    for (var i:Number = 0; i < list.length; i++) {
      if (list[i].event == event) list[i].listener.handleEvent(this, event);
    }
  }

  private function setupMouse():Void {
    if (this.mouseReady) return;
    this.mouseReady = true;
    BehaviourEngine.getInstance().wantMouse(this);
  }

  function mousePressed():Void {
    this.pressedAt = new Vector(this._x, this._y);
    if (this.movable) BehaviourEngine.getInstance().beginDrag(this);
    this.dispatch(Listener.PRESSED);
  }

  function mouseReleased(inside:Boolean):Void {
    if (this.movable) BehaviourEngine.getInstance().endDrag(this);
    var moved:Boolean = false;
    if (this.pressedAt != undefined) moved = !new Vector(this._x, this._y).sub(this.pressedAt).isZero();
    this.dispatch(Listener.RELEASED);
    // A press that dragged the element is not a click.
    if (inside && !moved) this.dispatch(Listener.CLICKED);
  }

  // The fill ("geo") and outline ("frame") clips of a shape; elements without
  // them (pictures, texts) are recoloured as a whole.
  function getFill() { return (typeof(this.geo) == "movieclip") ? this.geo : undefined; }

  function getOutline() { return (typeof(this.frame) == "movieclip") ? this.frame : undefined; }

  function getColour(outline:Boolean):Object {
    var sub = outline ? this.getOutline() : this.getFill();
    if (sub != undefined && sub.getColour != undefined) return sub.getColour();
    if (this.ownColour == undefined) return { r: 0, g: 0, b: 0 };
    return { r: this.ownColour.r, g: this.ownColour.g, b: this.ownColour.b };
  }

  function setColour(outline:Boolean, r:Number, g:Number, b:Number):Void {
    var sub = outline ? this.getOutline() : this.getFill();
    if (sub != undefined && sub.setColour != undefined) {
      sub.setColour(r, g, b);
      return;
    }
    this.ownColour = { r: SubElement.channel(r), g: SubElement.channel(g), b: SubElement.channel(b) };
    var c:Color = new Color(this);
    c.setRGB((this.ownColour.r << 16) | (this.ownColour.g << 8) | this.ownColour.b);
    BehaviourEngine.log("color " + this._name + " " + this.ownColour.r + " " + this.ownColour.g + " " + this.ownColour.b);
  }
}
