#include "builder/font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "builder/fontface.h"
#include "builder/movie.h"
#include "common/log.h"
#include "common/report.h"
#include "swf/errors.h"
#include "swf/fonts.h"

namespace {

// Windows-1252 0x80-0x9F; 0 where the code page assigns nothing.
const uint16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

int32_t RoundHalfAway(double v) { return static_cast<int32_t>(std::lround(v)); }

std::string CodeName(uint32_t codePoint) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(codePoint));
  return buf;
}

std::string Utf8Of(uint32_t cp) { return WideToUTF8(cp > 0xFFFF ? std::u16string{static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)), static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))} : std::u16string(1, static_cast<char16_t>(cp))); }

uint8_t SignedBits(int32_t v) { return GetSignedBitsCount(v, 1); }

}  // namespace

// ---- code page ----------------------------------------------------------------------------------

bool UnicodeToCp1252(uint32_t codePoint, uint8_t& code) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
    code = static_cast<uint8_t>(codePoint);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    uint32_t mapped = kCp1252High[i] ? kCp1252High[i] : 0x80u + i;
    if (mapped == codePoint) {
      code = static_cast<uint8_t>(0x80 + i);
      return true;
    }
  }
  return false;
}

uint32_t Cp1252ToUnicode(uint8_t code) {
  if (code < 0x80 || code >= 0xA0) return code;
  uint16_t mapped = kCp1252High[code - 0x80];
  return mapped ? mapped : code;
}

std::u32string DecodeUTF8(const std::string& text) {
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += c;
      ++i;
      continue;
    }
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool ok = len > 0 && i + len <= text.size();
    uint32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; ok && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      // An 8-bit byte of another encoding: taken as its Windows-1252 character.
      out += Cp1252ToUnicode(c);
      ++i;
      continue;
    }
    out += cp;
    i += len;
  }
  return out;
}

bool EncodeCp1252(const std::u32string& text, std::string& out) {
  std::string result;
  result.reserve(text.size());
  for (char32_t c : text) {
    uint8_t code = 0;
    if (!UnicodeToCp1252(c, code)) return false;
    result += static_cast<char>(code);
  }
  out = std::move(result);
  return true;
}

void TSystemFont::SetPointSize(int32_t points, int32_t ppi) {
  Height = -RoundHalfAway(static_cast<double>(points) * ppi / 72.0);
}

// ---- characters ---------------------------------------------------------------------------------

TFlashChar::TFlashChar(uint16_t code, uint32_t codePoint, bool isWide)
    : Code(code), CodePoint(codePoint), WideCode(static_cast<uint16_t>(codePoint)), IsWide(isWide) {}

// ---- font ---------------------------------------------------------------------------------------

TFlashFont::TFlashFont(TFlashMovie* owner, bool asDevice, const std::string& name, bool bold, bool italic,
                       int32_t size)
    : TFlashIDObject(owner), AsDevice(asDevice), Bold(bold), Italic(italic), Name(name) {
  int32_t twips = size * (owner ? owner->CoordMultiplier : 1);
  Size = static_cast<uint16_t>(std::clamp<int32_t>(twips, 0, 0xFFFF));
}

TFlashFont::~TFlashFont() = default;

void TFlashFont::SetCharSet(uint8_t charSet) {
  if (charSet == CharSet) return;
  CharSet = charSet;
  switch (charSet) {
    case 0:
    case 2:
      LanguageCode = 0;
      Encoding = 0;
      break;
    case 1:
      LanguageCode = 0;
      Encoding = 2;
      break;
    case 128:
      LanguageCode = 2;
      Encoding = 1;
      break;
    case 129:
      LanguageCode = 3;
      break;
    case 134:
      LanguageCode = 4;
      break;
    case 136:
      LanguageCode = 5;
      break;
    default:
      LanguageCode = 64;
      Encoding = 2;
      break;
  }
}

void TFlashFont::SetHasLayout(bool flag) {
  if (flag && !HasLayout) GetMetrics();
  HasLayout = flag;
}

