// Action behaviours: the action lists an element's flash script starts on a
// mouse event, the pause between two lists, hiding and showing elements,
// going to another slide, and the arrange task of an ordering exercise. The
// engine runs the lists (LinkedActionList with its actions); these classes
// write the code that creates them.
//
// In the comments below B is the behaviour's name, L the name of the action
// list an action belongs to and E the full name of the element being made.
#pragma once

#include <cstdint>
#include <string>

#include "behaviours/behaviour.h"

// var slide_name = <slide>; var B = new LinkedActionList(E, slide_name, <event>).
class TBevActionList : public TBehaviour {
 public:
  // "eventType" (mapped to an EVENT_ name; an unknown value leaves the event
  // as it is), "elemName", "slideName"; any case.
  void setProperty(const std::string& key, const std::string& value) override;
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;

  // "EVENT_MPRESSED" for "mPressed" and so on; empty for any other text.
  static std::string eventFor(const std::string& value);

  const std::string& getEvent() const { return event_; }
  const std::string& getElementName() const { return elementName_; }
  const std::string& getSlideName() const { return slideName_; }

 private:
  std::string event_;
  std::string elementName_;  // kept, not written
  std::string slideName_;
};

// Base of the actions: the list they are added to.
class TBevAction : public TBehaviour {
 public:
  // "actionList"; any case.
  void setProperty(const std::string& key, const std::string& value) override;
  const std::string& getActionList() const { return actionList_; }

 protected:
  // Whether the key is the action list's (any case); stores it then.
  bool setActionList(const std::string& key, const std::string& value);
  // L.addAction(<the object on the stack>): push integer 1, string L; get
  // variable; push string "addAction"; call method; pop.
  void writeAddAction(TFlashActionScript& script) const;

  std::string actionList_;
};

// L.setLinkedAction(L2); L2.addAction(new Pause(length)); L2.setLinkedAction(L3).
// The pause sits alone in L2 between the list before it and the one after.
class TBevDelay : public TBevAction {
 public:
  // "actionList", "actionList2", "actionList3", "length" (integer); any case.
  void setProperty(const std::string& key, const std::string& value) override;
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;

  int32_t getLength() const { return length_; }
  const std::string& getActionList2() const { return actionList2_; }
  const std::string& getActionList3() const { return actionList3_; }

 private:
  int32_t length_ = 0;
  std::string actionList2_;
  std::string actionList3_;
};

// L.addAction(new HideAction(element)) or ShowAction.
class TBevVisibilityAction : public TBevAction {
 public:
  // "actionList" (any case), "elem" (exact).
  void setProperty(const std::string& key, const std::string& value) override;
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;
  const std::string& getElement() const { return element_; }

 protected:
  explicit TBevVisibilityAction(const char* engineClass) : engineClass_(engineClass) {}

 private:
  const char* engineClass_;
  std::string element_;
};

class TBevHideAction : public TBevVisibilityAction {
 public:
  TBevHideAction() : TBevVisibilityAction("HideAction") {}
};

class TBevShowAction : public TBevVisibilityAction {
 public:
  TBevShowAction() : TBevVisibilityAction("ShowAction") {}
};

// L.addAction(new NextSlideAction()) or PrevSlideAction; the argument count
// 0 is pushed as a double.
class TBevStepSlideAction : public TBevAction {
 public:
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;

 protected:
  explicit TBevStepSlideAction(const char* engineClass) : engineClass_(engineClass) {}

 private:
  const char* engineClass_;
};

class TBevNextSlideAction : public TBevStepSlideAction {
 public:
  TBevNextSlideAction() : TBevStepSlideAction("NextSlideAction") {}
};

class TBevPrevSlideAction : public TBevStepSlideAction {
 public:
  TBevPrevSlideAction() : TBevStepSlideAction("PrevSlideAction") {}
};

// L.addAction(new GotoSlideAction(slide name)); the engine goes to the frame
// labelled with the name (an unknown name leaves the movie where it is).
class TBevGotoSlideAction : public TBevAction {
 public:
  // "actionList" (any case), "slide_name" (exact).
  void setProperty(const std::string& key, const std::string& value) override;
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;
  const std::string& getSlideName() const { return slideName_; }

 private:
  std::string slideName_;
};

// B = new ArrangeTask(arrange type, tries) once; per element
// B.addElem(E, <the variable named by the association's value>).
class TBevArrangeTask : public TBehaviour {
 public:
  bool mayRecolour() const override { return false; }
  // "ARRANGETYPE" (any case), "TRIES" (exact; integer, low 8 bits kept).
  void setProperty(const std::string& key, const std::string& value) override;
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;

  const std::string& getArrangeType() const { return arrangeType_; }
  uint8_t getTries() const { return tries_; }

 private:
  std::string arrangeType_;
  uint8_t tries_ = 0;
};
