// The movie builder: an ordered list of builder objects and tag objects that
// MakeStream writes, in order, as the body of an SWF movie. Ids are given in
// creation order; a frame's label and script close it just before ShowFrame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "builder/font.h"
#include "builder/object.h"
#include "builder/script.h"
#include "swf/controls.h"
#include "swf/swfstream.h"

class TFlashButton;
class TFlashExternalMovie;
class TFlashFont;
class TFlashImage;
class TFlashPlaceObject;
class TFlashPlaceVideo;
class TFlashShape;
class TFlashSound;
class TFlashSprite;
class TFlashText;
class TFlashVideo;
class TSWFStartSound;

class TFlashMovie : public TBasedSWFStream {
 public:
  // The rectangle is in pixels when systemCoord is set, else in twips.
  TFlashMovie(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, float fps, bool systemCoord = false);
  ~TFlashMovie() override;

  bool UseBackgroundColor = false;
  // Compaction: an opaque JPEG picture is stored as its JPEG data, identical
  // pictures once, and elements that nothing recolours spend fewer ids.
  // Off gives the classic output.
  bool Compact = true;
  uint16_t NextCharacterId = 1;
  int32_t CurrentFrameIndex = -1;  // frame count - 1 after the last ShowFrame
  std::string FrameLabel;          // label of the frame being built

  // Kind lists; they refer to objects that ObjectList owns.
  TFlashButtonList ButtonList;
  TFlashFontList FontList;
  TFlashImageList ImageList;
  TFlashShapeList ShapeList;
  TFlashSpriteList SpriteList;
  TFlashTextList TextList;

  // The colour of the SetBackgroundColor tag, black when first asked for.
  // Every call switches the tag on; a caller that only fills the colour
  // clears UseBackgroundColor afterwards.
  TSWFRGB& BackgroundColor();
  // Script of the frame being built, created on first use.
  TFlashActionScript& FrameActions();
  bool HasFrameActions() const { return frameActions_ != nullptr; }

  // ---- objects --------------------------------------------------------------------------

  // Everything that is written, in writing order.
  const std::vector<std::unique_ptr<TBasedSWFObject>>& ObjectList() const { return objects_; }
  size_t ObjectCount() const { return objects_.size(); }
  TBasedSWFObject* Object(size_t index) const { return objects_.at(index).get(); }
  int IndexOfObject(const TBasedSWFObject* obj) const;
  // Keeps a definition ahead of its user: when both are in ObjectList and
  // user stands before definition, definition moves to user's index (user
  // and everything after it move back one place). Returns whether it moved.
  // Costs nothing when the definition already stands first, and otherwise
  // the distance between the two, so a movie is built in linear time.
  bool MoveObjectBefore(const TBasedSWFObject* definition, const TBasedSWFObject* user);

  // Steps taken by the searches and moves of ObjectList; tests compare it
  // between movies of different sizes to show that no step is quadratic.
  uint64_t SearchSteps = 0;

  // Appends any object; the movie owns it from now on.
  TBasedSWFObject* AddObject(std::unique_ptr<TBasedSWFObject> obj);
  template <class T>
  T* AddObject(std::unique_ptr<T> obj) {
    T* p = obj.get();
    AddObject(std::unique_ptr<TBasedSWFObject>(std::move(obj)));
    return p;
  }
  // AddObject, then SetOwner(this), then the next id when assignId.
  template <class T>
  T* AddIDObject(std::unique_ptr<T> obj, bool assignId) {
    T* p = obj.get();
    AddObject(std::unique_ptr<TBasedSWFObject>(std::move(obj)));
    p->SetOwner(this);
    if (assignId) p->SetCharacterId(TakeNextId());
    return p;
  }
  // What the adding operations share: gives obj the next id, appends it and
  // enters it into its kind list. Throws, adding nothing, when ids run out.
  template <class T>
  T* RegisterObject(std::unique_ptr<T> obj, TFlashObjectList& kindList) {
    uint16_t id = TakeNextId();
    T* p = obj.get();
    p->SetCharacterId(id);
    AddObject(std::unique_ptr<TBasedSWFObject>(std::move(obj)));
    kindList.Add(p);
    return p;
  }
  // The id for the next object; throws ESWFCapacityError once all 65535 are used.
  uint16_t TakeNextId();

