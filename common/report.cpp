/*
 * Collects one run's conversion facts in a single process-wide object and renders them twice: as a
 * JSON object for scripts and as a few lines for a terminal. The recording methods only bump
 * counters, insert into sorted sets and maps, or append to vectors, so repeated reports of the
 * same kind, reason, face or code point merge. Missing pictures keep the order in which they were
 * first reported. toJson and summaryText read the same state without changing it, and clear resets
 * every field, the run's own facts included.
 */
#include "common/report.h"

#include <cstdio>
#include <sstream>

namespace {

// Length of the valid UTF-8 sequence at text[p], 0 when there is none.
size_t utf8Length(const std::string& text, size_t p) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char c = byte(p);
  size_t n = 0;
  uint32_t min = 0;
  // The lead byte picks the sequence length and the smallest code point that length may encode.
  // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms; bytes up to
  // 0xBF or above 0xF4 start nothing.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid, and this check also keeps the
  // reads below inside the string.
  if (p + n > text.size()) return 0;
  // Keeps the payload bits of the lead byte; for n=2 the mask is 0xFF >> 3 = 0x1F. Example C3 A9:
  // the lead gives 0x03, then 0x03 << 6 | 0x29 = 0xE9, which is at least 0x80, so the length is 2.
  uint32_t code = c & (0xFF >> (n + 1));
  for (size_t i = 1; i < n; ++i) {
    if ((byte(p + i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(p + i) & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF and the
  // UTF-16 surrogate range.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

std::string hex4(uint32_t value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(value & 0xFFFF));
  return buffer;
}

// A JSON string: UTF-8 passes through, a byte that starts no valid sequence
// is taken as a Latin-1 character, so the output is always valid JSON.
std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t p = 0; p < text.size();) {
    const auto c = static_cast<unsigned char>(text[p]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u" + hex4(c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const size_t n = utf8Length(text, p)) {
      out.append(text, p, n);
      p += n;
      continue;
    } else {
      out += "\\u" + hex4(c);
    }
    ++p;
  }
  return out + "\"";
}

// At least four hex digits, more for larger values: 0x2603 gives U+2603, 0x1F600 gives U+1F600.
std::string codePointText(uint32_t code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code));
  return buffer;
}

