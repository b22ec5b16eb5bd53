/*
 * Reads and writes the bodies of the font and text tags, and copies them through Assign. Each
 * ReadFromStream first finds the body end from BodySize, reads the fields in layout order, rejects
 * data that ran past that end, and then seeks to the end so the next tag starts at its declared
 * boundary. Glyph outlines are encoded into a scratch buffer before anything is written, so their
 * offsets are known when the offset table goes out. On reading, the offset table is walked glyph
 * by glyph against a byte budget. Each Assign runs the base Assign, checks the source's class with
 * SourceAs, then copies the fields, deep-copying the owned kerning table and colours.
 */
#include "swf/fonts.h"

#include <algorithm>

#include "swf/errors.h"

namespace {

// Gives every Assign the source as its own class. A source of a derived class passes, so a
// DefineFont2 can feed TSWFDefineFont::Assign. Any other class throws ESWFError.
template <class T>
const T& SourceAs(const TBasedSWFObject& source) {
  auto* s = dynamic_cast<const T*>(&source);
  if (!s) throw ESWFError("Assign: source is of another class");
  return *s;
}

// End of the tag body that starts at start; the body must lie in the stream.
int64_t BodyEnd(const TBitsEngine& be, int64_t start, uint32_t bodySize) {
  int64_t end = start + static_cast<int64_t>(bodySize);
  // For example, start 100 and BodySize 20 give end 120; a stream of 115 bytes throws here before
  // any field is read.
  if (end > be.Stream.Size()) ThrowStreamError("Tag body shorter than its declared size");
  return end;
}

// Negative once reads have gone past end; callers compare it with the size of the next item.
int64_t LeftUntil(const TBitsEngine& be, int64_t end) { return end - be.Position(); }

// Text in the encoding the target needs; isUTF8 tells what s holds now.
std::string Encode(const std::string& s, bool isUTF8, bool wantUTF8) {
  // Bytes are returned unchanged when the held encoding already matches the target.
  if (isUTF8 == wantUTF8) return s;
  return wantUTF8 ? AnsiToUTF8(s) : UTF8ToAnsi(s);
}

// A length byte and the bytes, no terminator.
void WriteShortName(TBitsEngine& be, const std::string& name, const char* tag) {
  // The length is one byte, so the check applies to the bytes after Encode has converted them, not
  // to the original text.
  if (name.size() > 255) throw ESWFError(std::string(tag) + ": font name longer than 255 bytes");
  be.WriteByte(static_cast<uint8_t>(name.size()));
  be.WriteString(name, false, false);
}

// Reads the length byte first, then exactly that many bytes.
std::string ReadShortName(TBitsEngine& be) { return be.ReadFixedString(be.ReadByte()); }

// One glyph outline: FillBits=1 LineBits=0, its records (end records inside the
// list would cut the glyph short and are dropped), the end record, padding.
void WriteGlyph(TBitsEngine& be, TSWFShapeRecords& records, bool font2) {
  // The fill and line bit widths in this byte are the ones ReadGlyph splits into nibbles.
  be.WriteByte(0x10);
  // This edits the caller's stored records in place. A first style change that selects no fill, or
  // selects fill 1 as 0, is rewritten to select fill 1 and mark a line style change. A first
  // record that sets only fill 0 is left as it is.
  if (font2 && !records.empty() && records.front()->ShapeRecType == rtStyleChange) {
    // The first record of a DefineFont2 glyph must select fill style 1.
    auto& sc = static_cast<TSWFStyleChangeRecord&>(*records.front());
    if ((!sc.StateFillStyle0 && !sc.StateFillStyle1) || (sc.StateFillStyle1 && sc.FillStyle1 == 0)) {
      sc.StateFillStyle0 = false;
      sc.StateFillStyle1 = true;
      sc.FillStyle1 = 1;
      sc.StateLineStyle = true;
    }
  }
  for (size_t i = 0; i < records.size(); ++i) {
    TSWFShapeRecord& r = *records[i];
    // An end record in the middle would stop a reader early, so only one in the last position is
    // written.
    if (r.ShapeRecType == rtEndShape && i + 1 < records.size()) continue;
    if (r.ShapeRecType == rtStyleChange) {
      auto& sc = static_cast<TSWFStyleChangeRecord&>(r);
      // These widths must match the 0x10 byte, or the style indices would be read with other
      // widths. The stored records keep the new values.
      sc.FillBits = 1;
      sc.LineBits = 0;
    }
    r.WriteToStream(be);
  }
  // An empty outline is written as the 0x10 byte, one end record and padding.
  if (records.empty() || records.back()->ShapeRecType != rtEndShape) TSWFEndShapeRecord().WriteToStream(be);
  // Padding keeps every glyph byte-aligned, so the next offset taken in EncodeGlyphs points at a
  // whole byte.
  be.FlushLastByte(true);
}

void ReadGlyph(TBitsEngine& be, TSWFShapeRecords& records) {
  uint8_t bits = be.ReadByte();
  // The high nibble is the fill bit width and the low nibble is the line bit width.
  ReadShapeRecords(be, records, bits >> 4, bits & 0x0F);
}

// Reads the glyph at pos. Offsets may point at the same outline many times;
// budget holds the bytes still allowed over all glyphs (the span from the
// offset table to the body end), so shared outlines cannot multiply the work.
void ReadGlyphAt(TBitsEngine& be, int64_t pos, TSWFShapeRecords& records, int64_t& budget, const char* tag) {
  be.Stream.Seek(pos);
  ReadGlyph(be, records);
  // For example, a 100-byte budget with three offsets at the same 40-byte outline reaches -20 on
  // the third read and throws.
  budget -= be.Position() - pos;
  if (budget < 0) ThrowFormatError(std::string(tag) + ": glyph outlines read more bytes than the tag body holds");
}

// All glyphs one after the other into a scratch buffer; offsets[i] is where
// glyph i starts in it.
std::vector<uint8_t> EncodeGlyphs(TSWFGlyphShapes& glyphs, bool font2, std::vector<uint32_t>& offsets) {
  TMemoryStream scratch;
  // A separate engine makes each offset relative to the first glyph, so the first offset is 0.
  TBitsEngine se(scratch);
  offsets.clear();
  for (auto& g : glyphs) {
    // The position is taken before writing, and WriteGlyph pads, so each offset is a byte offset.
    offsets.push_back(static_cast<uint32_t>(scratch.Position()));
    WriteGlyph(se, g, font2);
  }
  return std::move(scratch.Data());
}

// Checks an offset from the table start against the body end.
int64_t GlyphPosition(int64_t tableStart, uint32_t offset, int64_t end, const char* tag) {
  // The offset must lie strictly inside the span from the table start to the body end. With
  // tableStart 10 and end 50, offset 39 passes and 40 throws.
  if (offset >= static_cast<uint64_t>(end - tableStart)) {
    ThrowFormatError(std::string(tag) + ": offset " + std::to_string(offset) + " lies outside the tag body");
  }
  return tableStart + offset;
}

void CopyGlyphs(const TSWFGlyphShapes& source, TSWFGlyphShapes& dest) {
  dest.clear();
  for (const auto& g : source) {
    // Each outline gets a new entry, and CopyShapeRecords fills it from the source.
    dest.emplace_back();
    CopyShapeRecords(g, dest.back());
  }
}

// For example, FlagBit(true, 5) gives 0x20 and FlagBit(false, 5) gives 0.
uint8_t FlagBit(bool b, int shift) { return static_cast<uint8_t>((b ? 1 : 0) << shift); }

}  // namespace

