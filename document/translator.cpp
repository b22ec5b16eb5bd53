/*
 * Turns the records the executors hand over into timeline and behaviour state, with document order
 * as the link. Settings fill the table's store, and TimeLine reads it to create the movie. Layer
 * resets the frame context and each Slide advances it. An element record is placed on the current
 * frame span and receives the Property, InternalData and FlashScript records after it. A Behaviour
 * record receives the BevSetting, SwitchValue and Pair records after it, and BevElement attaches
 * it to an element found by slide and name. The first refusal reason is kept and handed to the
 * timeline when the movie is completed.
 */
#include "document/translator.h"

#include <exception>
#include <optional>

#include "behaviours/behaviour.h"
#include "builder/movie.h"
#include "common/convert.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/report.h"
#include "common/settings.h"
#include "document/executors.h"
#include "elements/arrange.h"
#include "elements/button.h"
#include "elements/element.h"
#include "elements/graphic.h"
#include "elements/image.h"
#include "movie/swfmovie.h"

namespace {

TWarnErrorLog& runLog() { return TWarnErrorLog::getInstance(); }

void trace(const std::string& source, const std::string& text) {
  runLog().addInfo(source, ">------ " + text + " ------<");
}

// Reads the attributes in order; the first absent one stops the reading.
bool readAttributes(const TDomNode& node, std::initializer_list<const char*> names,
                    std::vector<std::string>& values) {
  // values is cleared first, so after false it holds just the attributes before the absent one;
  // processBehaviour pads it afterwards with a resize.
  values.clear();
  for (const char* name : names) {
    std::optional<std::string> value = node.attribute(name);
    if (!value) return false;
    values.push_back(*value);
  }
  return true;
}

const char* const kNameWarning = "Warning: Benötigtes Attribut \"name\" nicht deklariert";

// Asks hasInstance first, so reading the current behaviour never builds a new table after the
// parser destroyed it; the answer is then none.
TExecuteBehaviour* behaviourExecutor() {
  return TExecuteCommands::hasInstance() ? &TExecuteCommands::getInstance().behaviour() : nullptr;
}

TBehaviour* currentBehaviour() {
  TExecuteBehaviour* executor = behaviourExecutor();
  return executor ? executor->currentBehaviour : nullptr;
}

}  // namespace

// An unlisted type gives null, which processjtapElement reports as an unknown element type.
std::unique_ptr<TSwfElement> TVazToSWFHelper::createElement(const std::string& elementType) {
  const auto is = [&elementType](const char* type) {
    return sameTextIgnoringCase(elementType, type);
  };
  if (is("AdvancedGraphic") || is("Shape")) return std::make_unique<TSwfAdvancedGraphicElement>();
  if (is("Image") || is("Text") || is("AdvancedImage")) return std::make_unique<TSwfImageElement>();
  if (is("Button")) return std::make_unique<TSwfButtonElement>();
  if (is("XText") || is("Editor")) return std::make_unique<TSwfXText>();
  if (is("MainNavi")) return std::make_unique<TSwfMainNaviElement>();
  if (is("Arrange")) return std::make_unique<TSwfArrangeElement>();
  return nullptr;
}

std::unique_ptr<TBehaviour> TVazToSWFHelper::createBehaviour(const std::string& type) {
  return TBehaviourFactory::create(type);
}

bool TVazToSWFHelper::existsNeededSettings(const TExecuteSettings& settings, int& width,
                                           int& height, double& frameRate) {
  const char* source = "TVazToSWFHelper.existsNeededSettings";
  // found counts the three needed values (width, height, frame rate); anything less gives false
  // and no movie is created.
  int found = 0;
  try {
    // No Settings record stored a value, so the store was never made; the generic catch below logs
    // this and returns false.
    if (!settings.settings()) throw std::runtime_error("Keine Settings vorhanden");
    const TNonParsedInfo& info = TNonParsedInfo::getInstance();
    // The command line's size wins over the document's.
    auto boardSize = [&](const char* key, int& value) {
      if (!settings.settings()->Exists(key)) return;
      if (!tryStrToInt(trimText(info.getValue(key)), value))
        value = strToInt(trimText(settings.getSetting(key)));
      ++found;
    };
    boardSize("boardWidth", width);
    boardSize("boardHeight", height);
    if (settings.settings()->Exists("frameRate")) {
      // The frame rate is read as a whole number and then widened to double.
      frameRate = static_cast<double>(strToInt(trimText(settings.getSetting("frameRate"))));
      ++found;
    }
  } catch (const EConvertError&) {
    runLog().addWarnError(1, source, "Ein Setting ist kein Zahlentyp");
    return false;
  } catch (const std::exception& e) {
    runLog().addWarnError(1, source,
                          std::string("Nicht definierte Exception ist aufgetreten: (") + e.what() + ")");
    return false;
  }
  return found == 3;
}

