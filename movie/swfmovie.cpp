/*
 * Keeps one process-wide timeline that collects owned elements to make per frame, non-owning
 * pointers to elements to remove per frame, and the frame labels, and turns them into an SWF file
 * only at the end. createMovie builds the builder movie and puts the engine movie into frame 1.
 * extendTimeLine grows the frame lists, and addObject then files each element into a frame that
 * already exists. complete, also reached through destroyInstance, runs writeFrames, then saves,
 * reports, packages and removes temporary files. writeFrames draws each frame: the previous
 * frame's removals, its own elements back to front, its label, then ShowFrame. A capacity problem
 * recorded earlier stops completion before any frame is drawn.
 */
#include "movie/swfmovie.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "behaviours/behaviour.h"
#include "builder/movie.h"
#include "common/convert.h"
#include "common/helpers.h"
#include "common/host.h"
#include "common/log.h"
#include "common/release.h"
#include "common/report.h"
#include "common/settings.h"
#include "elements/element.h"
#include "elements/flashscript.h"
#include "movie/packaging.h"
#include "resources/engine_data.h"
#include "swf/errors.h"
#include "swf/stream.h"

namespace {

// The static unique_ptr is the single owner of the timeline. getInstance, hasInstance and
// destroyInstance all reach it through here, so it can be emptied and later recreated.
std::unique_ptr<TSwfMovie>& instanceSlot() {
  static std::unique_ptr<TSwfMovie> instance;
  return instance;
}

// Writes an info line, framed by the marker strings, to the shared warn/error log under the given
// source name.
void trace(const std::string& source, const std::string& text) {
  TWarnErrorLog::getInstance().addInfo(source, ">------ " + text + " ------<");
}

// The engine movie stays readable for the whole process.
TMemoryStream& engineStream() {
  // The stream is built once from the embedded engine bytes. Every call rewinds it to 0, so each
  // createMovie reads the engine movie from its start.
  static TMemoryStream stream(kEngineMovie, kEngineMovieSize);
  stream.Seek(0);
  return stream;
}

// The element's name in the conversion report.
std::string kindOf(const TSwfElement& element) {
  // An element whose type is empty is reported as "element".
  return element.getElementType().empty() ? "element" : element.getElementType();
}

// Settings booleans read the platform's way; anything unreadable is false.
bool settingIsTrue(const std::string& key) {
  try {
    // An exception from either the lookup or strToBool yields false, so a missing setting counts
    // as off.
    return strToBool(TNonParsedInfo::getInstance().getValue(key));
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

TSwfMovie& TSwfMovie::getInstance() {
  auto& slot = instanceSlot();
  // Created on the first call, so a call after destroyInstance gets a fresh, empty timeline.
  if (!slot) slot = std::make_unique<TSwfMovie>();
  return *slot;
}

// Unlike getInstance, this never creates the instance.
bool TSwfMovie::hasInstance() { return instanceSlot() != nullptr; }

void TSwfMovie::destroyInstance() {
  // Taken out first: whatever complete() does, the timeline goes.
  std::unique_ptr<TSwfMovie> movie = std::move(instanceSlot());
  // There is nothing to complete when no instance exists or it was already destroyed.
  if (!movie) return;
  // If complete throws, the local unique_ptr still deletes the timeline while the exception
  // unwinds.
  movie->complete();
  release(std::move(movie));
}

TSwfMovie::TSwfMovie() = default;

TSwfMovie::~TSwfMovie() = default;

void TSwfMovie::createMovie(int width, int height, double frameRate) {
  TMemoryStream& engine = engineStream();
  // The old builder movie is freed before the new one is constructed.
  movie_.reset();
  // Pixel sizes are multiplied by 20 into twips, so 800 x 600 becomes 16000 x 12000.
  movie_ = std::make_unique<TFlashMovie>(0, 0, width * 20, height * 20,
                                         static_cast<float>(frameRate), false);
  movie_->SetCompressed(true);
  movie_->SetSystemCoord(true);
  // With bgTransparent true, UseBackgroundColor is false. Likewise, classicOutput true turns
  // Compact off.
  movie_->UseBackgroundColor = !settingIsTrue("bgTransparent");
  movie_->Compact = !settingIsTrue("classicOutput");
  movie_->SetVersion(8);
  // Makes sure frame 1 exists in both lists, which longLife objects in addObject need as
  // objects_[0].
  extendTimeLine(1, 1);
  movie_->AddExternalMovie(engine, 2, true);
}

void TSwfMovie::extendTimeLine(uint16_t frame, uint16_t duration) {
  const char* source = "TSwfMovie.extendTimeLine";
  trace(source, "extendTimeLine: TimeLineObjList.Count=" + std::to_string(objects_.size()));
  trace(source, "extendTimeLine: frame=" + std::to_string(frame));
  trace(source, "extendTimeLine: duration=" + std::to_string(duration));
  // Frame 0 with duration 0 would wrap to frame 65535 and grow the movie to
  // 65535 frames: an empty range adds nothing, whatever its start.
  const auto last = static_cast<uint16_t>(frame + duration - 1);
  // The range ends at last, and the lists grow to last entries. For frame 3 and duration 4, last
  // is 6. For frame 65535 and duration 2, last wraps to 0, which is less than frame, so nothing is
  // added.
  if (duration == 0 || last < frame) return;
  while (removals_.size() < last) removals_.emplace_back();
  while (objects_.size() < last) objects_.emplace_back();
}

void TSwfMovie::failForCapacity(const std::string& reason) {
  // Only the first reason is kept; later calls change nothing.
  if (capacityProblem_.empty()) capacityProblem_ = reason;
}

TSwfElement* TSwfMovie::addObject(uint16_t frame, uint16_t duration, bool longLife,
                                  std::unique_ptr<TSwfElement> element) {
  const char* source = "TSwfMovie.addObject";
  TSwfElement* const raw = element.get();
  // For a null element nothing is stored and nullptr is returned.
  if (!raw) return nullptr;
  try {
    if (longLife) {
      trace(source, "LongLife Objekt in Frame: 0 einfügen");
      // Without frame 1 the throw leads to the catch below, where the element is reported and kept
      // as a stray.
      if (objects_.empty()) throw std::out_of_range("no frame 1");
      objects_[0].push_back(std::move(element));
      return raw;
    }
    trace(source, "Objekt in Frame: " + std::to_string(frame) + "  einfügen");
    // writeFrames sets FrameLabel again for every frame that has an entry in labels_.
    if (movie_) movie_->FrameLabel = raw->getSlide();
    const size_t index = static_cast<size_t>(frame) - 1;
    // frame is 1-based. For frame 0 the index would wrap to the largest size_t, so it is rejected
    // together with frames past the list.
    if (frame == 0 || index >= objects_.size()) throw std::out_of_range("no such frame");
    auto& list = objects_[index];
    // Rank-5 elements go to the head of the list. writeFrames makes each list back to front, so
    // they are made after the rest of their frame.
    if (raw->getMakeRank() == 5) {
      list.insert(list.begin(), std::move(element));
    } else {
      list.push_back(std::move(element));
    }
    // Duration 0: the element stays from its frame to the end of the movie.
    if (duration > 0) {
      // removals_ entry k acts before frame k + 2 is drawn, so removal before frame + duration
      // uses index frame + duration - 2. For frame 3 and duration 2 that is index 3, applied just
      // before frame 5.
      const size_t removal = static_cast<size_t>(frame) + duration - 2;
      if (removal >= removals_.size()) throw std::out_of_range("no such removal frame");
      removals_[removal].push_back(raw);
    }
    trace(source, "Objekt in Frame: " + std::to_string(frame) + "  eingefügt");
    if (duration > 0) {
      trace(source, "Objekt in Frame: " + std::to_string(frame + duration) + "  zum löschen markiert");
    }
  } catch (...) {
    trace(source, "!!!! Objekt einfügen nicht möglich !!!!");
    // Any failure while entering the element lands here and reports the element as skipped.
    TConversionReport::getInstance().elementSkipped(kindOf(*raw), "outside the time line");
    // Only an element that was not yet moved into a list is kept in strays_, so the returned
    // pointer still reaches a live object.
    if (element) strays_.push_back(std::move(element));
  }
  // The pointer is returned even for a skipped element.
  return raw;
}

void TSwfMovie::addFrameLabel(const std::string& text) { labels_.push_back(text); }

TSwfElement* TSwfMovie::findElement(const std::string& slide, const std::string& name) const {
  const char* source = "TSwfMovie.findElement";
  try {
    // The first element matching both names wins, searching frame by frame and in insertion order
    // within a frame.
    for (const auto& entry : objects_) {
      trace(source, "!!!! Durchlaufe Elementliste !!!!");
      for (const auto& element : entry) {
        const std::string line =
            "!!!! Objekt mit name: " + element->getName() + " auf Slide: " + element->getSlide();
        trace(source, line + " !!!!");
        if (sameTextIgnoringCase(name, element->getName()) &&
            sameTextIgnoringCase(slide, element->getSlide())) {
          trace(source, line + " gefunden !!!!");
          return element.get();
        }
      }
    }
  } catch (...) {
    // Reported below like a failed search.
  }
  // Reached when nothing matches or an exception stopped the search.
  trace(source, "!!!! Element finden nicht möglich !!!!");
  return nullptr;
}

std::vector<TSwfElement*> TSwfMovie::frameElements(size_t index) const {
  std::vector<TSwfElement*> list;
  // at() throws std::out_of_range for an index past the frame count. The returned pointers do not
  // own the elements.
  for (const auto& element : objects_.at(index)) list.push_back(element.get());
  return list;
}

void TSwfMovie::writeFrames() {
  // Without a builder movie nothing is drawn.
  if (!movie_) return;
  // Flash scripts check their "go slide" names against the frame labels.
  struct TLookupScope {
    // The lookup holds labels_ by reference. The destructor clears it when writeFrames leaves,
    // including by an exception, so no script keeps the reference afterwards.
    explicit TLookupScope(const std::vector<std::string>& labels) {
      TFlashScript::setSlideLookup([&labels](const std::string& name) {
        return std::find(labels.begin(), labels.end(), name) != labels.end();
      });
    }
    ~TLookupScope() { TFlashScript::setSlideLookup(nullptr); }
  } lookupScope(labels_);
  // The value starts from the behaviours; then any element with a non-empty flash script makes it
  // true.
  mayRecolour_ = TBehaviourStore::getInstance().anyMayRecolour();
  for (const auto& entry : objects_) {
    for (const auto& element : entry) {
      if (!element->basic().getFlashScript().empty()) mayRecolour_ = true;
    }
  }
  for (size_t i = 0; i < objects_.size(); ++i) {
    // Before frame i + 1 is made, the removals stored in entry i - 1 are applied. Frame 1 has
    // none.
    if (i > 0) {
      try {
        for (TSwfElement* element : removals_[i - 1]) element->removeFromMovie(*movie_);
      } catch (...) {
        // The frame's remaining removals are dropped; its making goes on.
      }
    }
    auto& entry = objects_[i];
    // Runs from the back, so elements added later are made first and rank-5 elements at the head
    // are made last.
    for (size_t k = entry.size(); k-- > 0;) {
      try {
        // Elements that need no making are skipped and are not reported.
        if (entry[k]->needsMake()) {
          entry[k]->makeandpplace(*movie_, this);
          TConversionReport::getInstance().elementMade(kindOf(*entry[k]));
        }
      } catch (const ESWFCapacityError& e) {
        // Every later element would fail the same way: a movie without them
        // must not pass for a complete one.
        const std::string where = "slide \"" + entry[k]->getSlide() + "\", element \"" + entry[k]->getName() + "\"";
        TWarnErrorLog::getInstance().addWarnError(
            1, "TSwfMovie.writeFrames", "Element " + entry[k]->getFullName() + " nicht erstellt: " + e.what());
        TConversionReport::getInstance().elementSkipped(kindOf(*entry[k]), std::string("failed: ") + e.what());
        // Rethrown with the slide, the element and the 1-based frame number, which stops all
        // remaining frames.
        throw ESWFCapacityError("ran out at " + where + " (frame " + std::to_string(i + 1) + "): " + e.what());
      } catch (const std::exception& e) {
        // The element is missing from the movie; the others are made.
        TWarnErrorLog::getInstance().addWarnError(
            1, "TSwfMovie.writeFrames",
            "Element " + entry[k]->getFullName() + " nicht erstellt: " + e.what());
        TConversionReport::getInstance().elementSkipped(kindOf(*entry[k]),
                                                        std::string("failed: ") + e.what());
      } catch (...) {
        TWarnErrorLog::getInstance().addWarnError(
            1, "TSwfMovie.writeFrames", "Element " + entry[k]->getFullName() + " nicht erstellt");
        TConversionReport::getInstance().elementSkipped(kindOf(*entry[k]), "failed");
      }
    }
    // labels_[i] labels frame i + 1. A frame without an entry keeps whatever FrameLabel already
    // holds.
    if (i < labels_.size()) movie_->FrameLabel = labels_[i];
    movie_->ShowFrame(1);
    // What a frame made is not touched again by later frames (removals go
    // by depth): its tags can be written now and their objects dropped.
    movie_->WriteSettledObjects();
  }
}

void TSwfMovie::complete() {
  // completed_ is set before anything that can throw, so a completion that failed is not attempted
  // again.
  if (completed_) return;
  completed_ = true;
  if (!movie_) return;
  // A recorded capacity problem is thrown before any frame is made or any file is written.
  if (!capacityProblem_.empty()) throw ESWFCapacityError(capacityProblem_);
  writeFrames();
  movie_->MakeStream();
  const TNonParsedInfo& info = TNonParsedInfo::getInstance();
  const std::string swfFile = info.getValue("SwfFile");
  // The builder movie saves to whatever path writeWholeFile hands to the callback.
  writeWholeFile(swfFile, [&](const std::string& partial) { movie_->SaveToFile(partial); });
  TConversionReport& report = TConversionReport::getInstance();
  report.setFrames(objects_.size());
  std::error_code error;
  // The error_code overload is used, so a missing or unreadable file reports 0 bytes instead of
  // throwing.
  const auto bytes = std::filesystem::file_size(swfFile, error);
  report.movieSaved(swfFile, error ? 0 : static_cast<uint64_t>(bytes));
  // Packaging uses the Format setting and the program directory. The temporary files beside the
  // SWF are removed only after packaging returns.
  packageMovie(swfFile, info.getValue("Format"), THost::getInstance().programDirectory());
  removeTemporaryFiles(swfFile);
}
