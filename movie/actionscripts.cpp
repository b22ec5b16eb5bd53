#include "movie/actionscripts.h"

#include <utility>

#include "builder/script.h"
#include "builder/sprite.h"
#include "common/helpers.h"
#include "swf/actions.h"

namespace {

// The values of one push, collected in order. Pool references take the 8-bit
// form up to index 255 and the 16-bit one above, so a move step of any
// number of pieces addresses its whole pool.
class TPush {
 public:
  TPush& pool(uint16_t k) {
    if (k <= 0xFF) return add(static_cast<uint8_t>(k), ptConstant8);
    return add(k, ptConstant16);
  }
  TPush& text(const std::string& s) { return add(s, ptString); }
  TPush& number(double d) { return add(d, ptDouble); }
  TPush& integer(int32_t i) { return add(i, ptInteger); }
  TPush& boolean(bool b) { return add(b, ptBoolean); }
  void to(TFlashActionScript& script) const { script.Push(values_, types_); }

 private:
  TPush& add(TSWFVariant value, uint8_t type) {
    values_.push_back(std::move(value));
    types_.push_back(type);
    return *this;
  }
  std::vector<TSWFVariant> values_;
  std::vector<uint8_t> types_;
};

bool isHorizontal(const std::string& direction) {
  return sameTextIgnoringCase(direction, "horizontal");
}

// target = new Array(_root[prefix + n(c-1)], ..., _root[prefix + n0]): the
// first name is pushed first, so the player hands it in as the last argument.
void writeClipArray(TFlashActionScript& script, uint16_t target, const std::string& prefix,
                    const std::vector<std::string>& pieces) {
  TPush().pool(target).pool(0).to(script);
  script.GetVariable();
  TPush().text(prefix + pieces[0]).to(script);
  script.GetMember();
  for (size_t i = 1; i < pieces.size(); ++i) {
    TPush().pool(0).to(script);
    script.GetVariable();
    TPush().text(prefix + pieces[i]).to(script);
    script.GetMember();
  }
  TPush().integer(static_cast<int32_t>(pieces.size())).pool(1).to(script);
  script.NewObject();
  script.SetVariable();
}

// if (_root[arrangementName] == "x") list.sort(orderX) else list.sort(orderY);
// the pool indices are the caller's.
void writeAxisSort(TFlashActionScript& script, uint16_t root, uint16_t arrangementName, uint16_t x,
                   uint16_t orderX, uint16_t orderY, uint16_t list, uint16_t sort) {
  TPush().pool(root).to(script);
  script.GetVariable();
  TPush().pool(arrangementName).to(script);
  script.GetMember();
  TPush().pool(x).to(script);
  script.Equals2();
  script.Not();
  TSWFActionIf* notX = script.If();
  TPush().pool(orderX).to(script);
  script.GetVariable();
  TPush().integer(1).pool(list).to(script);
  script.GetVariable();
  TPush().pool(sort).to(script);
  script.CallMethod();
  script.Pop();
  TSWFActionJump* done = script.Jump();
  script.SetMarker(notX->Marker(), false);
  TPush().pool(orderY).to(script);
  script.GetVariable();
  TPush().integer(1).pool(list).to(script);
  script.GetVariable();
  TPush().pool(sort).to(script);
  script.CallMethod();
  script.Pop();
  script.SetMarker(done->Marker(), false);
}

// _root[prefix + name]._visible = false for every name.
void writeHideMarks(TFlashActionScript& script, const std::string& prefix, const std::vector<std::string>& pieces) {
  for (const std::string& name : pieces) {
    TPush().text("_root").to(script);
    script.GetVariable();
    TPush().text(prefix + name).to(script);
    script.GetMember();
    TPush().text("_visible").boolean(false).to(script);
    script.SetMember();
  }
}

}  // namespace

TSwfActionScripts& TSwfActionScripts::getInstance() {
  static TSwfActionScripts instance;
  return instance;
}

void TSwfActionScripts::addKeyNavigation(TFlashPlaceObject& placement) {
  TFlashActionScript& script = placement.OnKeyDown();
  script.ConstantPool({"Key", "getCode", "ActionEngine", "getInstance", "showNextSlide", "showPrevSlide"});
  // if (Key.getCode() == code) ActionEngine.getInstance().<method>();
  const auto keyTest = [&script](int32_t code, uint16_t method) {
    TPush().number(0).pool(0).to(script);
    script.GetVariable();
    TPush().pool(1).to(script);
    script.CallMethod();
    TPush().integer(code).to(script);
    script.Equals2();
    script.Not();
    TSWFActionIf* other = script.If();
    TPush().number(0).number(0).pool(2).to(script);
    script.GetVariable();
    TPush().pool(3).to(script);
    script.CallMethod();
    TPush().pool(method).to(script);
    script.CallMethod();
    script.Pop();
    script.SetMarker(other->Marker(), false);
  };
  keyTest(13, 4);
  keyTest(8, 5);
}

