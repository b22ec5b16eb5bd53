/*
 * Emits the frame code that creates the runtime engine's drag-constraint objects and links each
 * one to the element being made. Each make takes the frame's action script and usually sets a
 * constant pool whose index order the later pushes depend on. It then writes stack operations,
 * pushing arguments last-first and then their count and the class or method name. Sync, Group and
 * Push put their creation behind writeCreationGuard, while Restriction and Wall create a new
 * object on every make.
 */
#include "behaviours/constraints.h"

#include "builder/movie.h"
#include "builder/script.h"
#include "common/convert.h"
#include "common/helpers.h"

namespace {

// B = new <class>(M) behind the creation guard. Pool layout shared by Group and
// Push: 0 B, 1 M, 2 class name.
void writeCreateWithMaster(TFlashActionScript& script, TSWFActionIf* guard) {
  // Pushes B's name and then M's name, which GetVariable swaps for M's value; B's name stays
  // underneath as the target of SetVariable.
  script.Push({uint8_t{0}, uint8_t{1}}, {ptConstant8, ptConstant8});
  script.GetVariable();
  script.Push({int32_t{1}, uint8_t{2}}, {ptInteger, ptConstant8});
  // NewObject pops the class name, the count 1 and then M's value, so the object is built with M
  // as its one argument.
  script.NewObject();
  script.SetVariable();
  // The guard's jump lands here, just after the assignment, so only the creation is skipped and
  // the calls each caller writes next run on both paths.
  script.SetMarker(guard->Marker(), false);
}

}  // namespace

// ---- TBevSync --------------------------------------------------------------------------------

void TBevSync::setProperty(const std::string& key, const std::string& value) {
  // Every test is made; a key matching none is ignored.
  try {
    // A value that fails to convert throws before the assignment, so the field keeps its previous
    // value.
    if (sameTextIgnoringCase(key, "Rotation")) rotation_ = strToInt(value);
    if (sameTextIgnoringCase(key, "Acceleration")) acceleration_ = strToInt(value);
    if (sameTextIgnoringCase(key, "Delay")) delay_ = strToInt(value);
    if (sameTextIgnoringCase(key, "Synchronize both")) synchronizeBoth_ = strToBool(value);
  } catch (const EConvertError&) {
    reportConversionFailure("TBevSync.setProperty", key, value);
  }
}

void TBevSync::make(const std::string& elementName, uint8_t /*order*/, const std::string& /*value*/,
                    TFlashMovie& movie) {
  // Pool: 0 B, 1 "Sync", 2 E, 3 "addElem", 4 M, 5 "setMasterElem", 6 "addBehaviour".
  TFlashActionScript& script = movie.FrameActions();
  script.ConstantPool({getName(), "Sync", elementName, "addElem", master_, "setMasterElem", "addBehaviour"});
  TSWFActionIf* guard = writeCreationGuard(script, 0);
  // NewObject pops "Sync", the count 4 and then rotation, acceleration, synchronizeBoth and delay,
  // so the arguments are pushed in reverse of the constructor order.
  script.Push({uint8_t{0}, delay_, synchronizeBoth_, acceleration_, rotation_, int32_t{4}, uint8_t{1}},
              {ptConstant8, ptInteger, ptBoolean, ptInteger, ptInteger, ptInteger, ptConstant8});
  script.NewObject();
  script.SetVariable();
  script.SetMarker(guard->Marker(), false);
  writeGet(script, 2);
  writeMethodCall(script, 1, 0, 3);  // B.addElem(E)
  writeGet(script, 4);
  writeMethodCall(script, 1, 0, 5);  // B.setMasterElem(M)
  writeGet(script, 0);
  writeMethodCall(script, 1, 2, 6);  // E.addBehaviour(B)
}

// ---- TBevDragRestrict ------------------------------------------------------------------------

void TBevDragRestrict::setProperty(const std::string& key, const std::string& value) {
  try {
    if (sameTextIgnoringCase(key, "Statements")) statements_ = value;
    if (sameTextIgnoringCase(key, "PathRotation")) pathRotation_ = strToInt(value);
  } catch (const EConvertError&) {
    reportConversionFailure("TBevDragRestrict.setProperty", key, value);
  }
}

int32_t TBevDragRestrict::restrictionAngle() const {
  // The test is exact and case-sensitive, unlike the key match in setProperty: "Vertical" with
  // PathRotation 30 gives 120, while "vertical" gives 30.
  if (statements_ != "Vertical") return pathRotation_;
  // The addition is done in unsigned arithmetic, so a rotation near the int32 maximum does not
  // overflow a signed value.
  return static_cast<int32_t>(static_cast<uint32_t>(pathRotation_) + 90u);
}

