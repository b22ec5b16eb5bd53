class PrevSlideAction extends Action {
  function PrevSlideAction() {
    super();
  }

  function begin():Boolean {
    ActionEngine.getInstance().showPrevSlide();
    return true;
  }
}
