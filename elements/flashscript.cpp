#include "elements/flashscript.h"

#include <memory>
#include <utility>
#include <vector>

#include "behaviours/actions.h"
#include "behaviours/animations.h"
#include "common/convert.h"
#include "common/helpers.h"
#include "common/limits.h"
#include "common/log.h"

namespace {

TFlashScript::TSlideLookup& slideLookup() {
  static TFlashScript::TSlideLookup lookup;
  return lookup;
}

bool isAnimatedProperty(const std::string& word) {
  static const char* const names[] = {"x",   "y",    "width",          "height",           "opacity",
                                      "red", "green", "blue",          "background_red",   "background_green",
                                      "background_blue", "rotation"};
  const std::string wanted = lowerCase(word);
  for (const char* name : names) {
    if (wanted == name) return true;
  }
  return false;
}

// One script run: the parser's state across lines, and the behaviours it
// made (they only need to live while the script is read: their code is
// written at once).
class TScriptRun {
 public:
  TScriptRun(const TFlashScriptOwner& owner, TFlashMovie& movie) : owner_(owner), movie_(movie) {}

  // False when the line ends the script.
  bool line(size_t number, const std::string& text, const std::vector<std::string>& words);

 private:
  template <class T>
  T* create() {
    made_.push_back(std::make_unique<T>());
    return static_cast<T*>(made_.back().get());
  }
  void log(const std::string& problem) const {
    TWarnErrorLog::getInstance().addWarnError(
        0, "TSwfElement.runFlashScript",
        "FlashScript von " + owner_.fullName + ", Zeile " + std::to_string(number_) + " (" + text_ + "): " + problem);
  }
  // A line with fewer words than its command reads ends the script.
  bool has(size_t count) const { return words_->size() >= count + 1; }
  bool tooShort() const {
    log("zu wenige Angaben, Skript beendet");
    return false;
  }
  // Actions need a list to go into.
  bool haveList() const {
    if (list_) return true;
    log("keine Aktionsliste (\"script\" fehlt), Zeile ignoriert");
    return false;
  }
  std::string slideWord(const std::string& word) const { return word == "$thisSlide" ? owner_.slide : word; }
  const std::string& listName() const { return list_->getName(); }
  void makePending() {
    // A pause is made when it is built; making it again would add a second pause.
    if (pending_ && !dynamic_cast<TBevDelay*>(pending_)) pending_->make(p_, 255, "", movie_);
    pendingMade_ = true;
  }
  void setPending(TBehaviour* behaviour) {
    pending_ = behaviour;
    pendingMade_ = false;
  }
  // The pending animation of that class that lines may still add to: one
  // that "end" or "delay" has made is finished, the next line starts anew.
  template <class T>
  T* openAnimation() {
    auto* animation = dynamic_cast<T*>(pending_);
    if (animation && !pendingMade_) return animation;
    animation = create<T>();
    setPending(animation);
    return animation;
  }
  TBevActionList* newList(const std::string& event) {
    TBevActionList* list = create<TBevActionList>();
    list->setProperty("eventType", event);
    return list;
  }

  bool script();
  bool animate();
  bool animateRelated();
  bool delay();
  bool hideOrShow(TBevAction* action);
  bool go();