// ASCII stays one byte; U+00E9 becomes C3 A9; the pair D83D DE00 combines to U+1F600 and becomes
// F0 9F 98 80.
std::string WideToUTF8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    // A high surrogate followed by a low one forms one code point, and the low unit is consumed by
    // ++i.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // An unpaired high or low unit becomes U+FFFD, which is written as the three bytes EF BF BD.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// ---- DefineFont -------------------------------------------------------------------------------

void TSWFDefineFont::Assign(const TBasedSWFObject& source) {
  // TSWFDefineFont2::Assign starts here, so a DefineFont2 source passes both checks.
  TSWFObject::Assign(source);
  auto& s = SourceAs<TSWFDefineFont>(source);
  FontId = s.FontId;
  CopyGlyphs(s.GlyphShapes, GlyphShapes);
}

void TSWFDefineFont::ReadFromStream(TBitsEngine& be) {
  int64_t start = be.Position();
  int64_t end = BodyEnd(be, start, BodySize);
  FontId = be.ReadWord();
  GlyphShapes.clear();
  // A body holding only FontId has no offset table and leaves the font with no glyphs.
  if (LeftUntil(be, end) >= 2) {
    int64_t tableStart = be.Position();
    uint16_t first = be.ReadWord();
    // The first glyph follows the table, so its offset gives the glyph count.
    size_t count = first / 2;
    if (count > 0) {
      // Because 2 * count <= first < end - tableStart, this check also keeps the rest of the table
      // inside the body.
      GlyphPosition(tableStart, first, end, "DefineFont");
      std::vector<uint16_t> offsets{first};
      for (size_t i = 1; i < count; ++i) offsets.push_back(be.ReadWord());
      // The budget covers the table and all outlines together.
      int64_t budget = end - tableStart;
      for (uint16_t off : offsets) {
        GlyphShapes.emplace_back();
        ReadGlyphAt(be, GlyphPosition(tableStart, off, end, "DefineFont"), GlyphShapes.back(), budget, "DefineFont");
      }
    }
  }
  // Drops any bit state left over from the last outline before the seek.
  be.FlushLastByte(false);
  // Trailing bytes are skipped, so the stream always ends up at the declared body end.
  be.Stream.Seek(end);
}