TFlashChar* TFlashFont::CharInfoByCodePoint(uint32_t codePoint) const {
  const auto it = byCodePoint_.find(codePoint);
  return it == byCodePoint_.end() ? nullptr : it->second;
}

void TFlashFont::Added(TFlashChar& ch) {
  byCodePoint_[ch.CodePoint] = &ch;
  orderReady_ = false;
  glyphsPending_ = true;
}

TFlashChar* TFlashFont::CharInfo(uint16_t code) const {
  for (const auto& c : chars_) {
    if (c->Code == code) return c.get();
  }
  return nullptr;
}

namespace {

// Inserts ch keeping the list ascending by WideCode.
void InsertSorted(std::vector<std::unique_ptr<TFlashChar>>& list, std::unique_ptr<TFlashChar> ch) {
  auto pos = std::upper_bound(list.begin(), list.end(), ch->WideCode,
                              [](uint16_t key, const std::unique_ptr<TFlashChar>& c) { return key < c->WideCode; });
  list.insert(pos, std::move(ch));
}

}  // namespace

bool TFlashFont::AddChar(uint16_t code) {
  if (code > 255) return AddWideChar(code);
  uint32_t cp = Cp1252ToUnicode(static_cast<uint8_t>(code));
  if (CharInfoByCodePoint(cp)) return false;
  auto ch = std::make_unique<TFlashChar>(code, cp, WideCodes);
  Added(*ch);
  InsertSorted(chars_, std::move(ch));
  return true;
}

bool TFlashFont::AddWideChar(uint32_t codePoint) {
  if (!WideCodes) {
    WideCodes = true;
    if (Owner && Owner->Version < 6) Owner->SetVersion(6);
  }
  if (CharInfoByCodePoint(codePoint)) return false;
  auto ch = std::make_unique<TFlashChar>(static_cast<uint16_t>(codePoint), codePoint, true);
  if (codePoint > 0xFFFF) {
    // A code table holds 16-bit codes: a character beyond them is listed
    // under a private-use code no other character of the font has; texts
    // refer to glyphs by index, so it is drawn all the same.
    uint16_t alias = 0xF8FF;
    while (alias > 0xE000 && std::any_of(chars_.begin(), chars_.end(),
                                         [&](const auto& c) { return c->WideCode == alias; })) {
      --alias;
    }
    ch->Code = ch->WideCode = alias;
  }
  Added(*ch);
  InsertSorted(chars_, std::move(ch));
  return true;
}

void TFlashFont::AddChars(const std::string& text) {
  for (unsigned char c : text) AddChar(c);
}

void TFlashFont::AddWideChars(const std::u32string& text) {
  for (char32_t c : text) AddWideChar(c);
}

int32_t TFlashFont::CalcMetric(int32_t v) const { return RoundHalfAway(static_cast<double>(v) / 1024.0 * Size); }

TPoint TFlashFont::GetTextExtent(const std::string& text) {
  std::u32string wide;
  for (unsigned char c : text) wide += Cp1252ToUnicode(c);
  return GetTextExtent(wide);
}

TPoint TFlashFont::GetTextExtent(const std::u32string& text) {
  FillCharsInfo();
  int64_t width = 0;
  for (char32_t c : text) {
    TFlashChar* ch = CharInfoByCodePoint(c);
    if (!ch) {
      AddWideChar(c);
      ch = CharInfoByCodePoint(c);
      ReadGlyph(*ch);
    }
    width += ch->Advance;
  }
  if (Ascent == 0 && Descent == 0) GetMetrics();
  return {CalcMetric(static_cast<int32_t>(width)), CalcMetric(Ascent + Descent)};
}

void TFlashFont::Note(const std::string& message) {
  if (Owner && !Owner->FontNotes.insert(message).second) return;
  TWarnErrorLog::getInstance().addInfo("TFlashFont", message);
}

