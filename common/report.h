// The conversion report: what one run made of the presentation, for the user
// (a short summary on the terminal) and for scripts (JSON, -r=FILE). A
// process-wide collector: any layer reports what it did with one call, the
// driver writes the result at the end of the run. Unlike the run log it keeps
// counts and reasons, not lines, so it stays small for any document.
//
// How to report (all calls are cheap; kinds and reasons are free texts, keep
// them short and stable, they are grouped by exact text):
//
//   TConversionReport& report = TConversionReport::getInstance();
//   report.elementMade("Image");                       // an element is in the movie
//   report.elementSkipped("Image", "picture file missing");  // left out, with why
//   report.behaviourMade("Group");
//   report.behaviourSkipped("Switch", "not converted yet");
//   report.pictureStored(TConversionReport::pkJPEG);   // one bitmap written to the movie
//   report.pictureMissing("vaz_img_vaz/Intro_ses_Photo.png");  // wanted but not usable
//   report.fontUsed("Liberation Sans");                // a face whose glyphs are in the movie
//   report.fontShared();                               // a font an earlier identical one stands in for
//   report.fontSubstituted("Tahoma", "DejaVu Sans");   // asked for one face, got another
//   report.glyphMissing("DejaVu Sans", 0x2603);        // a character the face cannot draw
//   report.note("...");                                // anything else the user should know
//
// Element kinds are the document's element types ("AdvancedGraphic", "Text",
// ...); an element is reported once, as made or skipped. The timeline reports
// slides and frames, the movie its size; the driver sets the run's own facts.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class TConversionReport {
 public:
  enum TPictureKind { pkJPEG, pkLossless, pkShared };

  static TConversionReport& getInstance();

  // Forgets everything: a new run begins.
  void clear();

  void elementMade(const std::string& kind);
  void elementSkipped(const std::string& kind, const std::string& reason);
  void behaviourMade(const std::string& kind);
  void behaviourSkipped(const std::string& kind, const std::string& reason);
  // pkShared: a picture that an earlier one already put into the movie is used again.
  void pictureStored(TPictureKind kind);
  void pictureMissing(const std::string& picture);
  void fontUsed(const std::string& face);
  // A text's font that an earlier identical font stands in for (no second copy).
  void fontShared() { ++sharedFonts_; }
  void fontSubstituted(const std::string& requested, const std::string& used);
  // codePoint: the Unicode code point of the character.
  void glyphMissing(const std::string& face, uint32_t codePoint);
  void note(const std::string& text);

  void slideAdded() { ++slides_; }
  void setFrames(size_t frames) { frames_ = frames; }
  // The SWF file as saved (before any packaging).
  void movieSaved(const std::string& file, uint64_t bytes);

  // The run's own facts, set by the driver.
  struct TRun {
    std::string presentation;
    std::string format;     // "SWF", "EXE" or "HTML"
    std::string result;     // the file the user opens: SWF, projector or page
    bool written = false;   // the result was written by this run
    uint64_t resultBytes = 0;
    double seconds = 0;
    int exitStatus = 0;
    std::string problem;    // why nothing was written, when known
  };
  TRun run;

  // Read access (tests, the writers below).
  struct TCount {
    size_t made = 0;
    size_t skipped = 0;
  };
  size_t slides() const { return slides_; }
  size_t frames() const { return frames_; }
  const std::map<std::string, TCount>& elements() const { return elements_; }
  const std::map<std::string, TCount>& behaviours() const { return behaviours_; }
  size_t picturesStored(TPictureKind kind) const { return pictures_[kind]; }
  const std::vector<std::string>& picturesMissing() const { return missingPictures_; }
  const std::set<std::string>& fontFaces() const { return faces_; }
  size_t fontsShared() const { return sharedFonts_; }

  // The whole report as one JSON object (UTF-8 text as given; other bytes
  // are passed through as Latin-1 characters), ending with a line break.
  std::string toJson() const;
  // A few lines for a person at a terminal.
  std::string summaryText() const;

 private:
  TConversionReport() = default;

  // (kind, reason) -> how often.
  using TReasons = std::map<std::pair<std::string, std::string>, size_t>;

  size_t slides_ = 0;
  size_t frames_ = 0;
  std::string movieFile_;
  uint64_t movieBytes_ = 0;
  bool movieSaved_ = false;
  std::map<std::string, TCount> elements_;
  TReasons elementReasons_;
  std::map<std::string, TCount> behaviours_;
  TReasons behaviourReasons_;
  size_t pictures_[3] = {0, 0, 0};
  std::vector<std::string> missingPictures_;
  std::set<std::string> missingPictureSet_;
  std::set<std::string> faces_;
  size_t sharedFonts_ = 0;
  std::map<std::pair<std::string, std::string>, size_t> substitutions_;
  std::map<std::string, std::set<uint32_t>> missingGlyphs_;
  std::vector<std::string> notes_;
};