void TVazToSWFHelper::processSettings(const TDomNode& node) {
  if (!node.hasAttributes()) return;
  std::vector<std::string> v;
  // Both key and value must be present; a record with either one empty is accepted but stores
  // nothing.
  if (!readAttributes(node, {"key", "value"}, v)) {
    runLog().addWarnError(1, "TVazToSWFHelper.processSettings",
                          "Tag falsch deklariert(" + node.nodeName() + ")");
    return;
  }
  if (!v[0].empty() && !v[1].empty()) TExecuteCommands::getInstance().settings().addSetting(v[0], v[1]);
}

void TVazToSWFHelper::processTimeLine(const TDomNode&) {
  const TExecuteSettings& settings = TExecuteCommands::getInstance().settings();
  int width = 0;
  int height = 0;
  double frameRate = 0;
  // Without width, height and frame rate the movie is not created and no colour is applied.
  if (!existsNeededSettings(settings, width, height, frameRate)) return;

  TSwfMovie& timeline = TSwfMovie::getInstance();
  timeline.createMovie(width, height, frameRate);
  runLog().addInfo("TVazToSWFHelper.processTimeLine", ">----- Movie wurde erstellt -----<");
  if (std::unique_ptr<TSwfElement> navigation = createElement("MainNavi")) {
    navigation->setElementType("MainNavi");
    timeline.addObject(0, 0, true, std::move(navigation));
  }

  // Filling the colour must not switch on a background that bgTransparent
  // switched off; the components read before a failure keep their values.
  TFlashMovie& movie = *timeline.getFlashMovie();
  const bool useBackground = movie.UseBackgroundColor;
  TSWFRGB& colour = movie.BackgroundColor();
  movie.UseBackgroundColor = useBackground;
  // Each component keeps only its low 8 bits, so 300 becomes 44; an absent setting passes the
  // empty text to strToInt.
  colour.R = static_cast<uint8_t>(strToInt(settings.getSetting("boardRed")));
  colour.G = static_cast<uint8_t>(strToInt(settings.getSetting("boardGreen")));
  colour.B = static_cast<uint8_t>(strToInt(settings.getSetting("boardBlue")));
}

void TVazToSWFHelper::processLayer(const TDomNode& node) {
  if (!node.hasAttributes()) return;
  const char* source = "TVazToSWFHelper.processLayer";
  std::vector<std::string> v;
  if (!readAttributes(node, {"name", "level"}, v)) {
    runLog().addWarnError(1, source, "Benötigtes Attribut nicht deklariert");
    return;
  }
  int level = 0;
  if (!tryStrToInt(v[1], level)) {
    runLog().addWarnError(1, source, "Attribut Level ist kein Zahlenwert");
    return;
  }
  // Name, level and visible must all be present before the frame context is reset; a layer missing
  // any of them leaves the previous layer's frame and duration in force.
  if (!node.attribute("visible")) {
    runLog().addWarnError(1, source, "Benötigtes Attribut nicht deklariert");
    return;
  }
  // Frame 1 with duration 0 makes the next Slide start at frame 1.
  TExecuteLayer::frameNr = 1;
  trace(source, "Reset Frame auf 1");
  TExecuteSlide::duration = 0;
  trace(source, "Neuer Layer eingefügt");
}

void TVazToSWFHelper::processSlide(const TDomNode& node) {
  if (!node.hasAttributes()) return;
  const char* source = "TVazToSWFHelper.processSlide";
  const std::optional<std::string> text = node.attribute("duration");
  if (!text) {
    runLog().addWarnError(0, source, "Warning: Benötigtes Attribut \"duration\" nicht deklariert");
    return;
  }
  int duration = 0;
  // A duration outside 0..65535 would wrap and run the slides backwards.
  if (!tryStrToInt(*text, duration) || duration < 0 || duration > 0xFFFF) {
    runLog().addWarnError(1, source, "Attribut Duration ist kein Zahlenwert");
    return;
  }
  // Frame numbers are 16-bit in a movie: a slide past frame 65535 would wrap
  // round onto the first slides.
  const unsigned start = unsigned{TExecuteLayer::frameNr} + TExecuteSlide::duration;
  // Example: after a Layer, frameNr is 1 and duration 0. A Slide of 10 gives start 1 and last 10,
  // and a following Slide of 5 gives start 11 and last 15. A zero-length slide ends where it
  // starts. The unsigned sums cannot overflow, since each term is at most 65535.
  const unsigned last = start + static_cast<unsigned>(duration) - (duration > 0 ? 1 : 0);
  if (start > 0xFFFF || last > 0xFFFF) {
    const std::string reason = "a slide of " + std::to_string(duration) + " frames from frame " +
                               std::to_string(start) + " would end after frame 65535, the most a movie can have";
    runLog().addWarnError(1, source, reason);
    // The slide is not applied: frameNr and duration keep the previous slide's values, and the
    // timeline is told to fail for capacity.
    TSwfMovie::getInstance().failForCapacity(reason);
    return;
  }
  TExecuteLayer::frameNr = static_cast<uint16_t>(start);
  trace(source, "FrameNr auf " + std::to_string(TExecuteLayer::frameNr) + " gesetzt");
  TExecuteSlide::duration = static_cast<uint16_t>(duration);
  trace(source, "Slide Duration auf " + std::to_string(TExecuteSlide::duration) + " gesetzt");
  TConversionReport::getInstance().slideAdded();
  // The element records that follow use this start frame and duration until the next Slide or
  // Layer.
  TSwfMovie::getInstance().extendTimeLine(TExecuteLayer::frameNr, TExecuteSlide::duration);
}

