// Font and text tags: DefineFont with DefineFontInfo/DefineFontInfo2,
// DefineFont2 with its layout and kerning tables, the static texts DefineText
// and DefineText2 with their text records, and DefineEditText.
//
// Glyph outlines are lists of shape records. The producer of a text (the
// builder's font and text objects) computes glyph indices, advances, bounds
// and the glyph and advance bit widths; these tags write what they are given.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "swf/bits.h"
#include "swf/object.h"
#include "swf/shapes.h"

// ---- fonts ---------------------------------------------------------------------------------

// One glyph outline per entry, in glyph order.
using TSWFGlyphShapes = std::vector<TSWFShapeRecords>;

// Glyph shapes are written as: FillBits=1:4 LineBits=0:4, records, end record, pad.
//
//  DefineFont: FontId:16 OffsetTable[n]:16 glyphs
// Offsets count from the start of the offset table; an empty font is a single 0.
class TSWFDefineFont : public TSWFObject {
 public:
  TSWFDefineFont() { TagID = 10; }

  uint16_t FontId = 0;
  TSWFGlyphShapes GlyphShapes;

  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

// Code pages of the flag bytes; names are 8-bit text unless NameIsUTF8.
//
//  DefineFontInfo: FontId:16 NameLen:8 Name
//                  0:2 SmallText:1 ShiftJIS:1 ANSI:1 Italic:1 Bold:1 WideCodes:1
//                  Codes[n]: 16 bits with WideCodes, else 8
// The number of codes is not stored: it is the glyph count of the font, so a
// read takes every code the body holds.
class TSWFDefineFontInfo : public TSWFObject {
 public:
  TSWFDefineFontInfo() { TagID = 13; }

  uint16_t FontId = 0;
  std::string FontName;
  // FontName holds UTF-8 bytes (as read from a file of version 6 or later)
  // rather than 8-bit text; writing converts only when the target differs.
  bool NameIsUTF8 = false;
  bool SmallText = false;
  bool ShiftJIS = false;
  bool ANSI = false;
  bool Italic = false;
  bool Bold = false;
  bool WideCodes = false;
  std::vector<uint16_t> Codes;  // one per glyph
  uint8_t SWFVersion = 0;       // from 6 on the name is UTF-8

  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;

 protected:
  // DefineFontInfo2 always writes a UTF-8 name and 16-bit codes.
  virtual bool NameInUTF8() const { return SWFVersion >= 6; }
};

//  DefineFontInfo2: as DefineFontInfo with WideCodes always 1 and LanguageCode:8
//                   after the flag byte; the name is always UTF-8.
class TSWFDefineFontInfo2 : public TSWFDefineFontInfo {
 public:
  TSWFDefineFontInfo2() { TagID = 62; }

  uint8_t LanguageCode = 0;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return 6; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;

 protected:
  bool NameInUTF8() const override { return true; }
};

class TSWFKerningRecord {
 public:
  int16_t Adjustment = 0;
  uint16_t Code1 = 0;
  uint16_t Code2 = 0;
};

//  DefineFont2: FontId:16
//    HasLayout:1 ShiftJIS:1 SmallText:1 ANSI:1 WideOffsets:1 WideCodes:1 Italic:1 Bold:1
//    LanguageCode:8 NameLen:8 Name NumGlyphs:16
//    OffsetTable[n] CodeTableOffset (32 bits each with WideOffsets, else 16)
//    glyphs Codes[n] (16 bits with WideCodes, else 8)
//    [Ascent:16 Descent:16 Leading:16 Advances[n]:16 Bounds[n]:RECT
//     KerningCount:16 (Code1 Code2 Adjustment:16)[KerningCount]]   with HasLayout
// Offsets count from the start of the offset table. The glyph count is the
// number of codes; GlyphShapes must hold exactly one outline per code.
class TSWFDefineFont2 : public TSWFDefineFont {
 public:
  TSWFDefineFont2() { TagID = 48; }

  bool HasLayout = false;
  bool ShiftJIS = false;
  bool SmallText = false;
  bool ANSI = false;
  bool WideOffsets = false;
  bool WideCodes = false;
  bool Italic = false;
  bool Bold = false;
  uint8_t LanguageCode = 0;
  std::string FontName;
  bool NameIsUTF8 = false;  // as for DefineFontInfo
  std::vector<uint16_t> Codes;
  int16_t Ascent = 0;
  int16_t Descent = 0;
  int16_t Leading = 0;
  std::vector<int16_t> Advances;
  std::vector<TSWFRect> Bounds;
  uint8_t SWFVersion = 0;  // from 6 on the name is UTF-8

  // Created on first access.
  std::vector<TSWFKerningRecord>& KerningTable();
  const std::vector<TSWFKerningRecord>* FindKerningTable() const { return kerning_.get(); }

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return 3; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;