  // Shapes, in movie units. The given shape is taken over (a new empty one
  // when none is given).
  TFlashShape* AddShape(std::unique_ptr<TFlashShape> shape = nullptr);
  // Outline from (x1, y1): right, down, left, up.
  TFlashShape* AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // The ellipse inscribed in the box.
  TFlashShape* AddEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Two circles around (x, y): the larger radius, then the smaller.
  TFlashShape* AddRing(int32_t x, int32_t y, int32_t r1, int32_t r2);

  // An image, loaded first when a file name is given (a file that cannot be
  // loaded throws and adds nothing). When compacting, a picture an earlier
  // image holds gives an image that shares it and takes no id of its own.
  TFlashImage* AddImage(const std::string& fileName = "");
  // When compacting: makes image share the picture of the first image of
  // this movie with the same content, or remembers image as that first one.
  // The image's loading calls this.
  void ShareImage(TFlashImage& image);
  // The first image of this movie with that content key, or null.
  TFlashImage* ImageWithContent(const std::string& key) const;

  // A font for static texts with the name, weight, slant and |height| of the
  // system font, then its character set (builder/font.h shows a caption).
  // When compacting, a font this movie already has with the same name,
  // weight, slant, size, character set and device flag is returned instead
  // of a new one: its glyphs become the union of what its texts need, and
  // what a caller sets on it holds for every text that uses it.
  TFlashFont* AddFont(const TSystemFont& font, bool asDevice = false);
  // A static text; text is UTF-8, color packed RGBA, origin in movie units,
  // align one of TFlashText::TAlign.
  TFlashText* AddText(const std::string& text, uint32_t color, TFlashFont* font, TPoint origin,
                      uint8_t align = TFlashText::alLeft);
  // Font messages already in the run log for this movie (each is logged once).
  std::set<std::string> FontNotes;

  TFlashSprite* AddSprite();
  // The converter passes (false, true): a DefineButton2 that is not a menu.
  TFlashButton* AddButton(bool trackAsMenu = false, bool advanced = true);

  TFlashPlaceObject* PlaceObject(TFlashVisualObject* obj, uint16_t depth);
  // RemoveObject (id and depth) when obj is given, else RemoveObject2.
  void RemoveObject(uint16_t depth, const TFlashIDObject* obj = nullptr);
  TSWFExportAssets* ExportAssets(const std::string& name, uint16_t characterId);

  // Closes the frame being built: its label, its script, then count
  // ShowFrame tags (0 counts as 1).
  void ShowFrame(uint16_t count = 1);

  // ---- sound and video ---------------------------------------------------------------------

  // An event sound (DefineSound) from a WAV or MP3 file; a file that cannot
  // be used throws and adds nothing.
  TFlashSound* AddSound(const std::string& fileName);
  // A StartSound of the sound in the frame being built.
  TSWFStartSound* StartSound(const TFlashSound& sound);
  // The stream sound of the main timeline, created on first use; written
  // only while HasSoundStream is set.
  TFlashSound& SoundStream();
  TFlashSound* SoundStreamPtr() const { return soundStream_.get(); }
  bool HasSoundStream = false;
  // A video stream (DefineVideoStream) from an FLV file.
  TFlashVideo* AddVideo(const std::string& fileName);
  // Shows the video at depth from the frame being built on, one video frame
  // per timeline frame. withAudio makes the FLV's MP3 audio the stream sound
  // from the same frame (it throws when the FLV has none).
  TFlashPlaceVideo* PlaceVideo(TFlashVideo* video, uint16_t depth, bool withAudio = false);
  // Video placements of the main timeline.
  std::vector<std::unique_ptr<TFlashPlaceVideo>> Videos;

  // ---- foreign movies ----------------------------------------------------------------------

