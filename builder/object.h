// The builder's own object model: every shape, image, sprite, button,
// placement and script of a movie derives from TFlashObject and writes itself
// as SWF tags when the movie is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "swf/object.h"

class TFlashMovie;

class TFlashObject : public TBasedSWFObject {
 public:
  explicit TFlashObject(TFlashMovie* owner = nullptr) : Owner(owner) {}

  TFlashMovie* Owner = nullptr;  // the movie that created the object; may be null

  int LibraryLevel() const override { return 1; }
  // Stores the owner and tells the object (the constructor does not tell).
  void SetOwner(TFlashMovie* owner);
  // Called after SetOwner changed the owner.
  virtual void ChangeOwner() {}

 private:
  friend class TFlashMovie;
  // Where the object stands in a movie's ObjectList: the movie (none while
  // it stands in none) and a key that rises along the list.
  const TFlashMovie* listedIn_ = nullptr;
  uint64_t orderKey_ = 0;
};

// An object that defines a character and so carries an id.
class TFlashIDObject : public TFlashObject {
 public:
  using TFlashObject::TFlashObject;

  uint16_t CharacterId = 0;

  virtual uint16_t GetCharacterId() const { return CharacterId; }
  // Objects that wrap a defining tag override this to keep the tag's id in step.
  virtual void SetCharacterId(uint16_t id) { CharacterId = id; }
  // Takes the source's owner when it has none, and the source's id.
  void Assign(const TBasedSWFObject& source) override;
};

// Anything that can stand on a display list. Coordinates given to it are in
// movie units (pixels when the movie uses system coordinates) and are stored
// in twips; MultCoord is the factor between them.
class TFlashVisualObject : public TFlashIDObject {
 public:
  using TFlashIDObject::TFlashIDObject;

  bool IgnoreMovieUnits = false;

  // 1 when units are ignored or there is no owner, else the movie's multiplier.
  int32_t MultCoord() const;
  void Assign(const TBasedSWFObject& source) override;
};

// Non-owning lists of the objects a movie created, one per kind.
class TFlashObjectList {
 public:
  void Add(TFlashIDObject* obj) { Items.push_back(obj); }
  size_t Count() const { return Items.size(); }
  TFlashIDObject* operator[](size_t index) const { return Items.at(index); }

  std::vector<TFlashIDObject*> Items;
};

class TFlashButtonList : public TFlashObjectList {};
class TFlashFontList : public TFlashObjectList {};
class TFlashImageList : public TFlashObjectList {};
class TFlashShapeList : public TFlashObjectList {};
class TFlashSpriteList : public TFlashObjectList {};
class TFlashTextList : public TFlashObjectList {};