void TVazToSWFHelper::processSlideName(const TDomNode& node) {
  // The name is the record's trimmed text. It becomes a frame label and is stamped as the slide
  // property on each element record until the next SlideName.
  const std::string name = node.text();
  trace("TVazToSWFHelper.processSlideName", "Slide Name \"" + name + "\" gesetzt");
  TExecuteSlideName::slideName = name;
  TSwfMovie::getInstance().addFrameLabel(name);
}

void TVazToSWFHelper::processjtapElement(const TDomNode& node) {
  if (!node.hasAttributes()) return;
  const std::optional<std::string> type = node.attribute("elementType");
  if (!type) {
    runLog().addWarnError(0, "TVazToSWFHelper.processjtapElement",
                          "Benötigtes Attribut \"elementType\" nicht deklariert");
    TConversionReport::getInstance().elementSkipped("(none)", "the record names no element type");
    return;
  }
  TSwfElement* element = nullptr;
  if (std::unique_ptr<TSwfElement> created = createElement(*type)) {
    created->setElementType(*type);
    created->setProperty("slide", TExecuteSlideName::slideName);
    // The timeline reports an element it cannot take.
    element = TSwfMovie::getInstance().addObject(TExecuteLayer::frameNr, TExecuteSlide::duration,
                                                 false, std::move(created));
  } else {
    TConversionReport::getInstance().elementSkipped(*type, "unknown element type");
  }
  // Null for an unknown type, so the Property, InternalData and FlashScript records that follow
  // are dropped instead of landing on the previous element.
  TExecutejtapElement::currentElement = element;
}

void TVazToSWFHelper::processProperty(const TDomNode& node) {
  if (!node.hasAttributes()) return;
  const std::optional<std::string> name = node.attribute("name");
  if (!name) {
    runLog().addWarnError(0, "TVazToSWFHelper.processProperty", kNameWarning);
    return;
  }
  // Properties go to the element met last; with no current element the record is dropped without a
  // message.
  if (TSwfElement* element = TExecutejtapElement::currentElement) element->setProperty(*name, node.text());
}

void TVazToSWFHelper::processFlashScript(const TDomNode& node) {
  // Unlike Property this needs no attributes; the whole trimmed text becomes the FlashScript
  // property.
  if (TSwfElement* element = TExecutejtapElement::currentElement) {
    element->setProperty("FlashScript", node.text());
  }
}

void TVazToSWFHelper::processInternalData(const TDomNode& node) {
  if (!node.hasAttributes()) return;
  const std::optional<std::string> name = node.attribute("dataName");
  if (!name) {
    runLog().addWarnError(0, "TVazToSWFHelper.processInternalData", kNameWarning);
    return;
  }
  if (TSwfElement* element = TExecutejtapElement::currentElement) element->setProperty(*name, node.text());
}

void TVazToSWFHelper::processSnapShot(const TDomNode& node) {
  if (!node.hasAttributes()) return;
  std::vector<std::string> v;
  if (!readAttributes(node, {"name", "id", "slide"}, v)) {
    runLog().addWarnError(0, "TVazToSWFHelper.processSnapShot", kNameWarning);
  }
}

