// An action list started by an event of its element: a mouse event, its
// appearance on stage (started in the next frame, after the frame script has
// added the actions) or, for "linked", only by another list handing over.
class LinkedActionList extends ActionList {
  function LinkedActionList(e, slideName:String, event:String) {
    super(e, slideName, event);
    if (event == undefined || event == Listener.LINKED) return;
    if (event == Listener.ONENTER) {
      var self:LinkedActionList = this;
      var later:Object = new Object();
      later.tick = function():Boolean {
        self.start();
        return true;
      };
      ActionEngine.getInstance().addTask(later);
      return;
    }
    if (BehaviourEngine.alive(e)) e.listen(this, event);
  }
}