void TSwfActionScripts::addArrangeInit(TFlashActionScript& script, const std::string& direction,
                                       const std::string& arrangement, const std::vector<std::string>& pieces) {
  if (pieces.empty()) return;
  const std::string variable = "arrangement" + arrangement;
  script.ConstantPool({"_root", "Array", "refArray", "trueArray", "falseArray", variable, "x", "orderX", "orderY",
                       "sort", "mixIt"});
  TPush().pool(0).to(script);
  script.GetVariable();
  TPush().text(variable).text(isHorizontal(direction) ? "x" : "y").to(script);
  script.SetMember();
  writeClipArray(script, 2, "", pieces);
  writeClipArray(script, 3, "true_", pieces);
  writeClipArray(script, 4, "false_", pieces);
  writeAxisSort(script, 0, 5, 6, 7, 8, 2, 9);
  // mixIt(_root["arrangement" + A], refArray)
  TPush().pool(2).to(script);
  script.GetVariable();
  TPush().pool(0).to(script);
  script.GetVariable();
  TPush().pool(5).to(script);
  script.GetMember();
  TPush().integer(2).pool(10).to(script);
  script.CallFunction();
  script.Pop();
}

void TSwfActionScripts::addCheckScript(TFlashButton& button, const std::string& arrangement) {
  TFlashActionScript& script = button.OnRelease();
  script.ConstantPool({"checkArray", "refArray", "slice", "_root", "arrangement" + arrangement, "x", "orderX", "sort",
                       "orderY", "falseArray", "trueArray", "showOrHide"});
  // var checkArray = refArray.slice();
  TPush().pool(0).number(0).pool(1).to(script);
  script.GetVariable();
  TPush().pool(2).to(script);
  script.CallMethod();
  script.DefineLocal();
  writeAxisSort(script, 3, 4, 5, 6, 8, 0, 7);
  // showOrHide(refArray, checkArray, trueArray, falseArray)
  for (uint16_t k : {9, 10, 0, 1}) {
    TPush().pool(k).to(script);
    script.GetVariable();
  }
  TPush().integer(4).pool(11).to(script);
  script.CallFunction();
  script.Pop();
}

void TSwfActionScripts::addArrangeFrameScript(TFlashActionScript& script, int frame,
                                              const std::vector<std::string>& pieces) {
  switch (frame) {
    case 1:
      script.Stop();
      TPush().text("loops").number(0).to(script);
      script.SetVariable();
      break;
    case 2:
      addMoveStep(script, pieces);
      break;
    case 3:
      addMoveStep(script, pieces);
      addLoopControl(script);
      break;
    default:
      break;
  }
}

void TSwfActionScripts::addMoveStep(TFlashActionScript& script, const std::vector<std::string>& pieces) {
  std::vector<std::string> pool = {"loops", "_root"};
  pool.reserve(2 + 5 * pieces.size());
  for (const std::string& name : pieces) {
    pool.insert(pool.end(), {name, "_x", "xdiv" + name, "_y", "ydiv" + name});
  }
  script.ConstantPool(pool);
  // loops = loops + 1
  TPush().pool(0).pool(0).to(script);
  script.GetVariable();
  script.Increment();
  script.SetVariable();
  for (size_t i = 0; i < pieces.size(); ++i) {
    const auto k = static_cast<uint16_t>(5 * i + 2);
    // _root[name]._x = _root[name]._x + _root["xdiv" + name], the same for _y.
    for (uint16_t axis : {uint16_t(k + 1), uint16_t(k + 3)}) {
      TPush().pool(1).to(script);
      script.GetVariable();
      TPush().pool(k).to(script);
      script.GetMember();
      TPush().pool(axis).pool(1).to(script);
      script.GetVariable();
      TPush().pool(k).to(script);
      script.GetMember();
      TPush().pool(axis).to(script);
      script.GetMember();
      TPush().pool(1).to(script);
      script.GetVariable();
      TPush().pool(static_cast<uint16_t>(axis + 1)).to(script);
      script.GetMember();
      script.Add2();
      script.SetMember();
    }
  }
}

void TSwfActionScripts::addLoopControl(TFlashActionScript& script) {
  // if (loops < 20) gotoAndPlay(2) else gotoAndStop(1), frames 0-based here.
  TPush().pool(0).to(script);
  script.GetVariable();
  TPush().integer(20).to(script);
  script.Less2();
  script.Not();
  TSWFActionIf* finished = script.If();
  script.GotoFrame(1);
  script.Play();
  TSWFActionJump* done = script.Jump();
  script.SetMarker(finished->Marker(), false);
  script.GotoFrame(0);
  script.SetMarker(done->Marker(), false);
}

void TSwfActionScripts::addPieceTargetScript(TFlashPlaceObject& placement, const std::string& piece) {
  TFlashActionScript& script = placement.OnLoad();
  script.ConstantPool({"_root", "target" + piece + "_x", "this", "_x", "target" + piece + "_y", "_y"});
  // _root["target" + P + axis] = this[axis]: pool 1 with 3 (_x), 4 with 5 (_y).
  for (auto [target, axis] : {std::pair<uint16_t, uint16_t>{1, 3}, {4, 5}}) {
    TPush().pool(0).to(script);
    script.GetVariable();
    TPush().pool(target).pool(2).to(script);
    script.GetVariable();
    TPush().pool(axis).to(script);
    script.GetMember();
    script.SetMember();
  }
  TPush().text("_root").to(script);
  script.GetVariable();
  TPush().text("target").to(script);
  script.GetMember();
  TPush().text("_x").to(script);
  script.GetMember();
  script.Trace();
}

void TSwfActionScripts::addHidePicsFunction(TFlashPlaceObject& placement, const std::vector<std::string>& pieces) {
  TFlashActionScript& script = placement.OnLoad();
  TSWFActionDefineFunction* function = script.DefineFunction("hidePics", {});
  writeHideMarks(script, "false_", pieces);
  writeHideMarks(script, "true_", pieces);
  script.SetMarker(function->Marker(), false);
}
