/*
 * Writes the flash byte code that creates action lists and their actions in the script of the
 * frame being built. Each behaviour first collects its settings through setProperty, with keys
 * trimmed and mostly matched in any case, and make later reads only those stored fields.
 * TBevActionList, TBevDelay and TBevArrangeTask declare a constant pool and refer to its entries
 * by 8-bit index. The actions derived from TBevAction push literal strings instead and end with
 * writeAddAction, which appends the object left on the stack to the list named by actionList_.
 */
#include "behaviours/actions.h"

#include <utility>

#include "builder/movie.h"
#include "builder/script.h"
#include "common/convert.h"
#include "common/helpers.h"

namespace {

}  // namespace

// ---- TBevActionList --------------------------------------------------------------------------

std::string TBevActionList::eventFor(const std::string& value) {
  // The setting text must match exactly, in case too, unlike the keys in setProperty.
  static const std::pair<const char*, const char*> events[] = {
      {"mPressed", "EVENT_MPRESSED"}, {"mEntered", "EVENT_MENTERED"},   {"mExited", "EVENT_MEXITED"},
      {"mReleased", "EVENT_MRELEASED"}, {"mDragged", "EVENT_MDRAGGED"}, {"mClicked", "EVENT_MCLICKED"},
      {"mMoved", "EVENT_MMOVED"},     {"onEnter", "EVENT_ONENTER"},     {"linked", "EVENT_LINKED"},
  };
  for (const auto& [text, event] : events) {
    if (value == text) return event;
  }
  // An empty result means the text is unknown; setProperty then keeps the event it had.
  return "";
}

void TBevActionList::setProperty(const std::string& rawKey, const std::string& value) {
  const std::string key = trimText(rawKey);
  if (sameTextIgnoringCase(key, "eventType")) {
    const std::string event = eventFor(value);
    // For example "mClicked" stores "EVENT_MCLICKED", while "mclicked" gives an empty string and
    // event_ stays as it was (empty by default).
    if (!event.empty()) event_ = event;
  } else if (sameTextIgnoringCase(key, "elemName")) {
    elementName_ = value;
  } else if (sameTextIgnoringCase(key, "slideName")) {
    slideName_ = value;
  }
}

void TBevActionList::make(const std::string& elementName, uint8_t /*order*/, const std::string& /*value*/,
                          TFlashMovie& movie) {
  // Pool: 0 "slide_name", 1 slide, 2 B, 3 event, 4 E, 5 "LinkedActionList".
  TFlashActionScript& script = movie.FrameActions();
  // The pushes below name entries by index (slide_name 0, slide 1, B 2, event 3, E 4, class 5), so
  // reordering this list changes which values they fetch.
  script.ConstantPool({"slide_name", slideName_, getName(), event_, elementName, "LinkedActionList"});
  script.Push({uint8_t{0}, uint8_t{1}}, {ptConstant8, ptConstant8});
  script.DefineLocal();  // var slide_name = slide
  // var B = new LinkedActionList(E, slide_name, event): an empty event reads
  // as undefined, and such a list never starts.
  script.Push({uint8_t{2}, uint8_t{3}}, {ptConstant8, ptConstant8});
  // B stays lower on the stack as the name for the final DefineLocal; GetVariable turns the
  // event's name, such as EVENT_MCLICKED, into the engine's value.
  script.GetVariable();
  writeGet(script, 0);
  writeGet(script, 4);
  // NewObject pops the class name and the count 3, then takes arguments from the top: E,
  // slide_name, event, which is why they were pushed in reverse order.
  script.Push({int32_t{3}, uint8_t{5}}, {ptInteger, ptConstant8});
  script.NewObject();
  script.DefineLocal();
}

// ---- TBevAction ------------------------------------------------------------------------------

bool TBevAction::setActionList(const std::string& key, const std::string& value) {
  // False lets callers go on to test their own keys; callers pass the key already trimmed.
  if (!sameTextIgnoringCase(key, "actionList")) return false;
  actionList_ = value;
  return true;
}

void TBevAction::setProperty(const std::string& key, const std::string& value) {
  setActionList(trimText(key), value);
}

void TBevAction::writeAddAction(TFlashActionScript& script) const {
  // The action object is already on the stack as the single argument; Pop drops addAction's return
  // value so the stack stays balanced.
  script.Push({int32_t{1}, actionList_}, {ptInteger, ptString});
  script.GetVariable();
  script.Push({std::string("addAction")}, {ptString});
  script.CallMethod();
  script.Pop();
}

// ---- TBevDelay -------------------------------------------------------------------------------

void TBevDelay::setProperty(const std::string& rawKey, const std::string& value) {
  const std::string key = trimText(rawKey);
  // The shared list key is checked first; the other keys are tried only when it does not match.
  if (setActionList(key, value)) return;
  if (sameTextIgnoringCase(key, "actionList2")) {
    actionList2_ = value;
  } else if (sameTextIgnoringCase(key, "actionList3")) {
    actionList3_ = value;
  } else if (sameTextIgnoringCase(key, "length")) {
    try {
      // On a failed conversion length_ keeps its previous value, 0 by default, and a warning is
      // logged.
      length_ = strToInt(value);
    } catch (const EConvertError&) {
      reportConversionFailure("TBevDelay.setProperty", key, value);
    }
  }
}

