// Goes to the frame labelled with the slide name and stops there.
class GotoSlideAction extends Action {
  var slideName:String;

  function GotoSlideAction(name:String) {
    super();
    this.slideName = name;
  }

  function begin():Boolean {
    ActionEngine.getInstance().showSlide(this.slideName);
    return true;
  }
}
