// The timeline of the presentation. While the document is read it only
// collects, per frame, the elements that appear and the elements that go, and
// the frame labels; the engine movie is the only thing drawn before the end.
// Completing the timeline draws every frame into the builder movie, saves
// the SWF file and packages it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TFlashMovie;
class TMemoryStream;
class TSwfElement;

class TSwfMovie {
 public:
  // The process-wide timeline, created with empty lists on first use.
  static TSwfMovie& getInstance();
  static bool hasInstance();
  // complete(), then the timeline and with it every element is gone, also
  // when completing fails (the error then propagates).
  static void destroyInstance();

  TSwfMovie();
  ~TSwfMovie();
  TSwfMovie(const TSwfMovie&) = delete;
  TSwfMovie& operator=(const TSwfMovie&) = delete;

  // None until createMovie.
  TFlashMovie* getFlashMovie() const { return movie_.get(); }

  // A compressed version-8 movie of width x height pixels in pixel
  // coordinates, with the runtime engine at the start of frame 1. Replaces an
  // earlier builder movie. The background colour tag is left out when the
  // settings' bgTransparent is set.
  void createMovie(int width, int height, double frameRate);

  // Grows the frame lists to cover frames frame .. frame + duration - 1;
  // nothing happens when that range is empty or passes frame 65535.
  void extendTimeLine(uint16_t frame, uint16_t duration);
  // The presentation needs more than the movie can hold (frames): the run
  // must not write a movie that silently lacks the rest. The first reason
  // given is thrown as ESWFCapacityError when the movie is completed.
  void failForCapacity(const std::string& reason);

  // Takes the element over. longLife: made in frame 1, never removed.
  // Otherwise made in frame and removed before frame + duration is drawn; an
  // element of duration 0 is made in its frame and never removed. Elements of
  // make rank 5 go to the head of their frame's list, so they are made last.
  // An element that cannot be entered (frame 0, a frame beyond the time line)
  // is logged and kept aside, never made. Returns the element.
  TSwfElement* addObject(uint16_t frame, uint16_t duration, bool longLife,
                         std::unique_ptr<TSwfElement> element);

  // The k-th label (0-based) labels frame k + 1.
  void addFrameLabel(const std::string& text);

  // Searches the frames in order; slide and name compare ignoring case.
  TSwfElement* findElement(const std::string& slide, const std::string& name) const;

  // Draws every frame: removals, making (last added first), label, ShowFrame.
  void writeFrames();

  // Whether anything in the presentation may change element colours at play
  // time: a behaviour that may, or any flash script. Known from the start of
  // writeFrames; true before.
  bool mayRecolour() const { return mayRecolour_; }

  // With a builder movie: writeFrames, MakeStream, save to the settings'
  // SwfFile, package by Format, remove the temporary files beside it. Errors
  // of saving and packaging propagate. Runs once; without a builder movie it
  // writes nothing.
  void complete();

  // Read access for callers and tests.
  size_t frameCount() const { return objects_.size(); }
  std::vector<TSwfElement*> frameElements(size_t index) const;
  const std::vector<TSwfElement*>& frameRemovals(size_t index) const { return removals_.at(index); }
  const std::vector<std::string>& frameLabels() const { return labels_; }

 private:
  std::unique_ptr<TFlashMovie> movie_;
  // Entry k: the elements made in frame k + 1, in insertion order (owning).
  std::vector<std::vector<std::unique_ptr<TSwfElement>>> objects_;
  // Entry k: the elements removed before frame k + 2 is drawn.
  std::vector<std::vector<TSwfElement*>> removals_;
  std::vector<std::string> labels_;
  // Elements the time line could not take; kept so that the records after
  // them still reach a live object.
  std::vector<std::unique_ptr<TSwfElement>> strays_;
  bool completed_ = false;
  std::string capacityProblem_;
  bool mayRecolour_ = true;
};
