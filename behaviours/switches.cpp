/*
 * Builds the frame code for the four switch kinds from one template. setProperty stores the
 * settings, which writeScript later writes into the code as literals. Each kind's make builds a
 * constant pool with poolOf and passes writeScript three writers: one that creates the switch in
 * B, an optional one that runs after the effect inside the creation guard, and one that adds the
 * element on every make. The effect is chosen at run time from the useOpacity and useColor flags,
 * with SwapImage as the fallback.
 */
#include "behaviours/switches.h"

#include "builder/movie.h"
#include "builder/script.h"
#include "common/convert.h"
#include "common/helpers.h"
#include "swf/actions.h"

namespace {

// The order is fixed: writeScript addresses these names as effectBase plus 0 to 7, so inserting or
// reordering one shifts every effect reference.
const std::vector<std::string> kEffectNames = {"effect",      "useOpacity", "useColor",  "MakeOpaque",
                                               "ChangeColor", "path",       "SwapImage", "addSwitchEffect"};

std::vector<std::string> poolOf(std::initializer_list<std::string> head, std::initializer_list<std::string> tail) {
  std::vector<std::string> pool(head);
  // The effect names always follow the head, so a head of three entries puts them at 3 to 10 and
  // starts the tail at 11.
  pool.insert(pool.end(), kEffectNames.begin(), kEffectNames.end());
  pool.insert(pool.end(), tail);
  return pool;
}

}  // namespace

// ---- TBevSwitch ------------------------------------------------------------------------------

void TBevSwitch::setProperty(const std::string& key, const std::string& value) {
  const std::string k = trimText(key);
  // Keeps the low 8 bits of the integer: 300 becomes 44 and -1 becomes 255.
  const auto low8 = [&value]() { return static_cast<uint8_t>(strToInt(value)); };
  // Failures are reported with the untrimmed key; the field keeps its previous value because the
  // throw comes before the assignment.
  try {
    if (sameTextIgnoringCase(k, "inverseSwitch")) {
      inverseSwitch_ = strToBool(value);
    } else if (sameTextIgnoringCase(k, "Typ:")) {
      type_ = value;
    } else if (sameTextIgnoringCase(k, "prevAndNext")) {
      prevAndNext_ = strToBool(value);
    } else if (sameTextIgnoringCase(k, "onRed")) {
      onRed_ = low8();
    } else if (sameTextIgnoringCase(k, "onGreen")) {
      onGreen_ = low8();
    } else if (sameTextIgnoringCase(k, "onBlue")) {
      onBlue_ = low8();
    } else if (sameTextIgnoringCase(k, "onBGRed")) {
      onBGRed_ = low8();
    } else if (sameTextIgnoringCase(k, "onBGGreen")) {
      onBGGreen_ = low8();
    } else if (sameTextIgnoringCase(k, "onBGBlue")) {
      onBGBlue_ = low8();
    } else if (sameTextIgnoringCase(k, "onOpacity")) {
      onOpacity_ = low8();
    } else if (sameTextIgnoringCase(k, "useColor")) {
      useColor_ = strToBool(value);
    } else if (sameTextIgnoringCase(k, "useOpacity")) {
      useOpacity_ = strToBool(value);
    } else if (sameTextIgnoringCase(k, "useImage")) {
      useImage_ = strToBool(value);
    }
  } catch (const EConvertError&) {
    reportConversionFailure("TBevSwitch.setProperty", key, value);
  }
}

void TBevSwitch::make(const std::string& /*elementName*/, uint8_t /*order*/, const std::string& /*value*/,
                      TFlashMovie& /*movie*/) {}