TFontFace* TFlashFont::Face() {
  if (faceLookedUp_) return face_.get();
  faceLookedUp_ = true;
  face_ = TFontFace::Find(Name, Bold, Italic);
  std::string wanted = "\"" + Name + "\"" + (Bold ? " fett" : "") + (Italic ? " kursiv" : "");
  if (!face_) {
    Note("Schriftart " + wanted + ": keine Schriftart installiert, Texte bleiben ohne Zeichen");
    return nullptr;
  }
  Note("Schriftart " + wanted + ": verwendet wird \"" + face_->DisplayName() + "\" (" + face_->File + ")");
  TConversionReport& report = TConversionReport::getInstance();
  report.fontUsed(face_->Family);
  if (!face_->IsFamily(Name)) report.fontSubstituted(Name, face_->Family);
  return face_.get();
}

std::string TFlashFont::FaceName() const { return face_ ? face_->Family : ""; }

void TFlashFont::GetMetrics() {
  TFontFace* face = Face();
  if (!face) return;
  Ascent = static_cast<int16_t>(face->Ascent());
  Descent = static_cast<int16_t>(face->Descent());
  Leading = static_cast<int16_t>(face->Leading());
}

void TFlashFont::ReadGlyph(TFlashChar& ch) {
  ch.GlyphReady = true;
  ch.Records.clear();
  TFontFace* face = Face();
  const uint32_t cp = ch.CodePoint;
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
    // A control character (a line break, a tab) has no picture in any face;
    // static text is one line, so it takes no room either.
    Note("Steuerzeichen " + CodeName(cp) + " in einem Text wird nicht gezeichnet");
    OutlineToRecords({}, ch.Records);
    ch.Advance = 0;
    return;
  }
  std::shared_ptr<TFontFace> other;
  TFontFace* source = face;
  if (face && !face->HasGlyph(cp)) {
    other = TFontFace::FindFor(cp, Name, Bold, Italic);
    source = other.get();
    if (other) {
      Note("Zeichen " + CodeName(cp) + " (" + Utf8Of(cp) + ") fehlt in \"" + face->DisplayName() +
           "\": genommen aus \"" + other->DisplayName() + "\"");
      TConversionReport::getInstance().fontUsed(other->Family);
    } else {
      Note("Zeichen " + CodeName(cp) + " (" + Utf8Of(cp) +
           ") hat in keiner installierten Schriftart ein Zeichenbild: bleibt leer");
      TConversionReport::getInstance().glyphMissing(face->Family, cp);
    }
  }
  if (source) {
    OutlineToRecords(source->Outline(cp), ch.Records);
    ch.Advance = source->Advance(cp);
  } else {
    // No face that draws it: an empty glyph that still takes room.
    OutlineToRecords({}, ch.Records);
    ch.Advance = face ? face->Advance(cp) : 512;
  }
}

void TFlashFont::FillCharsInfo() {
  if (Ascent == 0 && Descent == 0 && Leading == 0) GetMetrics();
  if (!glyphsPending_) return;
  for (auto& c : chars_) {
    if (!c->GlyphReady) ReadGlyph(*c);
  }
  glyphsPending_ = false;
}

const std::vector<TFlashChar*>& TFlashFont::GlyphOrder() const {
  if (orderReady_ && orderWide_ == WritesWideCodes()) return order_;
  order_.clear();
  for (const auto& c : chars_) {
    if (c->IsUsed) order_.push_back(c.get());
  }
  // Without wide codes the table holds the 8-bit codes, ascending.
  orderWide_ = WritesWideCodes();
  if (!orderWide_) {
    std::stable_sort(order_.begin(), order_.end(), [](const TFlashChar* a, const TFlashChar* b) { return a->Code < b->Code; });
  }
  indexByCodePoint_.clear();
  for (size_t i = 0; i < order_.size(); ++i) indexByCodePoint_.emplace(order_[i]->CodePoint, static_cast<uint16_t>(i));
  orderReady_ = true;
  return order_;
}

int32_t TFlashFont::GlyphIndexOf(uint32_t codePoint) const {
  GlyphOrder();
  const auto it = indexByCodePoint_.find(codePoint);
  return it == indexByCodePoint_.end() ? -1 : it->second;
}

