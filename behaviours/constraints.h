// Behaviours that constrain dragging: a restriction path, movement in sync
// with a master, a group carried by its master, a pusher, a wall, and the
// containment event. The physics is the runtime engine's (Restriction, Sync,
// Group, Push, Wall); these classes write the code that creates those objects
// and links them with the elements.
//
// In the comments below B is the behaviour's name, E the full name of the
// element being made and M the master's full name.
#pragma once

#include <cstdint>
#include <string>

#include "behaviours/behaviour.h"

// B = new Sync(rotation, acceleration, synchronize both, delay) once;
// per element B.addElem(E), B.setMasterElem(M), E.addBehaviour(B).
class TBevSync : public TBehaviour {
 public:
  bool mayRecolour() const override { return false; }
  // "Rotation", "Acceleration", "Delay" (integers), "Synchronize both" (Boolean); any case.
  void setProperty(const std::string& key, const std::string& value) override;
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;

  int32_t getRotation() const { return rotation_; }
  int32_t getAcceleration() const { return acceleration_; }
  int32_t getDelay() const { return delay_; }
  bool getSynchronizeBoth() const { return synchronizeBoth_; }

 private:
  int32_t rotation_ = 0;
  int32_t acceleration_ = 0;
  int32_t delay_ = 0;
  bool synchronizeBoth_ = false;
};

// Per element E.addBehaviour(new Restriction(angle)): each element gets its
// own restriction object. The angle is the path rotation, turned by 90 degrees
// when the statements are exactly "Vertical". The turn belongs to the
// behaviour, not to each element: a restriction shared by several elements
// gives all of them the same angle.
class TBevDragRestrict : public TBehaviour {
 public:
  bool mayRecolour() const override { return false; }
  // "Statements" (text), "PathRotation" (integer); any case.
  void setProperty(const std::string& key, const std::string& value) override;
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;

  const std::string& getStatements() const { return statements_; }
  int32_t getPathRotation() const { return pathRotation_; }
  // What the restriction objects are created with.
  int32_t restrictionAngle() const;

 private:
  std::string statements_;
  int32_t pathRotation_ = 0;
};

// B = new Group(M) once; per element B.addSlave(E), E.addBehaviour(B).
class TBevGroup : public TBehaviour {
 public:
  bool mayRecolour() const override { return false; }
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;
};

// B = new Push(M) once; per element B.addSlave(E) unless E is M, E.addBehaviour(B).
class TBevPush : public TBehaviour {
 public:
  bool mayRecolour() const override { return false; }
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;
};

// Per element B = new Wall(E), E.addBehaviour(B): B is reassigned each time.
class TBevWall : public TBehaviour {
 public:
  bool mayRecolour() const override { return false; }
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;
};

// Writes no code; its "actionList" setting is kept as the master. Making it
// still opens the frame's script, so the frame carries an action tag.
class TBevContainEvent : public TBehaviour {
 public:
  bool mayRecolour() const override { return false; }
  void setProperty(const std::string& key, const std::string& value) override;
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;
};
