// Embedded fonts and static texts of the builder.
//
// TFlashFont collects the characters its texts use and writes one DefineFont2
// with their outlines in a 1024-unit em square; TFlashText lays a string out
// with it and writes DefineText (DefineText2 for a translucent colour). The
// outlines, metrics and advances come from the installed faces through
// FreeType and fontconfig (builder/fontface.h): a name such as "Arial" is
// resolved to the best installed face (Liberation Sans is metric-compatible),
// and a character the face cannot draw is taken from another face that can.
//
// A caption, the way the elements make one:
//
//   TSystemFont sys("Arial");
//   sys.SetPointSize(fontSize);                      // 12 pt -> 16 px at 96 PPI
//   TFlashFont* font = movie.AddFont(sys, false);
//   font->SetHasLayout(true);
//   TFlashText* text = movie.AddText(caption, 0xFF000000 /* opaque black */, font,
//                                    TPoint{0, -7}, TFlashText::alCenter);
//   text->NoSelect = true;
//   sprite->PlaceObject(text, depth);                // a TFlashVisualObject
//
// Texts are UTF-8 (as the document gives them). A text whose characters all
// have a Windows-1252 code is kept 8-bit in that code page; any other text
// is written wide. No character is dropped or replaced.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "builder/object.h"
#include "swf/bits.h"
#include "swf/shapes.h"

class TFlashMovie;
class TFontFace;

// A point in movie units.
struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
};

// The description of a font as an application asks for it: face name,
// height in pixels, weight, slant, character set.
class TSystemFont {
 public:
  explicit TSystemFont(std::string name = "Arial", int32_t height = 0) : Name(std::move(name)), Height(height) {}

  std::string Name;
  int32_t Height = 0;   // pixels; negative means a character height (as from a point size)
  bool Bold = false;
  bool Italic = false;
  uint8_t Charset = 1;  // 0 ANSI, 1 default, 2 symbol, 128 Shift-JIS, ...

  // Height := -(points * ppi / 72), rounded half away from zero.
  void SetPointSize(int32_t points, int32_t ppi = 96);
};

// Windows-1252: the 8-bit code of a Unicode character (false when it has
// none), and the Unicode character of an 8-bit code (the five unassigned codes
// 0x81, 0x8D, 0x8F, 0x90, 0x9D map to the C1 controls of the same value).
bool UnicodeToCp1252(uint32_t codePoint, uint8_t& code);
uint32_t Cp1252ToUnicode(uint8_t code);
// UTF-8 to code points; a byte that is not part of valid UTF-8 is taken as
// its Windows-1252 character, so nothing is lost.
std::u32string DecodeUTF8(const std::string& text);
// The Windows-1252 form of text when every character has a code there.
bool EncodeCp1252(const std::u32string& text, std::string& out);

// One glyph of a font.
class TFlashChar {
 public:
  TFlashChar(uint16_t code, uint32_t codePoint, bool isWide);

  uint16_t Code = 0;        // as added: an 8-bit code, or the 16-bit code of a wide character
  uint32_t CodePoint = 0;   // the Unicode character drawn
  uint16_t WideCode = 0;    // the code in a wide code table
  int32_t Advance = 0;      // em units (1024 per em)
  bool IsUsed = true;
  bool GlyphReady = false;
  bool IsWide = false;
  TSWFShapeRecords Records; // the outline, y down, em units
};

class TFlashFont : public TFlashIDObject {
 public:
  // size: the height in movie units (multiplied by the owner's factor).
  TFlashFont(TFlashMovie* owner, bool asDevice, const std::string& name, bool bold, bool italic,
             int32_t size);
  ~TFlashFont() override;

  int16_t Ascent = 0;    // em units
  bool AsDevice = false;
  bool Bold = false;
  int16_t Descent = 0;
  uint8_t Encoding = 0;  // 0 ANSI, 1 Shift-JIS, 2 Unicode
  uint8_t CharSet = 0;
  bool HasLayout = false;
  bool Italic = false;
  uint8_t LanguageCode = 0;
  int16_t Leading = 0;
  std::string Name;      // as asked for; the face used may differ
  uint16_t Size = 0;     // twips
  uint8_t UsedBy = 0;    // bit 0 static text, bit 1 edit text
  bool WideCodes = false;