void TBevDelay::make(const std::string& /*elementName*/, uint8_t /*order*/, const std::string& /*value*/,
                     TFlashMovie& movie) {
  // Pool: 0 L2, 1 L, 2 "setLinkedAction", 3 "Pause", 4 "addAction", 5 L3.
  TFlashActionScript& script = movie.FrameActions();
  script.ConstantPool({actionList2_, actionList_, "setLinkedAction", "Pause", "addAction", actionList3_});
  // L2's object is the argument; writeMethodCall then calls setLinkedAction on L (index 1).
  writeGet(script, 0);
  writeMethodCall(script, 1, 1, 2);  // L.setLinkedAction(L2)
  // Stack: length, count 1, "Pause" from the pool, so NewObject builds Pause(length) and leaves it
  // as the argument for the call on L2.
  script.Push({length_, int32_t{1}, uint8_t{3}}, {ptInteger, ptInteger, ptConstant8});
  script.NewObject();
  writeMethodCall(script, 1, 0, 4);  // L2.addAction(new Pause(length))
  writeGet(script, 5);
  writeMethodCall(script, 1, 0, 2);  // L2.setLinkedAction(L3)
}

// ---- hide and show ---------------------------------------------------------------------------

void TBevVisibilityAction::setProperty(const std::string& rawKey, const std::string& value) {
  const std::string key = trimText(rawKey);
  if (setActionList(key, value)) return;
  // Exact match only, so "Elem" is ignored.
  if (key == "elem") element_ = value;
}

void TBevVisibilityAction::make(const std::string& /*elementName*/, uint8_t /*order*/,
                                const std::string& /*value*/, TFlashMovie& movie) {
  TFlashActionScript& script = movie.FrameActions();
  // The element's object, fetched by name, is the only argument; count 1 and the class name
  // follow.
  script.Push({element_}, {ptString});
  script.GetVariable();
  script.Push({int32_t{1}, std::string(engineClass_)}, {ptInteger, ptString});
  script.NewObject();
  writeAddAction(script);
}

// ---- slide actions ---------------------------------------------------------------------------

void TBevStepSlideAction::make(const std::string& /*elementName*/, uint8_t /*order*/,
                               const std::string& /*value*/, TFlashMovie& movie) {
  TFlashActionScript& script = movie.FrameActions();
  script.Push({0.0, std::string(engineClass_)}, {ptDouble, ptString});
  script.NewObject();
  writeAddAction(script);
}

void TBevGotoSlideAction::setProperty(const std::string& rawKey, const std::string& value) {
  const std::string key = trimText(rawKey);
  if (setActionList(key, value)) return;
  if (key == "slide_name") slideName_ = value;
}

void TBevGotoSlideAction::make(const std::string& /*elementName*/, uint8_t /*order*/,
                               const std::string& /*value*/, TFlashMovie& movie) {
  TFlashActionScript& script = movie.FrameActions();
  // The slide name goes out as a plain string, not a variable lookup, so the engine receives the
  // text itself.
  script.Push({slideName_, int32_t{1}, std::string("GotoSlideAction")}, {ptString, ptInteger, ptString});
  script.NewObject();
  writeAddAction(script);
}

// ---- TBevArrangeTask -------------------------------------------------------------------------

void TBevArrangeTask::setProperty(const std::string& rawKey, const std::string& value) {
  const std::string key = trimText(rawKey);
  if (sameTextIgnoringCase(key, "ARRANGETYPE")) {
    arrangeType_ = value;
  } else if (key == "TRIES") {
    try {
      // Only the low 8 bits are kept: "300" gives 300 & 0xFF = 44, and "-1" gives 255.
      tries_ = static_cast<uint8_t>(strToInt(value) & 0xFF);
    } catch (const EConvertError&) {
      reportConversionFailure("TBevArrangeTask.setProperty", key, value);
    }
  }
}

void TBevArrangeTask::make(const std::string& elementName, uint8_t /*order*/, const std::string& value,
                           TFlashMovie& movie) {
  // Pool: 0 B, 1 arrange type, 2 "ArrangeTask", 3 V, 4 E, 5 "addElem".
  TFlashActionScript& script = movie.FrameActions();
  script.ConstantPool({getName(), arrangeType_, "ArrangeTask", value, elementName, "addElem"});
  // The If jumps to its marker when B is already defined, so the task is created once even when
  // several elements are associated with it.
  TSWFActionIf* guard = writeCreationGuard(script, 0);
  // Stack: B's name, tries, arrange type, count 2, "ArrangeTask"; the arguments from the top are
  // arrange type, then tries.
  script.Push({uint8_t{0}, int32_t{tries_}, uint8_t{1}, int32_t{2}, uint8_t{2}},
              {ptConstant8, ptInteger, ptConstant8, ptInteger, ptConstant8});
  script.NewObject();
  script.DefineLocal();  // var B = new ArrangeTask(arrange type, tries)
  // The marker goes after DefineLocal so that the If skips exactly the creation code.
  script.SetMarker(guard->Marker(), false);
  // V is pushed before E, so addElem receives E as its first argument and V's value as its second.
  writeGet(script, 3);
  writeGet(script, 4);
  writeMethodCall(script, 2, 0, 5);  // B.addElem(E, V)
}
