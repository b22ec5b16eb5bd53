// The element base: everything shown on a slide. The translator creates an
// element per element record and hands it its properties; the timeline asks
// it to make itself when the movie is finished. Making means: the pixel box
// from the percent geometry, a sprite exported as "S_" + full name, placed on
// the main timeline under the full name at the next depth, the sprite's class
// bound to the engine's Element class, then the attached behaviours' code.
//
// The full name is slide name + element name without separator (slide Intro,
// element Box1: IntroBox1); behaviours, scripts and the engine know elements
// by it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "behaviours/behaviour.h"
#include "elements/properties.h"

class TFlashButton;
class TFlashMovie;
class TFlashPlaceObject;
class TFlashSprite;
class TSwfMovie;

class TSwfElement {
 public:
  // Creates the basic group and the behaviour registry.
  TSwfElement();
  virtual ~TSwfElement();
  TSwfElement(const TSwfElement&) = delete;
  TSwfElement& operator=(const TSwfElement&) = delete;

  // Hands the pair to the basic group; unknown keys are ignored. Subclasses
  // call this first and then offer the pair to their own groups.
  virtual void setProperty(const std::string& key, const std::string& value);
  // Base: the pixel box only. Subclasses draw, register and place themselves
  // and call the base first. timeline may be null.
  virtual void makeandpplace(TFlashMovie& movie, TSwfMovie* timeline);
  // Takes the element off the main timeline's display list.
  virtual void removeFromMovie(TFlashMovie& movie) = 0;
  virtual bool needsMake() const { return true; }
  // 10; arrangement elements say 5 and are then made after the others of their frame.
  virtual uint8_t getMakeRank() const { return 10; }

  const std::string& getName() const { return basic_->getName(); }
  const std::string& getSlide() const { return basic_->getSlide(); }
  std::string getFullName() const { return getSlide() + getName(); }
  // "S_" + full name.
  std::string getLinkageName() const { return "S_" + getFullName(); }
  // The document's element type, as the conversion report names the element.
  const std::string& getElementType() const { return elementType_; }
  void setElementType(const std::string& type) { elementType_ = type; }

  uint16_t getDepth() const { return depth_; }
  void setDepth(uint16_t depth) { depth_ = depth; }

  // Sprite, export, placement at a new depth, Element registration,
  // setMovable(true) when dragable, translation to the box centre, behaviours.
  void registerAndPlace(TFlashMovie& movie);
  // Every attached behaviour's code, for this element's full name.
  void makeBehaviours(TFlashMovie& movie);
  // The behaviour is not owned; it lives in the behaviour store.
  void attachBehaviour(TBehaviour* behaviour, uint8_t order, const std::string& value);
  // The element's flash script: its action lists and actions, written into
  // the script of the frame being built (elements/flashscript.h).
  void runFlashScript(TFlashMovie& movie);
  // The element as the picture the authoring tool left in "vaz_img_vaz"
  // beside the presentation file, on a rectangle of the element's size; a
  // transparent rectangle when there is no usable picture (logged).
  void makeSnapshot(TFlashMovie& movie);

  // Process-wide depth counter: starts at 1 and is incremented before each
  // use, so the first depth handed out is 2; throws ESWFCapacityError
  // rather than wrap past 65535.
  static uint16_t nextDepth();
  // Test hook: a run never resets the counter.
  static void resetDepthCounter();

  // Read access for subclasses and tests.
  const TPpBasic& basic() const { return *basic_; }
  const TBevProperty& behaviours() const { return *behaviours_; }
  uint16_t getStageWidth() const { return stageWidth_; }
  uint16_t getStageHeight() const { return stageHeight_; }
  uint16_t getWidthPx() const { return widthPx_; }
  uint16_t getHeightPx() const { return heightPx_; }
  int16_t getXPx() const { return xPx_; }
  int16_t getYPx() const { return yPx_; }
  TFlashSprite* getSprite() const { return sprite_; }
  TFlashPlaceObject* getPlacement() const { return placement_; }
  TFlashPlaceObject* getButtonPlacement() const { return buttonPlacement_; }
  TFlashButton* getButton() const { return button_; }

 protected:
  // A conversion failure that got past the groups, logged with the element's source.
  static void reportConversionFailure(const std::string& source, const std::string& key,
                                      const std::string& value);
  // The main window's progress bar, one step.
  static void raiseProgress();

  uint16_t depth_ = 0;
  std::unique_ptr<TBevProperty> behaviours_;
  std::unique_ptr<TPpBasic> basic_;
  uint16_t stageWidth_ = 0;
  uint16_t stageHeight_ = 0;
  uint16_t widthPx_ = 0;
  uint16_t heightPx_ = 0;
  int16_t xPx_ = 0;
  int16_t yPx_ = 0;
  // Builder objects belong to the movie; these only point at them.
  TFlashSprite* sprite_ = nullptr;
  TFlashPlaceObject* placement_ = nullptr;
  TFlashPlaceObject* buttonPlacement_ = nullptr;
  TFlashButton* button_ = nullptr;
  std::string elementType_;
};

// A path read from the presentation file, as a path of this machine: every
// backslash is a directory separator, and a relative path is taken from the
// presentation directory (the settings' "VazDirPath"; the working directory
// when that is empty).
std::string resolveDocumentPath(const std::string& path);
// dir and name joined with one separator; name alone when dir is empty.
std::string joinPath(const std::string& dir, const std::string& name);

// Where the snapshot picture of the element named name on slide slide is
// looked for: VazDirPath + "vaz_img_vaz/" + slide + "_ses_" + name + ".png".
// Empty when slide or name would lead out of that directory.
std::string snapshotPicturePath(const std::string& slide, const std::string& name);
// The working bitmap every converted picture passes through: VazDirPath + "ausgabe.bmp".
std::string workingBitmapPath();