  // In ascending order of WideCode, each character once.
  const std::vector<std::unique_ptr<TFlashChar>>& CharList() const { return chars_; }

  void SetCharSet(uint8_t charSet);
  void SetHasLayout(bool flag);
  // An 8-bit (Windows-1252) code; true when the character was new.
  bool AddChar(uint16_t code);
  // A Unicode character; marks the font wide.
  bool AddWideChar(uint32_t codePoint);
  void AddChars(const std::string& text);        // 8-bit text
  void AddWideChars(const std::u32string& text);
  // The character with that code as added, or nullptr.
  TFlashChar* CharInfo(uint16_t code) const;
  TFlashChar* CharInfoByCodePoint(uint32_t codePoint) const;

  // Width (sum of advances) and height (ascent + descent) in twips of this size.
  TPoint GetTextExtent(const std::string& text);
  TPoint GetTextExtent(const std::u32string& text);
  int32_t CalcMetric(int32_t v) const;

  // Reads ascent, descent and leading of the face.
  void GetMetrics();
  // Reads outline and advance of every character not read yet.
  void FillCharsInfo();
  // The family of the face actually used (empty before the face is looked up).
  std::string FaceName() const;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return 3; }
  void WriteToStream(TBitsEngine& be) override;

  // Whether the DefineFont2 is written with wide codes.
  bool WritesWideCodes() const { return Encoding == 2 || WideCodes; }
  // The characters in the order their glyphs are written. Kept until a
  // character is added or the font switches between 8-bit and wide codes, so
  // the many texts of a shared font do not each sort its glyphs again.
  const std::vector<TFlashChar*>& GlyphOrder() const;
  // The index of a character's glyph in the DefineFont2.
  uint16_t GlyphIndex(const TFlashChar& ch) const;
  // The glyph index of a Unicode character, -1 when the font lacks it.
  int32_t GlyphIndexOf(uint32_t codePoint) const;

 private:
  TFontFace* Face();  // nullptr when no face is installed
  void ReadGlyph(TFlashChar& ch);
  void Note(const std::string& message);

  void Added(TFlashChar& ch);  // keeps the lookups below up to date

  std::vector<std::unique_ptr<TFlashChar>> chars_;
  // Lookups that stay cheap however many texts share the font.
  std::unordered_map<uint32_t, TFlashChar*> byCodePoint_;
  mutable std::vector<TFlashChar*> order_;
  mutable std::unordered_map<uint32_t, uint16_t> indexByCodePoint_;
  mutable bool orderReady_ = false;
  mutable bool orderWide_ = false;  // the code kind order_ was built for
  bool glyphsPending_ = false;      // characters whose outline is not read yet
  std::shared_ptr<TFontFace> face_;
  bool faceLookedUp_ = false;
};

class TFlashText : public TFlashVisualObject {
 public:
  enum TAlign : uint8_t { alLeft = 0, alRight = 1, alCenter = 2, alJustify = 3 };

  // text is UTF-8; color packed RGBA (red in bits 0-7, alpha in 24-31);
  // origin in movie units.
  TFlashText(TFlashMovie* owner, const std::string& text, uint32_t color, TFlashFont* font,
             TPoint origin, uint8_t align);

  uint8_t Align = alLeft;
  TFlashFont* Font = nullptr;  // not owned
  TSWFRGBA TextColor;
  bool HasTextColor = true;
  int32_t OriginX = 0;         // twips
  int32_t OriginY = 0;
  uint16_t TextHeight = 0;     // twips
  int32_t LetterSpacing = 0;   // twips
  TSWFMatrix Matrix;
  bool UseOrigin = true;
  bool IsEditText = false;
  bool NoSelect = false;

  // UTF-8: kept 8-bit when Windows-1252 holds every character, else wide.
  void SetText(const std::string& text);
  void SetWideText(const std::u32string& text);
  bool IsWide() const { return wide_; }
  const std::string& Text() const { return text_; }          // Windows-1252 bytes
  const std::u32string& WideText() const { return wideText_; }
  // The characters of the text, whichever form it is kept in.
  std::u32string CodePoints() const;

  // The text box in twips, as written.
  TSWFRect TextBounds();

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return TextColor.A < 255 ? 3 : 1; }
  void WriteToStream(TBitsEngine& be) override;

 private:
  std::string text_;
  std::u32string wideText_;
  bool wide_ = false;
};
