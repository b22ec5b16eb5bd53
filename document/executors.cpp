/*
 * Maps each record tag of the presentation file to an executor object and forwards the record to
 * the matching TVazToSWFHelper method. The table sits in a function-local slot. getInstance builds
 * it on first use, and destroyInstance drops it, taking the Settings store and the current
 * behaviour with it. The static record context of the layer, slide, slide name and element
 * executors lives outside the table and is cleared only by resetRunState.
 */
#include "document/executors.h"

#include "common/host.h"
#include "document/translator.h"

namespace {

// Holding a pointer here instead of a static table lets hasInstance ask without creating the
// table, and lets destroyInstance free it between documents.
std::unique_ptr<TExecuteCommands>& instanceSlot() {
  static std::unique_ptr<TExecuteCommands> instance;
  return instance;
}

}  // namespace

void TExecuteSettings::execute(TVazToSWFHelper& translator, const TDomNode& node) {
  translator.processSettings(node);
}

bool TExecuteSettings::addSetting(const std::string& key, const std::string& value) {
  try {
    // The store is made lazily, so settings() stays null until a first value is stored; an
    // EHashError while creating or storing becomes false instead of leaving this method.
    if (!settings_) settings_ = std::make_unique<TStringHash>();
    settings_->SetValue(key, value);
    return true;
  } catch (const EHashError&) {
    return false;
  }
}

std::string TExecuteSettings::getSetting(const std::string& key) const {
  // A missing store, an empty key or an absent key all give the empty text, so a caller cannot
  // tell an absent setting from one stored empty.
  if (!settings_ || key.empty() || !settings_->Exists(key)) return {};
  return settings_->GetValue(key);
}

void TExecuteTimeLine::execute(TVazToSWFHelper& translator, const TDomNode& node) {
  translator.processTimeLine(node);
}

void TExecuteLayer::execute(TVazToSWFHelper& translator, const TDomNode& node) {
  translator.processLayer(node);
}

void TExecuteSlide::execute(TVazToSWFHelper& translator, const TDomNode& node) {
  translator.processSlide(node);
}

void TExecuteSlideName::execute(TVazToSWFHelper& translator, const TDomNode& node) {
  translator.processSlideName(node);
}

void TExecutejtapElement::execute(TVazToSWFHelper& translator, const TDomNode& node) {
  // Progress is lengthened before the element is translated, so a record whose translation throws
  // still counts.
  THost::getInstance().lengthenProgress();
  translator.processjtapElement(node);
}

void TExecuteProperty::execute(TVazToSWFHelper& translator, const TDomNode& node) {
  translator.processProperty(node);
}

void TExecuteInternalData::execute(TVazToSWFHelper& translator, const TDomNode& node) {
  translator.processInternalData(node);
}

void TExecuteBehaviour::execute(TVazToSWFHelper& translator, const TDomNode& node) {
  // Cleared first so that, when this record makes no behaviour, the settings records after it land
  // on no behaviour instead of on the one met before.
  currentBehaviour = nullptr;
  translator.processBehaviour(node);
}

void TExecuteBevElement::execute(TVazToSWFHelper& translator, const TDomNode& node) {
  translator.processBevElement(node);
}

void TExecuteBevSetting::execute(TVazToSWFHelper& translator, const TDomNode& node) {
  translator.processBevSetting(node);
}

void TExecuteSwitchValue::execute(TVazToSWFHelper& translator, const TDomNode& node) {
  translator.processSwitchValue(node);
}

void TExecuteFlashScript::execute(TVazToSWFHelper& translator, const TDomNode& node) {
  translator.processFlashScript(node);
}

void TExecuteSnapshot::execute(TVazToSWFHelper& translator, const TDomNode& node) {
  translator.processSnapShot(node);
}

void TExecutePair::execute(TVazToSWFHelper& translator, const TDomNode& node) {
  translator.processPair(node);
}

TExecuteCommands::TExecuteCommands() {
  // The keys are the tag names the parser passes in; a tag not listed here has no executor.
  executors_.SetObject("Settings", std::make_unique<TExecuteSettings>());
  executors_.SetObject("TimeLine", std::make_unique<TExecuteTimeLine>());
  executors_.SetObject("Layer", std::make_unique<TExecuteLayer>());
  executors_.SetObject("dedaElement", std::make_unique<TExecutejtapElement>());
  executors_.SetObject("Property", std::make_unique<TExecuteProperty>());
  executors_.SetObject("Slide", std::make_unique<TExecuteSlide>());
  executors_.SetObject("SlideName", std::make_unique<TExecuteSlideName>());
  executors_.SetObject("InternalData", std::make_unique<TExecuteInternalData>());
  executors_.SetObject("Behaviour", std::make_unique<TExecuteBehaviour>());
  executors_.SetObject("BevElement", std::make_unique<TExecuteBevElement>());
  executors_.SetObject("BevSetting", std::make_unique<TExecuteBevSetting>());
  executors_.SetObject("SwitchValue", std::make_unique<TExecuteSwitchValue>());
  executors_.SetObject("FlashScript", std::make_unique<TExecuteFlashScript>());
  executors_.SetObject("Snapshot", std::make_unique<TExecuteSnapshot>());
  executors_.SetObject("Pair", std::make_unique<TExecutePair>());
}

TExecuteCommands& TExecuteCommands::getInstance() {
  auto& slot = instanceSlot();
  // Also rebuilt after destroyInstance, so the next document starts with an empty Settings store
  // and no current behaviour.
  if (!slot) slot.reset(new TExecuteCommands());
  return *slot;
}

bool TExecuteCommands::hasInstance() { return instanceSlot() != nullptr; }

void TExecuteCommands::destroyInstance() { instanceSlot().reset(); }

// Only the static context is touched; the table, if any, stays.
void TExecuteCommands::resetRunState() {
  TExecuteLayer::frameNr = 0;
  TExecuteSlide::duration = 0;
  TExecuteSlideName::slideName.clear();
  TExecutejtapElement::currentElement = nullptr;
}

TExecuteXMLElement& TExecuteCommands::getExecutor(const std::string& tagName) const {
  return executors_.GetObject(tagName);
}

TExecuteSettings& TExecuteCommands::settings() const {
  // The cast holds because the constructor registers a TExecuteSettings under this key and nothing
  // in this file replaces it.
  return static_cast<TExecuteSettings&>(executors_.GetObject("Settings"));
}

TExecuteBehaviour& TExecuteCommands::behaviour() const {
  return static_cast<TExecuteBehaviour&>(executors_.GetObject("Behaviour"));
}