std::string sizeText(uint64_t bytes) {
  char buffer[32];
  if (bytes < 1024) {
    std::snprintf(buffer, sizeof buffer, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else if (bytes < 1024 * 1024) {
    std::snprintf(buffer, sizeof buffer, "%.1f KiB", static_cast<double>(bytes) / 1024);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1f MiB", static_cast<double>(bytes) / (1024 * 1024));
  }
  return buffer;
}

// Only '/' separates directories: "decks/intro.vaz" gives "intro.vaz", and a path without a slash
// is returned whole.
std::string fileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// plural(1, "slide", "slides") gives "1 slide"; 0 and 2 both take the plural form.
std::string plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// A function-local static, built on the first call and shared by every caller for the rest of the
// process.
TConversionReport& TConversionReport::getInstance() {
  static TConversionReport instance;
  return instance;
}

// Assigning a default-built report resets every counter, list and the run facts in one step; the
// private constructor can be used here because this is a member.
void TConversionReport::clear() { *this = TConversionReport(); }

void TConversionReport::elementMade(const std::string& kind) { ++elements_[kind].made; }

// Each call counts the skip both per kind and per exact (kind, reason) pair, so a kind's skipped
// total equals the sum of its reason counts.
void TConversionReport::elementSkipped(const std::string& kind, const std::string& reason) {
  ++elements_[kind].skipped;
  ++elementReasons_[{kind, reason}];
}

void TConversionReport::behaviourMade(const std::string& kind) { ++behaviours_[kind].made; }

void TConversionReport::behaviourSkipped(const std::string& kind, const std::string& reason) {
  ++behaviours_[kind].skipped;
  ++behaviourReasons_[{kind, reason}];
}

void TConversionReport::pictureStored(TPictureKind kind) { ++pictures_[kind]; }

// The set rejects repeats. Only a first report appends to the vector, which keeps the listing in
// report order without duplicates.
void TConversionReport::pictureMissing(const std::string& picture) {
  if (missingPictureSet_.insert(picture).second) missingPictures_.push_back(picture);
}

void TConversionReport::fontUsed(const std::string& face) { faces_.insert(face); }

// Each (requested, used) pair is counted; the JSON shows the count, while the summary prints one
// line per pair.
void TConversionReport::fontSubstituted(const std::string& requested, const std::string& used) {
  ++substitutions_[{requested, used}];
}

// One set per face: a character reported many times appears once, and listings come out in
// ascending code point order.
void TConversionReport::glyphMissing(const std::string& face, uint32_t codePoint) {
  missingGlyphs_[face].insert(codePoint);
}

void TConversionReport::note(const std::string& text) { notes_.push_back(text); }

// movieSaved_ records that a movie was saved even when bytes is 0; summaryText checks this flag,
// not the size, before printing the movie size.
void TConversionReport::movieSaved(const std::string& file, uint64_t bytes) {
  movieFile_ = file;
  movieBytes_ = bytes;
  movieSaved_ = true;
}

namespace {

struct TTotals {
  size_t made = 0;
  size_t skipped = 0;
};

template <typename Map>
TTotals totalsOf(const Map& counts) {
  TTotals totals;
  for (const auto& [kind, count] : counts) {
    totals.made += count.made;
    totals.skipped += count.skipped;
  }
  return totals;
}

template <typename Map, typename Reasons>
void writeGroup(std::ostringstream& out, const char* name, const Map& counts,
                const Reasons& reasons, bool last) {
  const TTotals totals = totalsOf(counts);
  out << "  " << jsonString(name) << ": {\n    \"made\": " << totals.made
      << ",\n    \"skipped\": " << totals.skipped << ",\n    \"byKind\": {";
  bool first = true;
  for (const auto& [kind, count] : counts) {
    out << (first ? "\n" : ",\n") << "      " << jsonString(kind) << ": {\"made\": " << count.made
        << ", \"skipped\": " << count.skipped << "}";
    first = false;
  }
  out << (first ? "}" : "\n    }") << ",\n    \"skippedReasons\": [";
  first = true;
  for (const auto& [key, count] : reasons) {
    out << (first ? "\n" : ",\n") << "      {\"kind\": " << jsonString(key.first)
        << ", \"reason\": " << jsonString(key.second) << ", \"count\": " << count << "}";
    first = false;
  }
  out << (first ? "]" : "\n    ]") << "\n  }" << (last ? "\n" : ",\n");
}

// Writes a one-line JSON array of escaped texts. It takes any container of strings: here the
// missing-picture vector, the face set and the notes.
void writeStrings(std::ostringstream& out, const auto& texts) {
  out << "[";
  bool first = true;
  for (const std::string& text : texts) {
    out << (first ? "" : ", ") << jsonString(text);
    first = false;
  }
  out << "]";
}

}  // namespace

// Members come out in a fixed order, each followed by a comma; only notes, the last member, closes
// the object.
std::string TConversionReport::toJson() const {
  std::ostringstream out;
  char seconds[32];
  // snprintf gives seconds exactly three decimals, so 1.5 prints as 1.500 rather than in the
  // stream's default format.
  std::snprintf(seconds, sizeof seconds, "%.3f", run.seconds);
  out << "{\n"
      << "  \"presentation\": " << jsonString(run.presentation) << ",\n"
      << "  \"format\": " << jsonString(run.format) << ",\n"
      << "  \"result\": " << jsonString(run.result) << ",\n"
      << "  \"written\": " << (run.written ? "true" : "false") << ",\n"
      << "  \"exitStatus\": " << run.exitStatus << ",\n"
      << "  \"problem\": " << jsonString(run.problem) << ",\n"
      << "  \"resultBytes\": " << run.resultBytes << ",\n"
      << "  \"movie\": " << jsonString(movieFile_) << ",\n"
      << "  \"movieBytes\": " << movieBytes_ << ",\n"
      << "  \"seconds\": " << seconds << ",\n"
      << "  \"slides\": " << slides_ << ",\n"
      << "  \"frames\": " << frames_ << ",\n";
  writeGroup(out, "elements", elements_, elementReasons_, false);
  writeGroup(out, "behaviours", behaviours_, behaviourReasons_, false);
  // stored sums all three picture kinds, so reuses of a shared picture count as stored too.
  out << "  \"pictures\": {\n    \"stored\": " << pictures_[pkJPEG] + pictures_[pkLossless] + pictures_[pkShared]
      << ",\n    \"jpeg\": " << pictures_[pkJPEG] << ",\n    \"lossless\": " << pictures_[pkLossless]
      << ",\n    \"shared\": " << pictures_[pkShared] << ",\n    \"missing\": ";
  writeStrings(out, missingPictures_);
  out << "\n  },\n  \"fonts\": {\n    \"faces\": ";
  writeStrings(out, faces_);
  out << ",\n    \"shared\": " << sharedFonts_ << ",\n    \"substitutions\": [";
  bool first = true;
  for (const auto& [pair, count] : substitutions_) {
    out << (first ? "\n" : ",\n") << "      {\"requested\": " << jsonString(pair.first)
        << ", \"used\": " << jsonString(pair.second) << ", \"count\": " << count << "}";
    first = false;
  }
  out << (first ? "]" : "\n    ]") << ",\n    \"missingGlyphs\": [";
  first = true;
  for (const auto& [face, codes] : missingGlyphs_) {
    out << (first ? "\n" : ",\n") << "      {\"face\": " << jsonString(face) << ", \"characters\": [";
    bool firstCode = true;
    for (const uint32_t code : codes) {
      // Each code point is written as a quoted "U+XXXX" string, not as a number.
      out << (firstCode ? "" : ", ") << jsonString(codePointText(code));
      firstCode = false;
    }
    out << "]}";
    first = false;
  }
  out << (first ? "]" : "\n    ]") << "\n  },\n  \"notes\": ";
  writeStrings(out, notes_);
  out << "\n}\n";
  return out.str();
}

// The first line gives the outcome, the next the slides and frames; each further section is
// printed only when it has content, and notes come last.
std::string TConversionReport::summaryText() const {
  std::ostringstream out;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f s", run.seconds);
  const std::string name = fileNameOf(run.presentation);
  if (run.written) {
    out << name << " -> " << run.result << " (" << sizeText(run.resultBytes);
    // For the SWF format the result already is the movie, so the movie size is added only for
    // other formats and only after movieSaved was called.
    if (run.format != "SWF" && movieSaved_) out << ", movie " << sizeText(movieBytes_);
    out << ") in " << seconds << "\n";
  } else {
    out << name << ": no movie written";
    if (!run.problem.empty()) out << " (" << run.problem << ")";
    out << ", " << seconds << "\n";
  }
  out << "  " << plural(slides_, "slide", "slides") << ", " << plural(frames_, "frame", "frames")
      << "\n";

  const auto group = [&](const char* title, const auto& counts, const TReasons& reasons) {
    const TTotals totals = totalsOf(counts);
    // A group with nothing made and nothing skipped prints no line at all.
    if (totals.made + totals.skipped == 0) return;
    out << "  " << title << ": " << totals.made << " made";
    if (totals.skipped) out << ", " << totals.skipped << " skipped";
    out << "\n";
    for (const auto& [key, count] : reasons) {
      out << "    skipped " << count << " " << key.first << ": " << key.second << "\n";
    }
  };
  group("elements", elements_, elementReasons_);
  group("behaviours", behaviours_, behaviourReasons_);

  const size_t stored = pictures_[pkJPEG] + pictures_[pkLossless] + pictures_[pkShared];
  if (stored + missingPictures_.size() > 0) {
    out << "  pictures: " << stored << " (JPEG " << pictures_[pkJPEG] << ", lossless "
        << pictures_[pkLossless] << ", shared " << pictures_[pkShared] << ")";
    if (!missingPictures_.empty()) out << ", " << missingPictures_.size() << " missing";
    out << "\n";
    for (const std::string& picture : missingPictures_) out << "    missing: " << picture << "\n";
  }

  if (!faces_.empty() || !substitutions_.empty() || !missingGlyphs_.empty()) {
    out << "  fonts:";
    bool first = true;
    for (const std::string& face : faces_) {
      out << (first ? " " : ", ") << face;
      first = false;
    }
    if (sharedFonts_) out << " (shared " << sharedFonts_ << ")";
    out << "\n";
    for (const auto& [pair, count] : substitutions_) {
      // The substitution count is dropped here; each distinct pair gets one line.
      out << "    " << pair.first << " replaced by " << pair.second << "\n";
    }
    for (const auto& [face, codes] : missingGlyphs_) {
      out << "    " << face << " has no glyph for " << plural(codes.size(), "character", "characters")
          << ":";
      size_t shown = 0;
      for (const uint32_t code : codes) {
        // Prints at most eight code points per face, then " ..."; with ten missing characters the
        // count says 10 and the list stops after the eighth.
        if (++shown > 8) {
          out << " ...";
          break;
        }
        out << " " << codePointText(code);
      }
      out << "\n";
    }
  }
  for (const std::string& text : notes_) out << "  note: " << text << "\n";
  return out.str();
}