void TBevDragRestrict::make(const std::string& elementName, uint8_t /*order*/, const std::string& /*value*/,
                            TFlashMovie& movie) {
  // No pool and no guard: a fresh Restriction per element.
  TFlashActionScript& script = movie.FrameActions();
  // Literal strings are pushed because this method sets no constant pool; NewObject leaves new
  // Restriction(angle) on the stack as the argument of the later call.
  script.Push({restrictionAngle(), int32_t{1}, std::string("Restriction")}, {ptInteger, ptInteger, ptString});
  script.NewObject();
  script.Push({int32_t{1}, elementName}, {ptInteger, ptString});
  script.GetVariable();
  script.Push({std::string("addBehaviour")}, {ptString});
  script.CallMethod();
  script.Pop();
}

// ---- TBevGroup -------------------------------------------------------------------------------

void TBevGroup::make(const std::string& elementName, uint8_t /*order*/, const std::string& /*value*/,
                     TFlashMovie& movie) {
  // Pool: 0 B, 1 M, 2 "Group", 3 E, 4 "addSlave", 5 "addBehaviour".
  TFlashActionScript& script = movie.FrameActions();
  script.ConstantPool({getName(), master_, "Group", elementName, "addSlave", "addBehaviour"});
  writeCreateWithMaster(script, writeCreationGuard(script, 0));
  writeGet(script, 3);
  writeMethodCall(script, 1, 0, 4);  // B.addSlave(E)
  writeGet(script, 0);
  writeMethodCall(script, 1, 3, 5);  // E.addBehaviour(B)
}

// ---- TBevPush --------------------------------------------------------------------------------

void TBevPush::make(const std::string& elementName, uint8_t /*order*/, const std::string& /*value*/,
                    TFlashMovie& movie) {
  // Pool: 0 B, 1 M, 2 "Push", 3 E, 4 "addSlave", 5 "addBehaviour".
  TFlashActionScript& script = movie.FrameActions();
  script.ConstantPool({getName(), master_, "Push", elementName, "addSlave", "addBehaviour"});
  writeCreateWithMaster(script, writeCreationGuard(script, 0));
  // The master pushes; it is no slave of itself.
  writeGet(script, 3);
  writeGet(script, 1);
  // Equals2 compares E with M; the two Not steps turn the result into a Boolean, and If jumps past
  // addSlave when they are equal.
  script.Equals2();
  script.Not();
  script.Not();
  TSWFActionIf* isMaster = script.If();
  writeGet(script, 3);
  writeMethodCall(script, 1, 0, 4);  // B.addSlave(E)
  script.SetMarker(isMaster->Marker(), false);
  writeGet(script, 0);
  writeMethodCall(script, 1, 3, 5);  // E.addBehaviour(B)
}

// ---- TBevWall --------------------------------------------------------------------------------

void TBevWall::make(const std::string& elementName, uint8_t /*order*/, const std::string& /*value*/,
                    TFlashMovie& movie) {
  // Pool: 0 B, 1 E, 2 "Wall", 3 "addBehaviour".
  TFlashActionScript& script = movie.FrameActions();
  script.ConstantPool({getName(), elementName, "Wall", "addBehaviour"});
  // The constructor argument is E's value, read by GetVariable from pool index 1; with no guard,
  // this sequence runs on every make.
  script.Push({uint8_t{0}, uint8_t{1}}, {ptConstant8, ptConstant8});
  script.GetVariable();
  script.Push({int32_t{1}, uint8_t{2}}, {ptInteger, ptConstant8});
  script.NewObject();
  script.SetVariable();
  writeGet(script, 0);
  writeMethodCall(script, 1, 1, 3);  // E.addBehaviour(B)
}

// ---- TBevContainEvent ------------------------------------------------------------------------

void TBevContainEvent::setProperty(const std::string& key, const std::string& value) {
  // The key is trimmed and matched in any case, and any other key is ignored; no conversion takes
  // place, so nothing is reported.
  if (sameTextIgnoringCase(trimText(key), "actionList")) master_ = value;
}

void TBevContainEvent::make(const std::string& /*elementName*/, uint8_t /*order*/, const std::string& /*value*/,
                            TFlashMovie& movie) {
  // The returned script is discarded; only the call's effect on the movie matters.
  movie.FrameActions();
}