void TSWFDefineFont::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(FontId);
  if (GlyphShapes.empty()) {
    // An empty font is the single zero offset.
    be.WriteWord(0);
    return;
  }
  std::vector<uint32_t> offsets;
  std::vector<uint8_t> glyphs = EncodeGlyphs(GlyphShapes, false, offsets);
  // Offsets count from the table start, so each one is the table size plus the scratch offset.
  // Glyphs of 10, 12 and 8 bytes give a 6-byte table and offsets 6, 16 and 28.
  uint32_t table = static_cast<uint32_t>(2 * offsets.size());
  // Bounding the total keeps every offset, including the last, within 16 bits.
  if (table + glyphs.size() > 0xFFFF) throw ESWFError("DefineFont: glyph data exceeds the 16-bit offsets");
  for (uint32_t off : offsets) be.WriteWord(static_cast<uint16_t>(table + off));
  be.WriteBytes(glyphs.data(), glyphs.size());
}

// ---- DefineFontInfo ---------------------------------------------------------------------------

void TSWFDefineFontInfo::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto& s = SourceAs<TSWFDefineFontInfo>(source);
  FontId = s.FontId;
  FontName = s.FontName;
  NameIsUTF8 = s.NameIsUTF8;
  SmallText = s.SmallText;
  ShiftJIS = s.ShiftJIS;
  ANSI = s.ANSI;
  Italic = s.Italic;
  Bold = s.Bold;
  WideCodes = s.WideCodes;
  Codes = s.Codes;
  SWFVersion = s.SWFVersion;
}

void TSWFDefineFontInfo::ReadFromStream(TBitsEngine& be) {
  int64_t end = BodyEnd(be, be.Position(), BodySize);
  FontId = be.ReadWord();
  FontName = ReadShortName(be);
  // NameInUTF8 is virtual and here depends on SWFVersion, which has to be set before the read.
  NameIsUTF8 = NameInUTF8();
  uint8_t flags = be.ReadByte();
  // The two top bits of the flag byte are reserved and ignored.
  SmallText = flags & 0x20;
  ShiftJIS = flags & 0x10;
  ANSI = flags & 0x08;
  Italic = flags & 0x04;
  Bold = flags & 0x02;
  WideCodes = flags & 0x01;
  // One code per glyph of the font; the body holds exactly those.
  Codes.clear();
  // With wide codes, an odd byte left at the end is not read; the seek skips it. For example, 5
  // bytes left give 2 codes.
  int size = WideCodes ? 2 : 1;
  while (LeftUntil(be, end) >= size) Codes.push_back(WideCodes ? be.ReadWord() : be.ReadByte());
  be.Stream.Seek(end);
}

void TSWFDefineFontInfo::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(FontId);
  // The name is converted to the encoding the target version needs, and the 255-byte limit applies
  // to the converted bytes.
  WriteShortName(be, Encode(FontName, NameIsUTF8, NameInUTF8()), "DefineFontInfo");
  //  0:2 SmallText ShiftJIS ANSI Italic Bold WideCodes
  be.WriteByte(FlagBit(SmallText, 5) | FlagBit(ShiftJIS, 4) | FlagBit(ANSI, 3) | FlagBit(Italic, 2) |
               FlagBit(Bold, 1) | FlagBit(WideCodes, 0));
  for (uint16_t c : Codes) {
    if (WideCodes) {
      be.WriteWord(c);
    } else {
      // Narrow codes keep only their low 8 bits.
      be.WriteByte(static_cast<uint8_t>(c));
    }
  }
}

void TSWFDefineFontInfo2::Assign(const TBasedSWFObject& source) {
  TSWFDefineFontInfo::Assign(source);
  // The base Assign has already copied the shared fields, so a plain DefineFontInfo source throws
  // only here.
  LanguageCode = SourceAs<TSWFDefineFontInfo2>(source).LanguageCode;
}

void TSWFDefineFontInfo2::ReadFromStream(TBitsEngine& be) {
  int64_t end = BodyEnd(be, be.Position(), BodySize);
  FontId = be.ReadWord();
  FontName = ReadShortName(be);
  // The name is UTF-8 and the codes are 16 bits whatever SWFVersion or flag bit 0 says.
  NameIsUTF8 = true;
  uint8_t flags = be.ReadByte();
  SmallText = flags & 0x20;
  ShiftJIS = flags & 0x10;
  ANSI = flags & 0x08;
  Italic = flags & 0x04;
  Bold = flags & 0x02;
  WideCodes = true;
  // LanguageCode follows the flag byte, which sets this layout apart from DefineFontInfo.
  LanguageCode = be.ReadByte();
  Codes.clear();
  while (LeftUntil(be, end) >= 2) Codes.push_back(be.ReadWord());
  be.Stream.Seek(end);
}

