// Actions run one after the other, each waiting for the previous one to
// finish; then the linked list starts. A list that is running ignores a new
// start; a list whose element has left the stage stops.
class ActionList extends Listener {
  var elem;
  var hasElem:Boolean;
  var slideName:String;
  var event:String;
  var actions:Array;
  var linked:ActionList;
  var index:Number;
  var running:Boolean;
  var current:Action;
  var task:Object;

  function ActionList(e, slideName:String, event:String) {
    super();
    this.elem = e;
    this.hasElem = BehaviourEngine.alive(e);
    this.slideName = slideName;
    this.event = event;
    this.actions = new Array();
    this.linked = null;
    this.running = false;
    this.index = 0;
    this.current = null;
    this.task = null;
  }

  function addAction(a:Action):Void {
    if (a == undefined || a == null) return;
    this.actions.push(a);
  }

  function setLinkedAction(list:ActionList):Void {
    if (list == undefined || list == null) return;
    this.linked = list;
  }

  function handleEvent(e, event:String):Void {
    if (event == this.event) this.start();
  }

  private function elemGone():Boolean { return this.hasElem && !BehaviourEngine.alive(this.elem); }

  function isRunning():Boolean { return this.running; }

  function start():Void {
    if (this.running || this.elemGone()) return;
    this.running = true;
    this.index = 0;
    this.current = null;
    BehaviourEngine.log("list " + this.label() + " start");
    var self:ActionList = this;
    this.task = new Object();
    this.task.tick = function():Boolean { return self.advance(); };
    // The first actions run at once; the driver takes over when one waits.
    if (!this.advance()) ActionEngine.getInstance().addTask(this.task);
  }

  // Runs the list as far as it goes in this frame; true when it is over.
  function advance():Boolean {
    if (!this.running) return true;
    if (this.elemGone()) {
      if (this.current != null) this.current.stop();
      this.running = false;
      BehaviourEngine.log("list " + this.label() + " stopped");
      return true;
    }
    if (this.current != null) {
      if (!this.current.step()) return false;
      this.current = null;
      this.index++;
    }
    while (this.index < this.actions.length) {
      var a:Action = this.actions[this.index];
      if (!a.begin()) {
        this.current = a;
        return false;
      }
      this.index++;
    }
    this.running = false;
    BehaviourEngine.log("list " + this.label() + " end");
    // The linked list starts in the next frame, so lists linked in a circle
    // take turns frame by frame instead of looping within one frame.
    if (this.linked != null) {
      var next:ActionList = this.linked;
      var handOver:Object = new Object();
      handOver.tick = function():Boolean {
        next.start();
        return true;
      };
      ActionEngine.getInstance().addTask(handOver);
    }
    return true;
  }

  function label():String {
    var n:String = BehaviourEngine.alive(this.elem) ? this.elem._name : "?";
    return n + " " + this.event;
  }
}