 private:
  std::unique_ptr<std::vector<TSWFKerningRecord>> kerning_;
};

// ---- static text ----------------------------------------------------------------------------

class TSWFGlyphEntry {
 public:
  int32_t GlyphAdvance = 0;  // twips
  uint16_t GlyphIndex = 0;
};

//  TEXTRECORD: 1:1 0:3 HasFont:1 HasColor:1 HasYOffset:1 HasXOffset:1
//    [FontId:16] [RGB or RGBA] [XOffset:16] [YOffset:16] [TextHeight:16 with HasFont]
//    GlyphCount:8 (GlyphIndex:GlyphBits AdvanceSigned:AdvanceBits)[GlyphCount] pad
class TSWFTextRecord {
 public:
  uint16_t FontId = 0;
  bool HasColor = false;
  bool HasFont = false;
  bool HasXOffset = false;
  bool HasYOffset = false;
  uint16_t TextHeight = 0;  // twips
  int32_t XOffset = 0;      // twips, written as 16 bits
  int32_t YOffset = 0;
  bool WithAlpha = false;  // set by the owning text tag
  std::vector<TSWFGlyphEntry> GlyphEntries;

  void SetFontId(uint16_t id);
  void SetTextHeight(uint16_t height);
  void SetXOffset(int32_t x);
  void SetYOffset(int32_t y);
  // Created on first access, which sets HasColor.
  TSWFRGBA& Color();
  const TSWFRGBA* FindColor() const { return color_.get(); }

  void Assign(const TSWFTextRecord& source);
  // flags: the record's first byte, already read.
  void ReadFromStream(TBitsEngine& be, uint8_t flags, uint8_t glyphBits, uint8_t advanceBits);
  void WriteToStream(TBitsEngine& be, uint8_t glyphBits, uint8_t advanceBits);

 private:
  std::unique_ptr<TSWFRGBA> color_;
};

using TSWFTextRecords = std::vector<std::unique_ptr<TSWFTextRecord>>;

//  DefineText: CharacterId:16 TextBounds:RECT TextMatrix:MATRIX GlyphBits:8 AdvanceBits:8
//              TEXTRECORD[] 0:8
// DefineText2 is the same with RGBA colours.
class TSWFDefineText : public TSWFObject {
 public:
  TSWFDefineText() : TSWFDefineText(11, false) {}

  uint16_t CharacterId = 0;
  TSWFRect TextBounds;
  TSWFMatrix TextMatrix;
  uint8_t GlyphBits = 0;    // at most 32
  uint8_t AdvanceBits = 0;  // at most 32
  TSWFTextRecords TextRecords;
  bool HasAlpha = false;

  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;

 protected:
  TSWFDefineText(uint16_t tagID, bool hasAlpha) : HasAlpha(hasAlpha) { TagID = tagID; }
};

class TSWFDefineText2 : public TSWFDefineText {
 public:
  TSWFDefineText2() : TSWFDefineText(33, true) {}
  uint8_t MinVersion() const override { return 3; }
};

// ---- edit text ------------------------------------------------------------------------------

//  DefineEditText: CharacterId:16 Bounds:RECT
//    HasText:1 WordWrap:1 Multiline:1 Password:1 ReadOnly:1 HasTextColor:1 HasMaxLength:1 HasFont:1
//    0:1 AutoSize:1 HasLayout:1 NoSelect:1 Border:1 WasStatic:1 HTML:1 UseOutlines:1
//    [FontId:16 FontHeight:16] [TextColor:RGBA] [MaxLength:16]
//    [Align:8 LeftMargin:16 RightMargin:16 Indent:16 Leading:16]
//    VariableName:string [InitialText:string with HasText]
class TSWFDefineEditText : public TSWFObject {
 public:
  TSWFDefineEditText() { TagID = 37; }

  uint16_t CharacterId = 0;
  TSWFRect Bounds;
  bool HasText = false;
  bool WordWrap = false;
  bool Multiline = false;
  bool Password = false;
  bool ReadOnly = false;
  bool HasTextColor = false;
  bool HasMaxLength = false;
  bool HasFont = false;
  bool AutoSize = false;
  bool HasLayout = false;
  bool NoSelect = false;
  bool Border = false;
  bool WasStatic = false;  // only kept from files: made from a static text
  bool HTML = false;
  bool UseOutlines = false;
  uint16_t FontId = 0;
  uint16_t FontHeight = 0;  // twips
  uint16_t MaxLength = 0;
  uint8_t Align = 0;  // 0 left, 1 right, 2 centre, 3 justify
  uint16_t LeftMargin = 0;
  uint16_t RightMargin = 0;
  uint16_t Indent = 0;
  uint16_t Leading = 0;
  std::string VariableName;  // 8-bit text
  std::string InitialText;   // 8-bit text
  std::u16string WideInitialText;  // preferred over InitialText when not empty
  // The strings hold the bytes read from a file in the encoding SWFVersion
  // gave them there (UTF-8 from 6 on, HTML text never converted); writing
  // converts only when the target encoding differs.
  bool VariableNameIsUTF8 = false;
  bool InitialTextIsUTF8 = false;
  uint8_t SWFVersion = 0;  // from 6 on the strings are UTF-8

  // Created on first access, which sets HasTextColor.
  TSWFRGBA& TextColor();
  const TSWFRGBA* FindTextColor() const { return textColor_.get(); }

  // Copies neither the wide initial text nor SWFVersion.
  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return AutoSize ? 6 : 4; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;

 private:
  std::unique_ptr<TSWFRGBA> textColor_;
};

// UTF-16 (surrogate pairs included) to UTF-8; a lone surrogate becomes U+FFFD.
std::string WideToUTF8(const std::u16string& s);