void TSWFDefineFontInfo2::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(FontId);
  WriteShortName(be, Encode(FontName, NameIsUTF8, true), "DefineFontInfo2");
  be.WriteByte(FlagBit(SmallText, 5) | FlagBit(ShiftJIS, 4) | FlagBit(ANSI, 3) | FlagBit(Italic, 2) |
               FlagBit(Bold, 1) | 1);
  be.WriteByte(LanguageCode);
  for (uint16_t c : Codes) be.WriteWord(c);
}

// ---- DefineFont2 ------------------------------------------------------------------------------

std::vector<TSWFKerningRecord>& TSWFDefineFont2::KerningTable() {
  // Until this is called, FindKerningTable gives null and a write stores a kerning count of 0.
  if (!kerning_) kerning_ = std::make_unique<std::vector<TSWFKerningRecord>>();
  return *kerning_;
}

void TSWFDefineFont2::Assign(const TBasedSWFObject& source) {
  TSWFDefineFont::Assign(source);
  auto& s = SourceAs<TSWFDefineFont2>(source);
  HasLayout = s.HasLayout;
  ShiftJIS = s.ShiftJIS;
  SmallText = s.SmallText;
  ANSI = s.ANSI;
  WideOffsets = s.WideOffsets;
  WideCodes = s.WideCodes;
  Italic = s.Italic;
  Bold = s.Bold;
  LanguageCode = s.LanguageCode;
  FontName = s.FontName;
  NameIsUTF8 = s.NameIsUTF8;
  Codes = s.Codes;
  Ascent = s.Ascent;
  Descent = s.Descent;
  Leading = s.Leading;
  Advances = s.Advances;
  Bounds = s.Bounds;
  kerning_.reset();
  // The vector is copied, so the two fonts do not share kerning records.
  if (s.kerning_) kerning_ = std::make_unique<std::vector<TSWFKerningRecord>>(*s.kerning_);
  SWFVersion = s.SWFVersion;
}

void TSWFDefineFont2::ReadFromStream(TBitsEngine& be) {
  int64_t end = BodyEnd(be, be.Position(), BodySize);
  FontId = be.ReadWord();
  uint8_t flags = be.ReadByte();
  HasLayout = flags & 0x80;
  ShiftJIS = flags & 0x40;
  SmallText = flags & 0x20;
  ANSI = flags & 0x10;
  WideOffsets = flags & 0x08;
  WideCodes = flags & 0x04;
  Italic = flags & 0x02;
  Bold = flags & 0x01;
  LanguageCode = be.ReadByte();
  FontName = ReadShortName(be);
  // As in DefineFontInfo, this depends on SWFVersion being set before the read.
  NameIsUTF8 = SWFVersion >= 6;
  uint16_t count = be.ReadWord();
  int64_t tableStart = be.Position();
  int offSize = WideOffsets ? 4 : 2;
  GlyphShapes.clear();
  Codes.clear();
  Advances.clear();
  Bounds.clear();
  // Clearing everything first keeps data from an earlier read out of a re-read font.
  kerning_.reset();
  if (count > 0) {
    // The table holds count + 1 slots, the last being CodeTableOffset. For example, 100 glyphs
    // with narrow offsets need 202 bytes.
    if (LeftUntil(be, end) < static_cast<int64_t>(count + 1) * offSize) {
      ThrowFormatError("DefineFont2: offset table of " + std::to_string(count) + " glyphs exceeds the tag body");
    }
    std::vector<uint32_t> offsets;
    for (int i = 0; i <= count; ++i) offsets.push_back(WideOffsets ? be.ReadDWord() : be.ReadWord());
    // The budget spans the table and the glyph area, so shared offsets cannot re-read more than
    // the body holds.
    int64_t budget = end - tableStart;
    for (int i = 0; i < count; ++i) {
      GlyphShapes.emplace_back();
      ReadGlyphAt(be, GlyphPosition(tableStart, offsets[i], end, "DefineFont2"), GlyphShapes.back(), budget,
                  "DefineFont2");
    }
    // The last slot tells where the codes start, so any gap after the outlines is skipped.
    be.Stream.Seek(GlyphPosition(tableStart, offsets[count], end, "DefineFont2"));
  } else if (HasLayout && LeftUntil(be, end) >= offSize + 8) {
    // A font without glyphs may still carry its code-table offset.
    be.Stream.Seek(be.Position() + offSize);
  }
  // Codes, advances, bounds and kerning are not bounded one by one; the check after them catches
  // an overrun.
  for (int i = 0; i < count; ++i) Codes.push_back(WideCodes ? be.ReadWord() : be.ReadByte());
  if (HasLayout) {
    Ascent = static_cast<int16_t>(be.ReadWord());
    Descent = static_cast<int16_t>(be.ReadWord());
    Leading = static_cast<int16_t>(be.ReadWord());
    for (int i = 0; i < count; ++i) Advances.push_back(static_cast<int16_t>(be.ReadWord()));
    for (int i = 0; i < count; ++i) {
      TSWFRect r;
      r.SetRect(be.ReadRect());
      Bounds.push_back(r);
    }
    // Some writers leave out an empty kerning table altogether.
    uint16_t kernings = LeftUntil(be, end) >= 2 ? be.ReadWord() : 0;
    if (kernings > 0) {
      auto& table = KerningTable();
      for (int i = 0; i < kernings; ++i) {
        TSWFKerningRecord k;
        k.Code1 = WideCodes ? be.ReadWord() : be.ReadByte();
        k.Code2 = WideCodes ? be.ReadWord() : be.ReadByte();
        k.Adjustment = static_cast<int16_t>(be.ReadWord());
        table.push_back(k);
      }
    }
  }
  // Any field that was read beyond the body end makes the whole tag fail here.
  if (be.Position() > end) ThrowFormatError("DefineFont2: data runs past the tag body");
  be.Stream.Seek(end);
}