uint16_t TFlashFont::GlyphIndex(const TFlashChar& ch) const {
  const int32_t index = GlyphIndexOf(ch.CodePoint);
  return static_cast<uint16_t>(index < 0 ? GlyphOrder().size() : index);
}

void TFlashFont::Assign(const TBasedSWFObject& source) {
  TFlashIDObject::Assign(source);
  auto* s = dynamic_cast<const TFlashFont*>(&source);
  if (!s) throw ESWFError("Assign: source is of another class");
  Ascent = s->Ascent;
  AsDevice = s->AsDevice;
  Bold = s->Bold;
  Descent = s->Descent;
  Encoding = s->Encoding;
  CharSet = s->CharSet;
  HasLayout = s->HasLayout;
  Italic = s->Italic;
  LanguageCode = s->LanguageCode;
  Leading = s->Leading;
  Name = s->Name;
  Size = s->Size;
  UsedBy = s->UsedBy;
  WideCodes = s->WideCodes;
  chars_.clear();
  for (const auto& c : s->chars_) {
    auto copy = std::make_unique<TFlashChar>(c->Code, c->CodePoint, c->IsWide);
    copy->WideCode = c->WideCode;
    copy->Advance = c->Advance;
    copy->IsUsed = c->IsUsed;
    copy->GlyphReady = c->GlyphReady;
    CopyShapeRecords(c->Records, copy->Records);
    chars_.push_back(std::move(copy));
  }
  byCodePoint_.clear();
  for (const auto& c : chars_) byCodePoint_[c->CodePoint] = c.get();
  orderReady_ = false;
  glyphsPending_ = true;
  face_ = s->face_;
  faceLookedUp_ = s->faceLookedUp_;
}

void TFlashFont::WriteToStream(TBitsEngine& be) {
  TSWFDefineFont2 tag;
  tag.SWFVersion = Owner ? Owner->Version : 6;
  tag.FontId = CharacterId;
  tag.HasLayout = HasLayout || (UsedBy & 2);
  tag.ShiftJIS = Encoding == 1;
  tag.ANSI = Encoding == 0;
  tag.WideCodes = WritesWideCodes();
  tag.Italic = Italic;
  tag.Bold = Bold;
  tag.LanguageCode = LanguageCode;
  tag.FontName = Name;
  tag.NameIsUTF8 = true;  // names come from the document, in UTF-8
  if ((tag.HasLayout || !chars_.empty()) && Ascent == 0 && Descent == 0 && Leading == 0) GetMetrics();
  tag.Ascent = Ascent;
  tag.Descent = Descent;
  tag.Leading = Leading;
  if ((!AsDevice || (UsedBy & 1)) && !chars_.empty()) {
    FillCharsInfo();
    for (TFlashChar* c : GlyphOrder()) {
      tag.GlyphShapes.emplace_back();
      CopyShapeRecords(c->Records, tag.GlyphShapes.back());
      tag.Codes.push_back(tag.WideCodes ? c->WideCode : c->Code);
      if (tag.HasLayout) {
        tag.Bounds.emplace_back();
        tag.Advances.push_back(static_cast<int16_t>(std::clamp<int32_t>(c->Advance, -32768, 32767)));
      }
    }
  }
  tag.WriteToStream(be);
}

// ---- text ---------------------------------------------------------------------------------------

TFlashText::TFlashText(TFlashMovie* owner, const std::string& text, uint32_t color, TFlashFont* font,
                       TPoint origin, uint8_t align)
    : TFlashVisualObject(owner), Align(align), Font(font), TextColor(true) {
  if (!font) throw ESWFError("A text needs a font");
  font->UsedBy |= 1;
  TextColor.SetRGBA(color);
  OriginX = origin.X * MultCoord();
  OriginY = origin.Y * MultCoord();
  TextHeight = font->Size;
  SetText(text);
}

void TFlashText::SetText(const std::string& text) {
  std::u32string wide = DecodeUTF8(text);
  std::string ansi;
  if (EncodeCp1252(wide, ansi)) {
    if (!wide_ && ansi == text_ && !text_.empty()) return;
    wide_ = false;
    text_ = ansi;
    wideText_.clear();
    Font->AddChars(text_);
  } else {
    SetWideText(wide);
  }
}