  // Reads a movie from stream and includes it (modes: see TFlashExternalMovie).
  TFlashExternalMovie* AddExternalMovie(TStream& stream, uint8_t mode, bool renumberIds);
  TFlashExternalMovie* IncludeExternalMovie(std::unique_ptr<TFlashExternalMovie> ext, uint8_t mode,
                                            bool renumberIds);

  // Builds BodyStream from ObjectList; raises Version to what the objects need.
  // After WriteSettledObjects it goes on from the objects written so far.
  void MakeStream() override;

  // Writes the objects at the front of ObjectList that can no longer change
  // into BodyStream now and lets them drop what only their writing needed,
  // so that a large movie need not hold all of its tags as objects until the
  // end. The caller calls it between frames once it will not touch the
  // contents of what it made before. Stops at the first object that may
  // still change: in compact movies a font gathers glyphs until the end, and
  // its texts with it. Writes nothing while the main timeline has a stream
  // sound or a video, whose blocks go before every frame from the first.
  // Returns the number of objects written so far.
  size_t WriteSettledObjects();
  size_t WrittenObjects() const { return written_; }

 private:
  friend class TFlashExternalMovie;
  std::vector<std::unique_ptr<TBasedSWFObject>> objects_;
  // The first image of each picture content (compaction).
  std::unordered_map<std::string, TFlashImage*> imagesByContent_;
  // The first font of each kind (compaction): name, bold, italic, size in
  // twips, character set, device font.
  using TFontKey = std::tuple<std::string, bool, bool, uint16_t, uint8_t, bool>;
  std::map<TFontKey, TFlashFont*> fontsByKey_;
  // Builder objects in ObjectList carry order keys, rising along the list
  // with room between neighbours, so that two compare without a search.
  uint64_t nextOrderKey_ = 0;
  void RenumberOrderKeys();
  // The object as a builder object listed in this movie, else null.
  TFlashObject* Listed(const TBasedSWFObject* obj) const;
  std::unique_ptr<TSWFRGB> backgroundColor_;
  std::unique_ptr<TFlashActionScript> frameActions_;
  std::unique_ptr<TFlashSound> soundStream_;
  uint16_t externalFrames_ = 0;  // ShowFrame tags written by included movies during MakeStream
  // Writing in steps: the objects of ObjectList in BodyStream so far, and
  // the running version and frame count of what is written.
  size_t written_ = 0;
  bool writtenEarly_ = false;  // WriteSettledObjects began the body
  bool bodyEnded_ = false;     // and MakeStream ended it
  uint8_t bodyVersion_ = 0;
  uint16_t bodyFrames_ = 0;
  void StartBody(TBitsEngine& be);
  void WriteObjects(TBitsEngine& be, size_t end, bool progress);
  bool Settled(const TBasedSWFObject* obj) const;
};

// A foreign SWF movie whose tags are copied into this movie where the object
// stands in ObjectList.
class TFlashExternalMovie : public TFlashIDObject {
 public:
  enum TIncludeMode : uint8_t {
    // Everything but End, SetBackgroundColor, Protect and the debugger tags;
    // its frames become frames of this movie.
    IncludeFrames = 0,
    // As IncludeFrames, without ShowFrame and the display-list tags.
    IncludeDefinitions = 1,
    // As IncludeFrames, without ShowFrame: all its content lands in the frame being built.
    IncludeIntoFrame = 2,
    // Definitions at top level; its timeline becomes a sprite with this object's id.
    IncludeAsSprite = 3,
  };

  // Loads the movie; a stream that is not an SWF leaves the reader empty.
  TFlashExternalMovie(TFlashMovie* owner, TStream& stream);
  ~TFlashExternalMovie() override;

  uint8_t IncludeMode = IncludeFrames;
  std::unique_ptr<TSWFStreamReader> Reader;
  std::unique_ptr<TFlashSprite> Sprite;  // IncludeAsSprite only

  // Tags that define a character id, plus the assets of parsed ImportAssets.
  uint16_t CountDefinitions() const;
  // Renumbers the read movie's characters from base on; returns the next free id.
  uint16_t RenumberIDs(uint16_t base);

  void Assign(const TBasedSWFObject& source) override;
  void WriteToStream(TBitsEngine& be) override;
  void ReleaseWritten() override;
};