void TSWFDefineFont2::WriteTagBody(TBitsEngine& be) {
  // NumGlyphs is a 16-bit field.
  if (Codes.size() > 0xFFFF) throw ESWFError("DefineFont2: more than 65535 glyphs");
  // The offset table has one slot per code, so outlines and codes must pair up.
  if (GlyphShapes.size() != Codes.size()) {
    throw ESWFError("DefineFont2: " + std::to_string(GlyphShapes.size()) + " glyph shapes for " +
                    std::to_string(Codes.size()) + " codes");
  }
  std::vector<uint32_t> offsets;
  std::vector<uint8_t> glyphs = EncodeGlyphs(GlyphShapes, true, offsets);
  // Large fonts need 32-bit offsets whatever the producer chose.
  if (!WideOffsets && 2 * (offsets.size() + 1) + glyphs.size() > 0xFFFF) WideOffsets = true;
  // A font without codes is written without layout even when HasLayout is set.
  const bool layout = HasLayout && !Codes.empty();

  be.WriteWord(FontId);
  be.WriteByte(FlagBit(layout, 7) | FlagBit(ShiftJIS, 6) | FlagBit(SmallText, 5) |
               FlagBit(ANSI || Codes.empty(), 4) | FlagBit(WideOffsets, 3) | FlagBit(WideCodes, 2) |
               FlagBit(Italic, 1) | FlagBit(Bold, 0));
  be.WriteByte(LanguageCode);
  // The name is UTF-8 from version 6 on, converted from whatever NameIsUTF8 says it holds now.
  WriteShortName(be, Encode(FontName, NameIsUTF8, SWFVersion >= 6), "DefineFont2");
  be.WriteWord(static_cast<uint16_t>(Codes.size()));

  const uint32_t offSize = WideOffsets ? 4 : 2;
  // All n + 1 slots are counted. With 2 glyphs and narrow offsets, the table is 6 bytes and the
  // first glyph offset is 6.
  const uint32_t table = static_cast<uint32_t>(offSize * (offsets.size() + 1));
  // The scratch size is where the codes start relative to the glyph area, which gives the
  // CodeTableOffset slot.
  offsets.push_back(static_cast<uint32_t>(glyphs.size()));  // the code table follows the glyphs
  for (uint32_t off : offsets) {
    if (WideOffsets) {
      be.WriteDWord(table + off);
    } else {
      be.WriteWord(static_cast<uint16_t>(table + off));
    }
  }
  be.WriteBytes(glyphs.data(), glyphs.size());
  for (uint16_t c : Codes) {
    if (WideCodes) {
      be.WriteWord(c);
    } else {
      be.WriteByte(static_cast<uint8_t>(c));
    }
  }
  if (!layout) return;
  be.WriteWord(static_cast<uint16_t>(Ascent));
  be.WriteWord(static_cast<uint16_t>(Descent));
  be.WriteWord(static_cast<uint16_t>(Leading));
  // Advances and Bounds are written as given; a reader takes one of each per code, so both must
  // hold exactly Codes.size() entries.
  for (int16_t a : Advances) be.WriteWord(static_cast<uint16_t>(a));
  for (const TSWFRect& r : Bounds) be.WriteRectRecord(r.GetRec());
  const size_t kernings = kerning_ ? kerning_->size() : 0;
  // KerningCount is a 16-bit field.
  if (kernings > 0xFFFF) throw ESWFError("DefineFont2: more than 65535 kerning records");
  be.WriteWord(static_cast<uint16_t>(kernings));
  for (size_t i = 0; i < kernings; ++i) {
    const TSWFKerningRecord& k = (*kerning_)[i];
    if (WideCodes) {
      be.WriteWord(k.Code1);
      be.WriteWord(k.Code2);
    } else {
      be.WriteByte(static_cast<uint8_t>(k.Code1));
      be.WriteByte(static_cast<uint8_t>(k.Code2));
    }
    be.WriteWord(static_cast<uint16_t>(k.Adjustment));
  }
}

