// The executor table: one executor per record tag of the presentation file.
// Each executor hands its record to the translator and keeps the little
// context that links records to each other (document order gives meaning: a
// Property belongs to the element met last, a BevSetting to the behaviour met
// last, an element to the slide met last).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/hash.h"
#include "document/dom.h"

class TVazToSWFHelper;
class TSwfElement;
class TBehaviour;

class TExecuteXMLElement {
 public:
  TExecuteXMLElement() = default;
  virtual ~TExecuteXMLElement() = default;
  TExecuteXMLElement(const TExecuteXMLElement&) = delete;
  TExecuteXMLElement& operator=(const TExecuteXMLElement&) = delete;

  virtual void execute(TVazToSWFHelper& translator, const TDomNode& node) = 0;
};

// The document's Settings records; they live as long as the executor table,
// that is for one parse.
class TExecuteSettings : public TExecuteXMLElement {
 public:
  void execute(TVazToSWFHelper& translator, const TDomNode& node) override;
  // Stores or replaces; false if storing failed (an empty key).
  bool addSetting(const std::string& key, const std::string& value);
  // The empty text when absent.
  std::string getSetting(const std::string& key) const;
  // None until the first setting is stored.
  const TStringHash* settings() const { return settings_.get(); }

 private:
  std::unique_ptr<TStringHash> settings_;
};

class TExecuteTimeLine : public TExecuteXMLElement {
 public:
  void execute(TVazToSWFHelper& translator, const TDomNode& node) override;
};

class TExecuteLayer : public TExecuteXMLElement {
 public:
  void execute(TVazToSWFHelper& translator, const TDomNode& node) override;
  // Start frame of the current slide: 1-based, 0 before the first layer.
  static inline uint16_t frameNr = 0;
};

class TExecuteSlide : public TExecuteXMLElement {
 public:
  void execute(TVazToSWFHelper& translator, const TDomNode& node) override;
  // Duration of the current slide in frames; 0 at the start of a layer.
  static inline uint16_t duration = 0;
};

class TExecuteSlideName : public TExecuteXMLElement {
 public:
  void execute(TVazToSWFHelper& translator, const TDomNode& node) override;
  static inline std::string slideName;
};

class TExecutejtapElement : public TExecuteXMLElement {
 public:
  void execute(TVazToSWFHelper& translator, const TDomNode& node) override;
  // The element met last (owned by the timeline), or none after an unknown type.
  static inline TSwfElement* currentElement = nullptr;
};

class TExecuteProperty : public TExecuteXMLElement {
 public:
  void execute(TVazToSWFHelper& translator, const TDomNode& node) override;
};

class TExecuteInternalData : public TExecuteXMLElement {
 public:
  void execute(TVazToSWFHelper& translator, const TDomNode& node) override;
};

// The behaviour met last; reset to none before each Behaviour record.
class TExecuteBehaviour : public TExecuteXMLElement {
 public:
  void execute(TVazToSWFHelper& translator, const TDomNode& node) override;
  TBehaviour* currentBehaviour = nullptr;
};

class TExecuteBevElement : public TExecuteXMLElement {
 public:
  void execute(TVazToSWFHelper& translator, const TDomNode& node) override;
};

class TExecuteBevSetting : public TExecuteXMLElement {
 public:
  void execute(TVazToSWFHelper& translator, const TDomNode& node) override;
};

class TExecuteSwitchValue : public TExecuteXMLElement {
 public:
  void execute(TVazToSWFHelper& translator, const TDomNode& node) override;
};

class TExecuteFlashScript : public TExecuteXMLElement {
 public:
  void execute(TVazToSWFHelper& translator, const TDomNode& node) override;
};

class TExecuteSnapshot : public TExecuteXMLElement {
 public:
  void execute(TVazToSWFHelper& translator, const TDomNode& node) override;
};

class TExecutePair : public TExecuteXMLElement {
 public:
  void execute(TVazToSWFHelper& translator, const TDomNode& node) override;
};

// Tag name -> executor. Created on first use; the parser destroys it at the end
// of each parse, and with it the document settings and the current behaviour.
class TExecuteCommands {
 public:
  static TExecuteCommands& getInstance();
  static bool hasInstance();
  static void destroyInstance();
  // Clears the process-wide record context (frame, duration, slide name,
  // element). A run never does this; tests start fresh runs with it.
  static void resetRunState();

  // Tag names match exactly; an unknown name raises EHashFindError
  // ("Key \"name\" not found").
  TExecuteXMLElement& getExecutor(const std::string& tagName) const;

  TExecuteSettings& settings() const;
  TExecuteBehaviour& behaviour() const;

 private:
  TExecuteCommands();
  TObjectHash<TExecuteXMLElement> executors_;
};