  const TFlashScriptOwner& owner_;
  TFlashMovie& movie_;
  std::vector<std::unique_ptr<TBehaviour>> made_;
  TBevActionList* list_ = nullptr;  // the current action list
  TBehaviour* pending_ = nullptr;   // made by the next "end" or "delay"
  bool pendingMade_ = false;        // ... and made at least once already
  std::string p_;                   // the element name the next make is given
  size_t commands_ = 0;              // lines read so far that were not empty
  // The line being read.
  size_t number_ = 0;
  std::string text_;
  const std::vector<std::string>* words_ = nullptr;
};

bool TScriptRun::line(size_t number, const std::string& text, const std::vector<std::string>& words) {
  number_ = number;
  text_ = text;
  words_ = &words;
  if (++commands_ > kMaxScriptCommands) {
    log("mehr als " + std::to_string(kMaxScriptCommands) + " Befehle, Skript beendet");
    return false;
  }
  const std::string command = lowerCase(words[0]);
  if (command == "script") return script();
  if (command == "animate") return animate();
  if (command == "animaterelated") return animateRelated();
  if (command == "delay") return delay();
  if (command == "hide") return has(2) ? (haveList() ? hideOrShow(create<TBevHideAction>()) : true) : tooShort();
  if (command == "show") return has(2) ? (haveList() ? hideOrShow(create<TBevShowAction>()) : true) : tooShort();
  if (command == "go") return go();
  if (command == "end") {
    if (!pending_) {
      log("keine offene Aktion, Zeile ignoriert");
      return true;
    }
    makePending();
    return true;
  }
  log("unbekannter Befehl, Zeile ignoriert");
  return true;
}

bool TScriptRun::script() {
  if (!has(1)) return tooShort();
  const std::string& event = (*words_)[1];
  TBevActionList* list = newList(event);
  if (list->getEvent().empty()) log("unbekanntes Ereignis " + event + ", die Liste startet nie");
  list->setProperty("slideName", owner_.slide);
  p_ = owner_.fullName;
  list->make(p_, 255, "", movie_);
  list_ = list;
  return true;
}

bool TScriptRun::animate() {
  if (!has(6)) return tooShort();
  if (!haveList()) return true;
  const std::vector<std::string>& w = *words_;
  const std::string& property = w[3];
  const std::string& start = w[4];
  const std::string& end = w[5];
  int startValue = -1;
  if (start != "current" && !tryStrToInt(start, startValue)) {
    log("Startwert " + start + " ist keine ganze Zahl, Skript beendet");
    return false;
  }
  try {
    strToFloat(end);
  } catch (const EConvertError&) {
    log("Endwert " + end + " ist keine Zahl, Skript beendet");
    return false;
  }
  if (!isAnimatedProperty(property)) log("unbekannte Eigenschaft " + property);
  auto* animation = openAnimation<TBevAnimate>();
  animation->setProperty("screenWidth", std::to_string(owner_.stageWidth));
  animation->setProperty("screenHeight", std::to_string(owner_.stageHeight));
  animation->setProperty("actionList", listName());
  animation->setProperty("start_" + property, floatToStr(startValue));
  animation->setProperty("end_" + property, end);
  animation->setProperty("elemName", slideWord(w[1]) + w[2]);
  animation->setProperty("current_width", floatToStr(owner_.widthPercent));
  animation->setProperty("current_height", floatToStr(owner_.heightPercent));
  animation->setProperty("steps", w[6]);
  p_ = slideWord(w[1]) + w[2];
  return true;
}

bool TScriptRun::animateRelated() {
  if (!has(7)) return tooShort();
  if (!haveList()) return true;
  const std::vector<std::string>& w = *words_;
  auto* animation = openAnimation<TBevAnimateRelated>();
  animation->setProperty("elemName", slideWord(w[1]) + w[2]);
  animation->setProperty("actionList", listName());
  animation->setProperty("relatedElemName", slideWord(w[3]) + w[4]);
  animation->setProperty("propertyName", w[5]);
  if (animation->getProperty().empty()) log("unbekannte Eigenschaft " + w[5]);
  animation->setProperty("offset", w[6]);
  animation->setProperty("steps", w[7]);
  p_ = slideWord(w[1]) + w[2];
  return true;
}

bool TScriptRun::delay() {
  if (!has(1)) return tooShort();
  if (!haveList()) return true;
  makePending();
  TBevDelay* pause = create<TBevDelay>();
  pause->setProperty("length", (*words_)[1]);
  pause->setProperty("actionList", listName());
  TBevActionList* during = newList("linked");
  during->make(p_, 255, "", movie_);
  pause->setProperty("actionList2", during->getName());
  TBevActionList* after = newList("linked");
  after->make(p_, 255, "", movie_);
  list_ = after;
  pause->setProperty("actionList3", after->getName());
  pause->make(p_, 255, "", movie_);
  setPending(pause);
  pendingMade_ = true;
  return true;
}

bool TScriptRun::hideOrShow(TBevAction* action) {
  const std::vector<std::string>& w = *words_;
  action->setProperty("actionList", listName());
  action->setProperty("elem", slideWord(w[1]) + w[2]);
  setPending(action);
  return true;
}

bool TScriptRun::go() {
  if (!has(1)) return tooShort();
  const std::string& where = (*words_)[1];
  if (where == "slide" && !has(2)) return tooShort();
  if (!haveList()) return true;
  if (where == "slide") {
    const std::string& slide = (*words_)[2];
    auto* action = create<TBevGotoSlideAction>();
    action->setProperty("slide_name", slide);
    setPending(action);
    const auto& lookup = slideLookup();
    if (lookup && !lookup(slide)) log("Folie " + slide + " nicht gefunden, die Aktion bleibt ohne Wirkung");
  } else if (where == "prev") {
    setPending(create<TBevPrevSlideAction>());
  } else if (where == "next") {
    setPending(create<TBevNextSlideAction>());
  } else {
    log("unbekanntes Ziel " + where + ", die offene Aktion bleibt");
  }
  if (pending_) pending_->setProperty("actionList", listName());
  return true;
}

}  // namespace

void TFlashScript::setSlideLookup(TSlideLookup lookup) { slideLookup() = std::move(lookup); }

bool TFlashScript::run(const std::string& text, const TFlashScriptOwner& owner, TFlashMovie& movie) {
  const THelperFunctions& helper = THelperFunctions::getInstance();
  TScriptRun run(owner, movie);
  const std::vector<std::string> lines = helper.split(text, '\n');
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> words = helper.split(lines[i], ' ');
    if (words.empty()) continue;
    if (!run.line(i + 1, lines[i], words)) return false;
  }
  return true;
}
