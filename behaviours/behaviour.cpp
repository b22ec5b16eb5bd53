/*
 * Holds the machinery every behaviour shares: naming, creation by record type, per-element
 * association lists and lifetime ownership. Each constructor takes its name from a file-level
 * counter. The factory looks the type up in a table in any case and builds a new object, which the
 * caller hands to the store. TBevProperty keeps an element's associations and calls each
 * behaviour's make in order, and the protected helpers write the byte-code fragments the
 * subclasses reuse.
 */
#include "behaviours/behaviour.h"

#include <exception>
#include <functional>
#include <utility>

#include "behaviours/actions.h"
#include "behaviours/constraints.h"
#include "behaviours/switches.h"
#include "builder/movie.h"
#include "builder/script.h"
#include "common/helpers.h"
#include "common/log.h"
#include "swf/errors.h"

namespace {

// Shared by every behaviour: each constructor reads the counter and then increments it, and
// resetCounter sets it back to 0.
int32_t behaviourCounter = 0;

using TBehaviourMaker = std::function<std::unique_ptr<TBehaviour>()>;

template <class T>
TBehaviourMaker makerOf() {
  // Each call builds a fresh object whose ownership passes to the caller.
  return [] { return std::make_unique<T>(); };
}

struct TTypeEntry {
  const char* type;
  TBehaviourMaker make;  // empty while the class is not built
};

const std::vector<TTypeEntry>& typeTable() {
  // Built once on first use. isKnownType only checks that an entry exists, while create also needs
  // its maker.
  static const std::vector<TTypeEntry> table = {
      {"dragrestrict", makerOf<TBevDragRestrict>()},
      {"sync", makerOf<TBevSync>()},
      {"container", makerOf<TBevGroup>()},
      {"bulldozer", makerOf<TBevPush>()},
      {"nogo", makerOf<TBevWall>()},
      {"ON_OFFswitcher", makerOf<TBevOnOff>()},
      {"RADIOswitcher", makerOf<TBevRadio>()},
      {"CYCLEswitcher", makerOf<TBevCyclic>()},
      {"SEQUENCEswitcher", makerOf<TBevSequence>()},
      {"usercontains", makerOf<TBevContainEvent>()},
      {"arrange", makerOf<TBevArrangeTask>()},
  };
  return table;
}

const TTypeEntry* findType(const std::string& type) {
  // Both sides are lowercased, so "on_offswitcher" finds "ON_OFFswitcher".
  const std::string wanted = lowerCase(type);
  for (const TTypeEntry& entry : typeTable()) {
    if (lowerCase(entry.type) == wanted) return &entry;
  }
  return nullptr;
}

}  // namespace

// ---- TBehaviour ------------------------------------------------------------------------------

TBehaviour::TBehaviour() : name_("bev_" + std::to_string(behaviourCounter)) {
  // Wraps like the 32-bit counter it is, without signed overflow.
  behaviourCounter = static_cast<int32_t>(static_cast<uint32_t>(behaviourCounter) + 1u);
}

void TBehaviour::setProperty(const std::string& /*key*/, const std::string& /*value*/) {}

void TBehaviour::setMaster(const std::string& name) { master_ = name; }

int32_t TBehaviour::peekCounter() { return behaviourCounter; }

void TBehaviour::resetCounter() { behaviourCounter = 0; }

void TBehaviour::reportConversionFailure(const std::string& source, const std::string& key,
                                         const std::string& value) {
  TWarnErrorLog::getInstance().addWarnError(
      1, source, "Konvertierung von key(" + key + ")= value(" + value + ") fehlgeschlagen");
}

TSWFActionIf* TBehaviour::writeCreationGuard(TFlashActionScript& script, uint8_t nameConstant) {
  writeGet(script, nameConstant);
  // Equals2 compares B's value with undefined, and Not makes the If jump when B is already
  // defined.
  script.Push({std::string(FlashVarUndefined)}, {ptUndefined});
  script.Equals2();
  script.Not();
  return script.If();
}

void TBehaviour::writeGet(TFlashActionScript& script, uint8_t nameConstant) {
  script.Push({nameConstant}, {ptConstant8});
  script.GetVariable();
}

void TBehaviour::writeMethodCall(TFlashActionScript& script, int32_t argCount, uint8_t targetConstant,
                                 uint8_t methodConstant) {
  // Stack: the arguments, the count, then the target's name; GetVariable turns the name into the
  // object, and Pop drops the method's result.
  script.Push({argCount, targetConstant}, {ptInteger, ptConstant8});
  script.GetVariable();
  script.Push({methodConstant}, {ptConstant8});
  script.CallMethod();
  script.Pop();
}

// ---- TBevProperty ----------------------------------------------------------------------------

void TBevProperty::addBehaviour(std::unique_ptr<TBevElement> association) {
  // An association without a behaviour would be dereferenced in makeBehaviours, so it is dropped
  // here.
  if (!association || !association->getBehaviour()) return;
  try {
    items_.push_back(std::move(association));
  } catch (const std::exception&) {
    TWarnErrorLog::getInstance().addWarnError(0, "TBevProperty.addBehaviour",
                                              "Behaviour nicht aufnehmbar in Liste!");
  }
}

uint16_t TBevProperty::count() const { return static_cast<uint16_t>(items_.size()); }

void TBevProperty::makeBehaviours(const std::string& elementName, TFlashMovie& movie) {
  for (const auto& association : items_) {
    try {
      association->getBehaviour()->make(elementName, association->getOrder(), association->getValue(), movie);
    } catch (const ESWFCapacityError&) {
      // Capacity errors go on to the caller; every other exception is dropped for this behaviour
      // only.
      throw;
    } catch (const std::exception&) {
      // One broken behaviour must not cost the element its others.
    }
  }
}

// ---- factory and store -----------------------------------------------------------------------

std::unique_ptr<TBehaviour> TBehaviourFactory::create(const std::string& type) {
  const TTypeEntry* entry = findType(type);
  // An unknown type returns before any constructor runs, so no counter number is used.
  if (!entry || !entry->make) return nullptr;
  return entry->make();
}

bool TBehaviourFactory::isKnownType(const std::string& type) { return findType(type) != nullptr; }

TBehaviourStore& TBehaviourStore::getInstance() {
  static TBehaviourStore instance;
  return instance;
}

bool TBehaviourStore::anyMayRecolour() const {
  return std::any_of(items_.begin(), items_.end(), [](const auto& b) { return b->mayRecolour(); });
}

TBehaviour* TBehaviourStore::keep(std::unique_ptr<TBehaviour> behaviour) {
  if (!behaviour) return nullptr;
  items_.push_back(std::move(behaviour));
  // The vector holds unique_ptrs, so growing it does not move the behaviours; the pointer stays
  // valid until clear.
  return items_.back().get();
}