void TBevSwitch::writeScript(TFlashMovie& movie, const std::vector<std::string>& pool, uint8_t effectBase,
                             const TWriter& create, const TWriter& afterEffect, const TWriter& addMember) const {
  TFlashActionScript& script = movie.FrameActions();
  script.ConstantPool(pool);
  TSWFActionIf* guard = writeCreationGuard(script, 0);
  create(script);

  // Gives the pool index of the k-th effect name; with effectBase 3, c(7) is 10,
  // "addSwitchEffect".
  const auto c = [effectBase](int k) { return static_cast<uint8_t>(effectBase + k); };
  // var effect; var useOpacity = ...; var useColor = ...;
  script.Push({c(0)}, {ptConstant8});
  // DefineLocal2 declares effect without a value; the two DefineLocal calls then give useOpacity
  // and useColor the stored flags as literals.
  script.DefineLocal2();
  script.Push({c(1), useOpacity_}, {ptConstant8, ptBoolean});
  script.DefineLocal();
  script.Push({c(2), useColor_}, {ptConstant8, ptBoolean});
  script.DefineLocal();
  // if (useOpacity) effect = new MakeOpaque(onOpacity);
  writeGet(script, c(1));
  script.Not();
  // Not inverts the flag, so If jumps to the colour test when useOpacity is false.
  TSWFActionIf* notOpacity = script.If();
  // NewObject pops "MakeOpaque", the count 1 and onOpacity; effect, pushed first, receives the
  // object through SetVariable.
  script.Push({c(0), int32_t{onOpacity_}, int32_t{1}, c(3)}, {ptConstant8, ptInteger, ptInteger, ptConstant8});
  script.NewObject();
  script.SetVariable();
  TSWFActionJump* opacityDone = script.Jump();
  // else if (useColor) effect = new ChangeColor(onRed, onGreen, onBlue);
  script.SetMarker(notOpacity->Marker(), false);
  writeGet(script, c(2));
  script.Not();
  TSWFActionIf* notColour = script.If();
  // The components are pushed blue first so that NewObject pops them as red, green, blue.
  script.Push({c(0), int32_t{onBlue_}, int32_t{onGreen_}, int32_t{onRed_}, int32_t{3}, c(4)},
              {ptConstant8, ptInteger, ptInteger, ptInteger, ptInteger, ptConstant8});
  script.NewObject();
  script.SetVariable();
  TSWFActionJump* colourDone = script.Jump();
  // else effect = new SwapImage("path");
  script.SetMarker(notColour->Marker(), false);
  // The argument is the constant "path" itself, a string, not the value of a variable.
  script.Push({c(0), c(5), int32_t{1}, c(6)}, {ptConstant8, ptConstant8, ptInteger, ptConstant8});
  script.NewObject();
  script.SetVariable();
  script.SetMarker(opacityDone->Marker(), false);
  // Both jumps end here, so exactly one branch has assigned effect before it is added to B.
  script.SetMarker(colourDone->Marker(), false);
  // B.addSwitchEffect(effect)
  writeGet(script, c(0));
  writeMethodCall(script, 1, 0, c(7));
  // afterEffect may be empty (the radio and counting switches pass nullptr) and still sits inside
  // the guard, before its marker.
  if (afterEffect) afterEffect(script);
  script.SetMarker(guard->Marker(), false);
  // addMember is outside the guard, so it runs on every make and adds the current element.
  addMember(script);
}

void TBevSwitch::writeAddElemWithOrder(TFlashActionScript& script, uint8_t order, uint8_t elementConstant,
                                       uint8_t addElemConstant) {
  // CallMethod pops the method name, B, the count 2, then E and o, so E is the first argument; B
  // is read from pool index 0, which every pool built here holds.
  script.Push({int32_t{order}, elementConstant}, {ptInteger, ptConstant8});
  script.GetVariable();
  script.Push({int32_t{2}, uint8_t{0}}, {ptInteger, ptConstant8});
  script.GetVariable();
  script.Push({addElemConstant}, {ptConstant8});
  script.CallMethod();
  script.Pop();
}

// ---- the four kinds --------------------------------------------------------------------------

