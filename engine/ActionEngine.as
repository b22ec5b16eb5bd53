// The one frame driver and the slide navigation. Everything that runs over
// several frames (drags, delayed moves, action lists, animations) is a task
// with a tick() that returns true when it is finished; the driver clip's
// onEnterFrame exists only while there are tasks.
class ActionEngine {
  static var instance:ActionEngine;
  static var DRIVER_NAME:String = "__engineDriver";
  static var DRIVER_DEPTH:Number = 1048000;

  var tasks:Array;
  var driver:MovieClip;
  var ticking:Boolean;

  function ActionEngine() {
    this.tasks = new Array();
    this.driver = null;
    this.ticking = false;
  }

  static function getInstance():ActionEngine {
    if (ActionEngine.instance == undefined) ActionEngine.instance = new ActionEngine();
    return ActionEngine.instance;
  }

  function addTask(task:Object):Void {
    if (task == undefined) return;
    this.tasks.push(task);
    this.wake();
  }

  function removeTask(task:Object):Void {
    ArrayOps.remove(this.tasks, task);
  }

  function hasTasks():Boolean { return this.tasks.length > 0; }

  private function wake():Void {
    if (this.driver == null || this.driver._parent == undefined) {
      this.driver = _root.createEmptyMovieClip(ActionEngine.DRIVER_NAME, ActionEngine.DRIVER_DEPTH);
    }
    if (this.driver.onEnterFrame == undefined) {
      this.driver.onEnterFrame = function() {
        ActionEngine.getInstance().tick();
      };
    }
  }

  // Runs every task once; tasks added meanwhile first run in the next frame.
  function tick():Void {
    if (this.ticking) return;
    this.ticking = true;
    var running:Array = this.tasks;
    this.tasks = new Array();
    var keep:Array = new Array();
    for (var i:Number = 0; i < running.length; i++) {
      var t:Object = running[i];
      if (t.cancelled) continue;
      if (!t.tick()) keep.push(t);
    }
    this.tasks = keep.concat(this.tasks);
    this.ticking = false;
    if (this.tasks.length == 0 && this.driver != null) delete this.driver.onEnterFrame;
  }

  // Slides are frames of the main timeline; moving stops there.
  function showFrame(frame:Number):Void {
    var last:Number = _root._totalframes;
    if (isNaN(frame)) return;
    if (frame > last) frame = last;
    if (frame < 1) frame = 1;
    _root.gotoAndStop(frame);
    BehaviourEngine.log("slide " + _root._currentframe);
  }

  function showNextSlide():Void { this.showFrame(_root._currentframe + 1); }

  function showPrevSlide():Void { this.showFrame(_root._currentframe - 1); }

  function showSlide(label:String):Void {
    if (label == undefined || label == "") return;
    _root.gotoAndStop(label);
    BehaviourEngine.log("slide " + _root._currentframe);
  }
}