void TVazToSWFHelper::processBehaviour(const TDomNode& node) {
  if (!node.hasAttributes()) return;
  const std::optional<std::string> type = node.attribute("type");
  if (!type) {
    runLog().addWarnError(0, "TVazToSWFHelper.processBehaviour", kNameWarning);
    return;
  }
  std::vector<std::string> member;
  // slide, name and order come from the first child element. The first absent one and those after
  // it, or all three when there is no child element, become empty after the resize below.
  if (const TDomNode first = node.firstChildElement()) readAttributes(first, {"slide", "name", "order"}, member);
  member.resize(3);
  std::unique_ptr<TBehaviour> created = createBehaviour(*type);
  if (!created) {
    // A type the factory knows but does not make is reported apart from an unknown type. Either
    // way the current behaviour stays none, as the Behaviour executor cleared it.
    TConversionReport::getInstance().behaviourSkipped(
        *type, TBehaviourFactory::isKnownType(*type) ? "this behaviour type is not converted yet"
                                                     : "unknown behaviour type");
    return;
  }
  TConversionReport::getInstance().behaviourMade(*type);
  // Behaviours live until the end of the process, also one dropped below.
  TBehaviour* behaviour = TBehaviourStore::getInstance().keep(std::move(created));
  // Only order "0" marks a master, named by slide followed by name: slide "S1" and name "Next"
  // give "S1Next". The order keeps its low 8 bits.
  if (member[2] == "0") behaviour->setMaster(member[0] + member[1]);
  behaviour->setOrder(static_cast<uint8_t>(strToInt(member[2])));
  // This becomes the target of the BevSetting, SwitchValue and Pair records that follow; with no
  // table the behaviour is still kept but receives none of them.
  if (TExecuteBehaviour* executor = behaviourExecutor()) executor->currentBehaviour = behaviour;
}

void TVazToSWFHelper::processBevElement(const TDomNode& node) {
  if (!node.hasAttributes()) return;
  // Absent attributes read as empty text, so a record without name or slide looks for an element
  // with an empty name or slide.
  std::string name = node.attribute("name").value_or("");
  std::string slide = node.attribute("slide").value_or("");
  std::string order = node.attribute("order").value_or("");
  std::string value;
  if (const TDomNode first = node.firstChildElement()) value = first.attribute("value").value_or("");
  TBehaviour* behaviour = currentBehaviour();
  // The attributes are read first, but without a current behaviour the record has no effect.
  if (!behaviour) return;
  if (TSwfElement* element = TSwfMovie::getInstance().findElement(slide, name)) {
    // The order keeps its low 8 bits. value comes from the first child element's value attribute
    // and is empty when either is absent.
    element->attachBehaviour(behaviour, static_cast<uint8_t>(strToInt(order)), value);
  } else {
    TConversionReport::getInstance().note("a behaviour names the element \"" + name +
                                          "\" on slide \"" + slide + "\", which is not in the movie");
  }
}

void TVazToSWFHelper::processBevSetting(const TDomNode& node) {
  if (!node.hasAttributes()) return;
  const std::optional<std::string> name = node.attribute("name");
  if (!name) {
    runLog().addWarnError(0, "TVazToSWFHelper.processBevSetting", kNameWarning);
    return;
  }
  if (TBehaviour* behaviour = currentBehaviour()) behaviour->setProperty(*name, node.text());
}

void TVazToSWFHelper::processSwitchValue(const TDomNode& node) {
  if (!node.hasAttributes()) return;
  std::vector<std::string> v;
  if (!readAttributes(node, {"property", "value"}, v)) {
    runLog().addWarnError(0, "TVazToSWFHelper.processSwitchValue", kNameWarning);
    return;
  }
  // Unlike Pair and BevSetting, both the property name and its value come from attributes, not
  // from the text.
  if (TBehaviour* behaviour = currentBehaviour()) behaviour->setProperty(v[0], v[1]);
}

void TVazToSWFHelper::processPair(const TDomNode& node) {
  if (!node.hasAttributes()) return;
  const std::optional<std::string> name = node.attribute("name");
  if (!name) {
    runLog().addWarnError(0, "TVazToSWFHelper.processPair", kNameWarning);
    return;
  }
  if (TBehaviour* behaviour = currentBehaviour()) behaviour->setProperty(*name, node.text());
}

void TVazToSWFHelper::refuseMovie(const std::string& reason) {
  // Only the first reason is kept; later refusals in the same run add nothing.
  if (refusal_.empty()) refusal_ = reason;
}

void TVazToSWFHelper::completeMovie() {
  // The timeline owns the elements; nothing may point at them afterwards.
  TExecutejtapElement::currentElement = nullptr;
  // The refusal reaches the timeline before it is destroyed, so the destruction that completes the
  // movie already knows the run failed.
  if (!refusal_.empty() && TSwfMovie::hasInstance()) TSwfMovie::getInstance().failForCapacity(refusal_);
  if (TSwfMovie::hasInstance()) TSwfMovie::destroyInstance();
}