// ---- text records -----------------------------------------------------------------------------

void TSWFTextRecord::SetFontId(uint16_t id) {
  // FontId and TextHeight share the HasFont flag, so setting either one sets it.
  FontId = id;
  HasFont = true;
}

void TSWFTextRecord::SetTextHeight(uint16_t height) {
  TextHeight = height;
  HasFont = true;
}

void TSWFTextRecord::SetXOffset(int32_t x) {
  XOffset = x;
  HasXOffset = true;
}

void TSWFTextRecord::SetYOffset(int32_t y) {
  YOffset = y;
  HasYOffset = true;
}

TSWFRGBA& TSWFTextRecord::Color() {
  // Calling this, even to read, marks the record as coloured; FindColor does not.
  if (!color_) color_ = std::make_unique<TSWFRGBA>(false);
  HasColor = true;
  return *color_;
}

void TSWFTextRecord::Assign(const TSWFTextRecord& source) {
  FontId = source.FontId;
  HasColor = source.HasColor;
  HasFont = source.HasFont;
  HasXOffset = source.HasXOffset;
  HasYOffset = source.HasYOffset;
  TextHeight = source.TextHeight;
  XOffset = source.XOffset;
  YOffset = source.YOffset;
  WithAlpha = source.WithAlpha;
  GlyphEntries = source.GlyphEntries;
  color_.reset();
  if (source.color_) color_ = std::make_unique<TSWFRGBA>(*source.color_);
}

void TSWFTextRecord::ReadFromStream(TBitsEngine& be, uint8_t flags, uint8_t glyphBits, uint8_t advanceBits) {
  // The top bit and the three reserved bits of the flag byte are not checked here.
  HasFont = flags & 0x08;
  HasColor = flags & 0x04;
  HasYOffset = flags & 0x02;
  HasXOffset = flags & 0x01;
  if (HasFont) FontId = be.ReadWord();
  if (HasColor) {
    // WithAlpha decides between RGB and RGBA, so the owning tag must set it before this call.
    if (WithAlpha) {
      Color().SetRGBA(be.ReadRGBA());
    } else {
      Color().SetValue(be.ReadRGB());
    }
  }
  // The offsets are signed 16-bit; 0xFFF6 becomes -10 in the 32-bit field.
  if (HasXOffset) XOffset = static_cast<int16_t>(be.ReadWord());
  if (HasYOffset) YOffset = static_cast<int16_t>(be.ReadWord());
  if (HasFont) TextHeight = be.ReadWord();
  // The count is one byte, so a record holds at most 255 entries.
  uint8_t count = be.ReadByte();
  GlyphEntries.clear();
  for (int i = 0; i < count; ++i) {
    TSWFGlyphEntry e;
    e.GlyphIndex = static_cast<uint16_t>(be.ReadBits(glyphBits));
    // Advances are signed and indices are unsigned, each taking the width the text tag declares.
    e.GlyphAdvance = be.ReadSBits(advanceBits);
    GlyphEntries.push_back(e);
  }
  // Each record ends on a byte boundary, so the next flag byte is read whole.
  be.FlushLastByte(false);
}

void TSWFTextRecord::WriteToStream(TBitsEngine& be, uint8_t glyphBits, uint8_t advanceBits) {
  // A record holds at most 255 glyphs; the rest go into records that set
  // nothing, which continue with the same style where the pen stands.
  size_t done = 0;
  bool first = true;
  do {
    // For example, 600 entries become records of 255, 255 and 90. With no entries, the do-while
    // still writes one record with count 0.
    size_t n = std::min<size_t>(GlyphEntries.size() - done, 255);
    if (first) {
      // The set top bit keeps the first byte non-zero, because a zero byte ends the record list.
      be.WriteByte(0x80 | FlagBit(HasFont, 3) | FlagBit(HasColor, 2) | FlagBit(HasYOffset, 1) |
                   FlagBit(HasXOffset, 0));
      if (HasFont) be.WriteWord(FontId);
      if (HasColor) {
        // Color() creates a colour if the record flags one but has none, and SetHasAlpha changes
        // the stored colour's alpha setting.
        TSWFRGBA& c = Color();
        c.SetHasAlpha(WithAlpha);
        if (WithAlpha) {
          be.WriteRGBA(c.GetRGBA());
        } else {
          be.WriteRGB(c.GetRGBA());
        }
      }
      if (HasXOffset) be.WriteWord(static_cast<uint16_t>(XOffset));
      if (HasYOffset) be.WriteWord(static_cast<uint16_t>(YOffset));
      if (HasFont) be.WriteWord(TextHeight);
    } else {
      // A continuation record sets no field, so the style and pen position carry on from the
      // record before it.
      be.WriteByte(0x80);
    }
    be.WriteByte(static_cast<uint8_t>(n));
    for (size_t i = done; i < done + n; ++i) {
      be.WriteBits(GlyphEntries[i].GlyphIndex, glyphBits);
      be.WriteBits(static_cast<uint32_t>(GlyphEntries[i].GlyphAdvance), advanceBits);
    }
    be.FlushLastByte(true);
    done += n;
    first = false;
  } while (done < GlyphEntries.size());
}