void TFlashText::SetWideText(const std::u32string& text) {
  if (wide_ && text == wideText_) return;
  wide_ = true;
  wideText_ = text;
  text_.clear();
  Font->AddWideChars(wideText_);
}

std::u32string TFlashText::CodePoints() const {
  if (wide_) return wideText_;
  std::u32string out;
  for (unsigned char c : text_) out += Cp1252ToUnicode(c);
  return out;
}

TSWFRect TFlashText::TextBounds() {
  TPoint extent = wide_ ? Font->GetTextExtent(wideText_) : Font->GetTextExtent(text_);
  int32_t w = Font->Size ? RoundHalfAway(static_cast<double>(extent.X) / Font->Size * TextHeight) : 0;
  int32_t h = Font->Size ? RoundHalfAway(static_cast<double>(extent.Y) / Font->Size * TextHeight) : 0;
  int32_t left = OriginX;
  if (Align == alRight) {
    left -= w;
  } else if (Align == alCenter || Align == alJustify) {
    left -= w / 2;
  }
  TSWFRect box;
  box.Xmin = left;
  box.Xmax = left + w;
  box.Ymin = OriginY;
  box.Ymax = OriginY + h;
  return box;
}

void TFlashText::Assign(const TBasedSWFObject& source) {
  TFlashVisualObject::Assign(source);
  auto* s = dynamic_cast<const TFlashText*>(&source);
  if (!s) throw ESWFError("Assign: source is of another class");
  Align = s->Align;
  Font = s->Font;
  TextColor.Assign(s->TextColor);
  HasTextColor = s->HasTextColor;
  OriginX = s->OriginX;
  OriginY = s->OriginY;
  TextHeight = s->TextHeight;
  LetterSpacing = s->LetterSpacing;
  Matrix = s->Matrix;
  UseOrigin = s->UseOrigin;
  IsEditText = s->IsEditText;
  NoSelect = s->NoSelect;
  text_ = s->text_;
  wideText_ = s->wideText_;
  wide_ = s->wide_;
}

void TFlashText::WriteToStream(TBitsEngine& be) {
  std::unique_ptr<TSWFDefineText> tag;
  if (TextColor.A < 255) {
    tag = std::make_unique<TSWFDefineText2>();
  } else {
    tag = std::make_unique<TSWFDefineText>();
  }
  tag->CharacterId = CharacterId;
  Font->FillCharsInfo();
  TSWFRect box = TextBounds();
  tag->TextBounds = box;
  tag->TextMatrix = Matrix;

  auto record = std::make_unique<TSWFTextRecord>();
  record->SetFontId(Font->CharacterId);
  if (HasTextColor) record->Color().SetRGBA(TextColor.GetRGBA());
  record->SetTextHeight(TextHeight);
  record->SetYOffset(RoundHalfAway(Font->Ascent / 1024.0 * TextHeight) + box.Ymin);
  if (box.Xmin != 0) record->SetXOffset(box.Xmin);

  uint8_t glyphBits = 1;
  uint8_t advanceBits = 1;
  for (char32_t c : CodePoints()) {
    TFlashChar* ch = Font->CharInfoByCodePoint(c);
    const int32_t index = Font->GlyphIndexOf(c);  // in the order the font writes its glyphs
    if (!ch || index < 0) continue;  // cannot happen: setting the text added every character
    TSWFGlyphEntry entry;
    entry.GlyphIndex = static_cast<uint16_t>(index);
    entry.GlyphAdvance = RoundHalfAway(ch->Advance / 1024.0 * TextHeight) + LetterSpacing;
    glyphBits = std::max(glyphBits, GetBitsCount(entry.GlyphIndex));
    advanceBits = std::max(advanceBits, SignedBits(entry.GlyphAdvance));
    record->GlyphEntries.push_back(entry);
  }
  tag->GlyphBits = glyphBits;
  tag->AdvanceBits = advanceBits;
  tag->TextRecords.push_back(std::move(record));
  tag->WriteToStream(be);
}
