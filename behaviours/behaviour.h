// Behaviours give elements their meaning at play time (dragging along a line,
// moving with a master, pushing, switching, ...). A behaviour only writes the
// byte code that creates the matching object of the runtime engine and ties
// each associated element to it; the engine does the rest.
//
// Every behaviour is named "bev_" + a process-wide counter (bev_0, bev_1, ...);
// the name is also the script variable that holds its runtime object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TFlashActionScript;
class TFlashMovie;
class TSWFActionIf;

class TBehaviour {
 public:
  // Takes the next name from the counter.
  TBehaviour();
  virtual ~TBehaviour() = default;
  TBehaviour(const TBehaviour&) = delete;
  TBehaviour& operator=(const TBehaviour&) = delete;

  // Keys of the behaviour's settings records; the base ignores every key.
  virtual void setProperty(const std::string& key, const std::string& value);
  // Writes, into the script of the frame being built, the code that ties the
  // element (its full name) to this behaviour. order and value come from the
  // element's association record.
  virtual void make(const std::string& elementName, uint8_t order, const std::string& value,
                    TFlashMovie& movie) = 0;
  // Full name (slide + element name) of the master element.
  virtual void setMaster(const std::string& name);
  // Whether the behaviour may change an element's colours at play time
  // (then shapes keep their fill and outline clips for it); true unless a
  // class knows better.
  virtual bool mayRecolour() const { return true; }

  const std::string& getName() const { return name_; }
  const std::string& getMaster() const { return master_; }
  uint8_t getOrder() const { return order_; }
  void setOrder(uint8_t order) { order_ = order; }

  // The value the next behaviour will be numbered with.
  static int32_t peekCounter();
  // Test hook only: a conversion run never resets the counter, tests do so to
  // get predictable bev_N names in each case.
  static void resetCounter();

 protected:
  // Conversion failure of a setting: logged, the field keeps its value.
  static void reportConversionFailure(const std::string& source, const std::string& key,
                                      const std::string& value);

  // Pieces of the shared script pattern; constant-pool indices are given by the callers.
  //
  // push constant name; get variable; push undefined; equals; not; if -> (returned If).
  // The caller places the If's marker after the creation code.
  static TSWFActionIf* writeCreationGuard(TFlashActionScript& script, uint8_t nameConstant);
  // Push constant name; get variable: the object at play time.
  static void writeGet(TFlashActionScript& script, uint8_t nameConstant);
  // Call of method on target with the arguments already pushed:
  // push integer argCount, constant target; get variable; push constant method; call method; pop.
  static void writeMethodCall(TFlashActionScript& script, int32_t argCount, uint8_t targetConstant,
                              uint8_t methodConstant);

  std::string master_;

 private:
  std::string name_;
  uint8_t order_ = 0;
};

// One association of a behaviour with an element. The behaviour is not owned.
class TBevElement {
 public:
  TBevElement(TBehaviour* behaviour, uint8_t order, std::string value)
      : behaviour_(behaviour), order_(order), value_(std::move(value)) {}
  virtual ~TBevElement() = default;

  TBehaviour* getBehaviour() const { return behaviour_; }
  uint8_t getOrder() const { return order_; }
  const std::string& getValue() const { return value_; }

 private:
  TBehaviour* behaviour_;
  uint8_t order_;
  std::string value_;
};

// The behaviours attached to one element, in the order they were attached.
class TBevProperty {
 public:
  TBevProperty() = default;
  TBevProperty(const TBevProperty&) = delete;
  TBevProperty& operator=(const TBevProperty&) = delete;

  // Takes the association over. A missing association, or one without a
  // behaviour, is ignored; a list that cannot grow is logged
  // ("Behaviour nicht aufnehmbar in Liste!") and the run goes on.
  void addBehaviour(std::unique_ptr<TBevElement> association);
  uint16_t count() const;
  const TBevElement& item(size_t index) const { return *items_.at(index); }
  // make of every association's behaviour, in list order, for the named
  // element. A failing make is swallowed; the next one is still made.
  void makeBehaviours(const std::string& elementName, TFlashMovie& movie);

 private:
  std::vector<std::unique_ptr<TBevElement>> items_;
};

// Behaviour record types (any letter case) to their classes.
class TBehaviourFactory {
 public:
  // A new behaviour of the type's class, numbered from the counter; null
  // for a type that is not in the table: then no number is used.
  static std::unique_ptr<TBehaviour> create(const std::string& type);
  // Whether the type is one of the table's eleven names.
  static bool isKnownType(const std::string& type);
};

// Behaviours live until the process ends, because associations and later
// frames refer to them; whoever creates one hands it over here.
class TBehaviourStore {
 public:
  static TBehaviourStore& getInstance();
  // Keeps the behaviour and returns it (null stays null).
  TBehaviour* keep(std::unique_ptr<TBehaviour> behaviour);
  size_t count() const { return items_.size(); }
  // Whether any kept behaviour may change colours at play time.
  bool anyMayRecolour() const;
  // Frees every behaviour kept: only for a new run in the same process
  // (tests, fuzzing), once the timeline and its elements are gone.
  void clear() { items_.clear(); }

 private:
  TBehaviourStore() = default;
  std::vector<std::unique_ptr<TBehaviour>> items_;
};