void TBevOnOff::make(const std::string& elementName, uint8_t /*order*/, const std::string& /*value*/,
                     TFlashMovie& movie) {
  // Pool: 0 B, 1 T, 2 "OnOffSwitch", 3..10 the effect names, 11 M, 12 "setMaster", 13 E, 14 "addElem".
  writeScript(
      movie, poolOf({getName(), getType(), "OnOffSwitch"}, {master_, "setMaster", elementName, "addElem"}), 3,
      [this](TFlashActionScript& script) {
        // NewObject pops "OnOffSwitch", the count 2, then T and the inverse flag, giving new
        // OnOffSwitch(T, inverse).
        script.Push({uint8_t{0}, getInverseSwitch(), uint8_t{1}, int32_t{2}, uint8_t{2}},
                    {ptConstant8, ptBoolean, ptConstant8, ptInteger, ptConstant8});
        script.NewObject();
        // DefineLocal declares B as a local, whereas the radio and counting switches use
        // SetVariable.
        script.DefineLocal();
      },
      [](TFlashActionScript& script) {
        writeGet(script, 11);
        writeMethodCall(script, 1, 0, 12);  // B.setMaster(M)
      },
      [this, &elementName](TFlashActionScript& script) {
        writeGet(script, 13);
        writeMethodCall(script, 1, 0, 14);  // B.addElem(E)
        // The master's own script names it again: a master on a later frame
        // than the first member was undefined when the switch was created.
        if (!master_.empty() && elementName == master_) {
          // Runs only when a non-empty master is this element; for any other element, or when no
          // master is set, only addElem is written.
          writeGet(script, 11);
          writeMethodCall(script, 1, 0, 12);  // B.setMaster(M)
        }
      });
}

void TBevRadio::make(const std::string& elementName, uint8_t order, const std::string& /*value*/,
                     TFlashMovie& movie) {
  // Pool: 0 B, 1 T, 2 "RadioSwitch", 3..10 the effect names, 11 E, 12 "addElem".
  writeScript(
      movie, poolOf({getName(), getType(), "RadioSwitch"}, {elementName, "addElem"}), 3,
      [this](TFlashActionScript& script) {
        // Same constructor as the on-off switch, but SetVariable stores B.
        script.Push({uint8_t{0}, getInverseSwitch(), uint8_t{1}, int32_t{2}, uint8_t{2}},
                    {ptConstant8, ptBoolean, ptConstant8, ptInteger, ptConstant8});
        script.NewObject();
        script.SetVariable();
      },
      nullptr, [order](TFlashActionScript& script) { writeAddElemWithOrder(script, order, 11, 12); });
}

void TBevSwitch::writeCountingScript(TFlashMovie& movie, const char* className, const std::string& elementName,
                                     uint8_t order) const {
  // Pool: 0 B, 1 class, 2..9 the effect names, 10 E, 11 "addElem".
  writeScript(
      movie, poolOf({getName(), className}, {elementName, "addElem"}), 2,
      [this](TFlashActionScript& script) {
        // B = new <class>(inverse, prevAndNext)
        script.Push({uint8_t{0}, prevAndNext_, inverseSwitch_, int32_t{2}, uint8_t{1}},
                    {ptConstant8, ptBoolean, ptBoolean, ptInteger, ptConstant8});
        // Pushing prevAndNext before inverse makes NewObject pass inverse first.
        script.NewObject();
        script.SetVariable();
      },
      nullptr, [order](TFlashActionScript& script) { writeAddElemWithOrder(script, order, 10, 11); });
}

void TBevCyclic::make(const std::string& elementName, uint8_t order, const std::string& /*value*/,
                      TFlashMovie& movie) {
  // CyclicSwitch and SequenceSwitch differ only in the class name passed here.
  writeCountingScript(movie, "CyclicSwitch", elementName, order);
}

void TBevSequence::make(const std::string& elementName, uint8_t order, const std::string& /*value*/,
                        TFlashMovie& movie) {
  writeCountingScript(movie, "SequenceSwitch", elementName, order);
}