// ---- DefineText -------------------------------------------------------------------------------

void TSWFDefineText::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto& s = SourceAs<TSWFDefineText>(source);
  CharacterId = s.CharacterId;
  TextBounds = s.TextBounds;
  TextMatrix = s.TextMatrix;
  GlyphBits = s.GlyphBits;
  AdvanceBits = s.AdvanceBits;
  HasAlpha = s.HasAlpha;
  TextRecords.clear();
  for (const auto& r : s.TextRecords) {
    // Each record is copied through TSWFTextRecord::Assign, colour included.
    TextRecords.push_back(std::make_unique<TSWFTextRecord>());
    TextRecords.back()->Assign(*r);
  }
}

void TSWFDefineText::ReadFromStream(TBitsEngine& be) {
  int64_t end = BodyEnd(be, be.Position(), BodySize);
  CharacterId = be.ReadWord();
  TextBounds.SetRect(be.ReadRect());
  TextMatrix.SetRec(be.ReadMatrix());
  GlyphBits = be.ReadByte();
  AdvanceBits = be.ReadByte();
  // The widths are rejected above 32, the widest the 32-bit glyph fields can hold.
  if (GlyphBits > 32 || AdvanceBits > 32) {
    ThrowFormatError("DefineText: glyph or advance width above 32 bits (" + std::to_string(GlyphBits) + ", " +
                     std::to_string(AdvanceBits) + ")");
  }
  TextRecords.clear();
  while (LeftUntil(be, end) > 0) {
    uint8_t flags = be.ReadByte();
    // A zero flag byte is the list terminator; the loop also stops at the body end when a
    // terminator is missing.
    if (flags == 0) break;
    auto r = std::make_unique<TSWFTextRecord>();
    // The record must know the colour size before it reads its fields.
    r->WithAlpha = HasAlpha;
    r->ReadFromStream(be, flags, GlyphBits, AdvanceBits);
    TextRecords.push_back(std::move(r));
  }
  // A record that ran past the body end makes the tag fail.
  if (be.Position() > end) ThrowFormatError("DefineText: text records run past the tag body");
  be.Stream.Seek(end);
}

void TSWFDefineText::WriteTagBody(TBitsEngine& be) {
  if (GlyphBits > 32 || AdvanceBits > 32) throw ESWFError("DefineText: glyph or advance width above 32 bits");
  be.WriteWord(CharacterId);
  be.WriteRectRecord(TextBounds.GetRec());
  be.WriteMatrix(TextMatrix.GetRec());
  be.WriteByte(GlyphBits);
  be.WriteByte(AdvanceBits);
  for (auto& r : TextRecords) {
    // The tag's HasAlpha overrides whatever the record held, so a record moved between DefineText
    // and DefineText2 takes the new colour size.
    r->WithAlpha = HasAlpha;
    r->WriteToStream(be, GlyphBits, AdvanceBits);
  }
  // The zero byte that ends the record list.
  be.WriteByte(0);
}

// ---- DefineEditText ---------------------------------------------------------------------------

TSWFRGBA& TSWFDefineEditText::TextColor() {
  // As with TSWFTextRecord::Color, any call marks the field as coloured.
  if (!textColor_) textColor_ = std::make_unique<TSWFRGBA>(false);
  HasTextColor = true;
  return *textColor_;
}

