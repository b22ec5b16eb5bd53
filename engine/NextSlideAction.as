class NextSlideAction extends Action {
  function NextSlideAction() {
    super();
  }

  function begin():Boolean {
    ActionEngine.getInstance().showNextSlide();
    return true;
  }
}
