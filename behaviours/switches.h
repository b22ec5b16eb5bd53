// Switches: a set of elements the viewer clicks to change their state. The
// state logic is the runtime engine's (OnOffSwitch, RadioSwitch,
// CyclicSwitch, SequenceSwitch); the state shows through one effect chosen
// from the settings: opacity (MakeOpaque), colour (ChangeColor), otherwise
// an alternate look (SwapImage). These classes write the code that creates
// the switch with its effect once and adds each associated element.
//
// B is the behaviour's name, E the full name of the element being made, M the
// master's full name, T the type text, o the association's order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "behaviours/behaviour.h"


// The settings of all four kinds; make emits nothing here.
class TBevSwitch : public TBehaviour {
 public:
  // Keys trimmed, any letter case: "inverseSwitch", "Typ:", "prevAndNext",
  // "onRed", "onGreen", "onBlue", "onBGRed", "onBGGreen", "onBGBlue",
  // "onOpacity" (integers keep their low 8 bits), "useColor", "useOpacity",
  // "useImage" (Booleans). The first key that matches takes the value.
  void setProperty(const std::string& key, const std::string& value) override;
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;

  bool getInverseSwitch() const { return inverseSwitch_; }
  bool getPrevAndNext() const { return prevAndNext_; }
  uint8_t getOnRed() const { return onRed_; }
  uint8_t getOnGreen() const { return onGreen_; }
  uint8_t getOnBlue() const { return onBlue_; }
  uint8_t getOnOpacity() const { return onOpacity_; }
  bool getUseColor() const { return useColor_; }
  bool getUseOpacity() const { return useOpacity_; }
  bool getUseImage() const { return useImage_; }
  const std::string& getType() const { return type_; }

 protected:
  // The shared script: the constant pool, the creation guard, create (the
  // switch object into B, constant 0), the effect (its eight names start at
  // pool index effectBase: "effect", "useOpacity", "useColor", "MakeOpaque",
  // "ChangeColor", "path", "SwapImage", "addSwitchEffect"), B.addSwitchEffect,
  // afterEffect (still guarded), then addMember (every time).
  using TWriter = std::function<void(TFlashActionScript&)>;
  void writeScript(TFlashMovie& movie, const std::vector<std::string>& pool, uint8_t effectBase,
                   const TWriter& create, const TWriter& afterEffect, const TWriter& addMember) const;
  // Cyclic and sequence switches: B = new <class>(inverse, prevAndNext), B.addElem(E, o).
  void writeCountingScript(TFlashMovie& movie, const char* className, const std::string& elementName,
                           uint8_t order) const;
  // B.addElem(E, o): push integer o, constant E; get variable; push integer 2,
  // constant B; get variable; push constant addElem; call method; pop.
  static void writeAddElemWithOrder(TFlashActionScript& script, uint8_t order, uint8_t elementConstant,
                                    uint8_t addElemConstant);

 private:
  bool inverseSwitch_ = false;
  bool prevAndNext_ = false;
  uint8_t onRed_ = 0;
  uint8_t onGreen_ = 0;
  uint8_t onBlue_ = 0;
  uint8_t onBGRed_ = 0;
  uint8_t onBGGreen_ = 0;
  uint8_t onBGBlue_ = 0;
  uint8_t onOpacity_ = 0;
  bool useColor_ = false;
  bool useOpacity_ = false;
  bool useImage_ = false;
  std::string type_;
};

// var B = new OnOffSwitch(T, inverse) once, with its effect and
// B.setMaster(M); per element B.addElem(E); the master's own script then
// calls B.setMaster(M) again, so a master that appears after the switch was
// created still becomes its master.
class TBevOnOff : public TBevSwitch {
 public:
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;
};

// B = new RadioSwitch(T, inverse) once, with its effect; per element B.addElem(E, o).
class TBevRadio : public TBevSwitch {
 public:
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;
};

// B = new CyclicSwitch(inverse, prevAndNext) once, with its effect; per
// element B.addElem(E, o).
class TBevCyclic : public TBevSwitch {
 public:
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;
};

// As the cyclic switch with SequenceSwitch.
class TBevSequence : public TBevSwitch {
 public:
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;
};