void TSWFDefineEditText::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto& s = SourceAs<TSWFDefineEditText>(source);
  CharacterId = s.CharacterId;
  Bounds = s.Bounds;
  HasText = s.HasText;
  WordWrap = s.WordWrap;
  Multiline = s.Multiline;
  Password = s.Password;
  ReadOnly = s.ReadOnly;
  HasTextColor = s.HasTextColor;
  HasMaxLength = s.HasMaxLength;
  HasFont = s.HasFont;
  AutoSize = s.AutoSize;
  HasLayout = s.HasLayout;
  NoSelect = s.NoSelect;
  Border = s.Border;
  WasStatic = s.WasStatic;
  HTML = s.HTML;
  UseOutlines = s.UseOutlines;
  FontId = s.FontId;
  FontHeight = s.FontHeight;
  MaxLength = s.MaxLength;
  Align = s.Align;
  LeftMargin = s.LeftMargin;
  RightMargin = s.RightMargin;
  Indent = s.Indent;
  Leading = s.Leading;
  VariableName = s.VariableName;
  InitialText = s.InitialText;
  VariableNameIsUTF8 = s.VariableNameIsUTF8;
  InitialTextIsUTF8 = s.InitialTextIsUTF8;
  textColor_.reset();
  if (s.textColor_) textColor_ = std::make_unique<TSWFRGBA>(*s.textColor_);
}

void TSWFDefineEditText::ReadFromStream(TBitsEngine& be) {
  int64_t end = BodyEnd(be, be.Position(), BodySize);
  CharacterId = be.ReadWord();
  Bounds.SetRect(be.ReadRect());
  uint8_t f1 = be.ReadByte();
  uint8_t f2 = be.ReadByte();
  HasText = f1 & 0x80;
  WordWrap = f1 & 0x40;
  Multiline = f1 & 0x20;
  Password = f1 & 0x10;
  ReadOnly = f1 & 0x08;
  HasTextColor = f1 & 0x04;
  HasMaxLength = f1 & 0x02;
  HasFont = f1 & 0x01;
  AutoSize = f2 & 0x40;
  HasLayout = f2 & 0x20;
  NoSelect = f2 & 0x10;
  Border = f2 & 0x08;
  WasStatic = f2 & 0x04;
  HTML = f2 & 0x02;
  UseOutlines = f2 & 0x01;
  if (HasFont) {
    FontId = be.ReadWord();
    FontHeight = be.ReadWord();
  }
  // Edit text colours are always RGBA, unlike DefineText.
  if (HasTextColor) TextColor().SetRGBA(be.ReadRGBA());
  if (HasMaxLength) MaxLength = be.ReadWord();
  if (HasLayout) {
    Align = be.ReadByte();
    LeftMargin = be.ReadWord();
    RightMargin = be.ReadWord();
    Indent = be.ReadWord();
    Leading = be.ReadWord();
  }
  // The variable name is always present; only InitialText depends on a flag.
  VariableName = be.ReadString();
  VariableNameIsUTF8 = SWFVersion >= 6;
  // Clearing the wide text makes a re-read object write the InitialText it read.
  WideInitialText.clear();
  InitialText.clear();
  if (HasText) InitialText = be.ReadString();
  // HTML text is never flagged UTF-8, so it is never converted.
  InitialTextIsUTF8 = SWFVersion >= 6 && !HTML;
  if (be.Position() > end) ThrowFormatError("DefineEditText: fields run past the tag body");
  be.Stream.Seek(end);
}

void TSWFDefineEditText::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(CharacterId);
  be.WriteRectRecord(Bounds.GetRec());
  be.WriteByte(FlagBit(HasText, 7) | FlagBit(WordWrap, 6) | FlagBit(Multiline, 5) | FlagBit(Password, 4) |
               FlagBit(ReadOnly, 3) | FlagBit(HasTextColor, 2) | FlagBit(HasMaxLength, 1) | FlagBit(HasFont, 0));
  be.WriteByte(FlagBit(AutoSize, 6) | FlagBit(HasLayout, 5) | FlagBit(NoSelect, 4) | FlagBit(Border, 3) |
               FlagBit(WasStatic, 2) | FlagBit(HTML, 1) | FlagBit(UseOutlines, 0));
  if (HasFont) {
    be.WriteWord(FontId);
    be.WriteWord(FontHeight);
  }
  // TextColor() supplies a colour if HasTextColor is set without one.
  if (HasTextColor) be.WriteRGBA(TextColor().GetRGBA());
  if (HasMaxLength) be.WriteWord(MaxLength);
  if (HasLayout) {
    be.WriteByte(Align);
    be.WriteWord(LeftMargin);
    be.WriteWord(RightMargin);
    be.WriteWord(Indent);
    be.WriteWord(Leading);
  }
  // The variable name is always written, converted to the target encoding.
  be.WriteString(Encode(VariableName, VariableNameIsUTF8, SWFVersion >= 6), true, false);
  if (HasText) {
    if (!WideInitialText.empty()) {
      // The wide text takes priority and goes out as UTF-8 whatever SWFVersion is.
      be.WriteString(WideToUTF8(WideInitialText), true, false);
    } else {
      // HTML text goes out as it stands.
      be.WriteString(Encode(InitialText, InitialTextIsUTF8, SWFVersion >= 6 && !HTML), true, false);
    }
  }
}
