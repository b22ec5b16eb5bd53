#include "builder/fontface.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <tuple>

#include "builder/shape.h"
#include "swf/errors.h"

struct TFontFace::TImpl {
  FT_Face face = nullptr;
  // 1024 / units_per_EM, so a 2048-unit face gives 0.5 and a 1000-unit face gives 1.024.
  double scale = 1;          // em units per font unit
  bool embolden = false;     // fontconfig asks for a synthetic bold
  bool hasMatrix = false;    // ... or a synthetic slant
  // The identity in FreeType's 16.16 fixed point, where 0x10000 stands for 1.0.
  FT_Matrix matrix{0x10000, 0, 0, 0x10000};
  // The names IsFamily accepts; the constructor seeds it with the face's own family when nothing
  // was added before.
  std::vector<std::string> families;
};

namespace {

// The FreeType library and the faces opened so far, for the whole process.
struct TRegistry {
  FT_Library library = nullptr;
  // Keys are "file#index", with "+bold" and "+slant…" appended for synthetic variants, so each
  // file and index is opened only once per variant.
  std::map<std::string, std::shared_ptr<TFontFace>> faces;  // by file, index and synthesis
  // A failed lookup is stored as a null pointer, so a name that matches nothing is not searched
  // again.
  std::map<std::tuple<std::string, bool, bool>, std::shared_ptr<TFontFace>> byName;
  std::map<std::tuple<uint32_t, std::string, bool, bool>, std::shared_ptr<TFontFace>> byChar;
  // Faces that already stood in for a description, tried first for the next
  // character it lacks: a text in another script then costs one search per
  // face rather than one per character.
  std::map<std::tuple<std::string, bool, bool>, std::vector<std::shared_ptr<TFontFace>>> standIns;
  bool fcReady = false;

  // A failed FreeType start leaves library null: Open then throws, and Find and FindFor skip the
  // search and return null.
  TRegistry() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
    fcReady = FcInit() == FcTrue;
  }
  ~TRegistry() {
    // Faces that outlive this (held by a font of a movie destroyed later)
    // must not touch FreeType any more.
    for (auto& f : faces) f.second->Close();
    standIns.clear();
    byChar.clear();
    byName.clear();
    faces.clear();
    if (library) FT_Done_FreeType(library);
    // Gives back what fontconfig keeps for the process (leak checkers
    // report its configuration otherwise).
    if (fcReady) FcFini();
  }
};

// Built on first use and destroyed at process exit.
TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Rounds half away from zero, so 1.5 gives 2 and -1.5 gives -2.
int32_t RoundEm(double v) { return static_cast<int32_t>(std::lround(v)); }

// A fontconfig pattern for the description, with the configuration's and the
// default substitutions applied.
FcPattern* MakePattern(const std::string& name, bool bold, bool italic) {
  FcPattern* pattern = FcPatternCreate();
  if (!name.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Only outline faces are asked for, since bitmap faces cannot give glyph outlines. The caller
  // must destroy the pattern it gets back.
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

}  // namespace

TFontFace::TFontFace(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {
  FT_Face face = impl_->face;
  // A face that reports no em size keeps the scale at 1 rather than dividing by zero.
  impl_->scale = face->units_per_EM ? 1024.0 / face->units_per_EM : 1.0;
  Family = face->family_name ? face->family_name : "";
  Style = face->style_name ? face->style_name : "";
  // Marks faces whose outlines are cubic; their curves go through CubicToQuadratics when
  // decomposed.
  Cubic = FT_Get_Font_Format(face) && std::string(FT_Get_Font_Format(face)) == "CFF";
  if (impl_->families.empty()) impl_->families.push_back(Family);
  // The Windows metrics when the face has them (they are what other
  // applications lay text out with), else the horizontal header.
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // A version of 0xFFFF marks a missing table. For example, a usWinAscent of 1854 and a
  // usWinDescent of 434 at 2048 units per em give 927 and 217.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent_ = RoundEm(os2->usWinAscent * impl_->scale);
    descent_ = RoundEm(os2->usWinDescent * impl_->scale);
  } else {
    ascent_ = RoundEm(face->ascender * impl_->scale);
    // FreeType gives the descender as a negative value, so it is negated to keep descent positive.
    descent_ = RoundEm(-face->descender * impl_->scale);
  }
}

TFontFace::~TFontFace() { Close(); }

// Nulls the handle after freeing it, so a second call, including the destructor's, frees nothing;
// a closed face then answers HasGlyph and LoadGlyph with false.
void TFontFace::Close() {
  if (impl_ && impl_->face) FT_Done_Face(impl_->face);
  if (impl_) impl_->face = nullptr;
}

// Returns the cached face for the same file and index. It throws when FreeType is not started,
// when the file cannot be opened, or when the face has no outlines.
std::shared_ptr<TFontFace> TFontFace::Open(const std::string& file, int index) {
  TRegistry& reg = Registry();
  if (!reg.library) throw ESWFError("FreeType could not be initialised");
  std::string key = file + "#" + std::to_string(index);
  auto it = reg.faces.find(key);
  if (it != reg.faces.end()) return it->second;
  auto impl = std::make_unique<TImpl>();
  if (FT_New_Face(reg.library, file.c_str(), index, &impl->face) != 0) {
    throw ESWFError("Font file cannot be opened: " + file);
  }
  if (!FT_IS_SCALABLE(impl->face)) {
    FT_Done_Face(impl->face);
    throw ESWFError("Font file has no outlines: " + file);
  }
  // Lets FT_Get_Char_Index take Unicode code points directly.
  FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE);
  auto face = MakeShared(std::move(impl));
  face->File = file;
  face->Index = index;
  reg.faces[key] = face;
  return face;
}

namespace {

// Opens the face a matched pattern names. It returns null when the pattern has no file or the file
// fails to open; otherwise it returns the plain face, or a separate face object when fontconfig
// asks for synthetic bold or slant.
std::shared_ptr<TFontFace> OpenPattern(FcPattern* font) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return nullptr;
  int index = 0;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  FcBool embolden = FcFalse;
  FcPatternGetBool(font, FC_EMBOLDEN, 0, &embolden);
  FcMatrix* matrix = nullptr;
  bool slanted = FcPatternGetMatrix(font, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix &&
                 (matrix->xy != 0 || matrix->yx != 0 || matrix->xx != 1 || matrix->yy != 1);
  std::shared_ptr<TFontFace> base;
  try {
    base = TFontFace::Open(reinterpret_cast<const char*>(file), index);
  } catch (const ESWFError&) {
    return nullptr;
  }
  if (!embolden && !slanted) return base;
  // A synthetic bold or slant: a face object of its own over the same file.
  TRegistry& reg = Registry();
  // The slant part of the key uses only the xy term, printed with std::to_string; an xy of 0.2
  // adds "+slant0.200000".
  std::string key = base->File + "#" + std::to_string(index) + (embolden ? "+bold" : "") +
                    (slanted ? "+slant" + std::to_string(matrix->xy) : "");
  auto it = reg.faces.find(key);
  if (it != reg.faces.end()) return it->second;
  auto impl = std::make_unique<TFontFace::TImpl>();
  // If the second open fails, the unsynthesised face is used instead.
  if (FT_New_Face(reg.library, base->File.c_str(), index, &impl->face) != 0) return base;
  FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE);
  impl->embolden = embolden;
  if (slanted) {
    impl->hasMatrix = true;
    // fontconfig's double matrix becomes 16.16 fixed point; for example, 0.2 * 65536 gives 13107.
    impl->matrix.xx = static_cast<FT_Fixed>(matrix->xx * 65536);
    impl->matrix.xy = static_cast<FT_Fixed>(matrix->xy * 65536);
    impl->matrix.yx = static_cast<FT_Fixed>(matrix->yx * 65536);
    impl->matrix.yy = static_cast<FT_Fixed>(matrix->yy * 65536);
  }
  auto face = TFontFace::MakeShared(std::move(impl));
  face->File = base->File;
  face->Index = index;
  reg.faces[key] = face;
  return face;
}

// Every family name the pattern lists (a face may answer to several).
void AddFamilies(FcPattern* font, TFontFace& face) {
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    face.AddFamily(reinterpret_cast<const char*>(family));
  }
}

}  // namespace

std::shared_ptr<TFontFace> TFontFace::MakeShared(std::unique_ptr<TImpl> impl) {
  return std::shared_ptr<TFontFace>(new TFontFace(std::move(impl)));
}

void TFontFace::AddFamily(const std::string& family) {
  if (std::find(impl_->families.begin(), impl_->families.end(), family) == impl_->families.end()) {
    impl_->families.push_back(family);
  }
}

// Cached by exact name, bold and italic. The best match fontconfig returns may belong to another
// family; AddFamilies then records every name that match lists.
std::shared_ptr<TFontFace> TFontFace::Find(const std::string& name, bool bold, bool italic) {
  TRegistry& reg = Registry();
  auto key = std::make_tuple(name, bold, italic);
  auto it = reg.byName.find(key);
  if (it != reg.byName.end()) return it->second;
  std::shared_ptr<TFontFace> face;
  if (reg.fcReady && reg.library) {
    FcPattern* pattern = MakePattern(name, bold, italic);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(nullptr, pattern, &result);
    if (font) {
      FcBool scalable = FcFalse;
      // Accepted when the match does not state scalability or states it as true.
      if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || scalable) {
        face = OpenPattern(font);
        if (face) AddFamilies(font, *face);
      }
      FcPatternDestroy(font);
    }
    FcPatternDestroy(pattern);
  }
  reg.byName[key] = face;
  return face;
}

// Looks in the per-character cache first, then in faces that already stood in for the same
// description, and only then asks fontconfig.
std::shared_ptr<TFontFace> TFontFace::FindFor(uint32_t codePoint, const std::string& name, bool bold,
                                              bool italic) {
  TRegistry& reg = Registry();
  auto key = std::make_tuple(codePoint, name, bold, italic);
  auto it = reg.byChar.find(key);
  if (it != reg.byChar.end()) return it->second;
  std::shared_ptr<TFontFace> found;
  // operator[] creates an empty list the first time a description is seen.
  auto& standIns = reg.standIns[std::make_tuple(name, bold, italic)];
  for (const auto& face : standIns) {
    if (face->HasGlyph(codePoint)) {
      reg.byChar[key] = face;
      return face;
    }
  }
  if (reg.fcReady && reg.library) {
    FcPattern* pattern = MakePattern(name, bold, italic);
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, codePoint);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    FcResult result = FcResultNoMatch;
    // All faces, the best fitting first; the first that really has the
    // character wins.
    // (The coverage it can return is taken and freed: without it some
    // fontconfig versions leak it.)
    FcCharSet* coverage = nullptr;
    FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, &coverage, &result);
    if (coverage) FcCharSetDestroy(coverage);
    for (int i = 0; set && i < set->nfont && !found; ++i) {
      FcPattern* candidate = set->fonts[i];
      FcCharSet* charset = nullptr;
      // The charset check skips candidates without opening their files.
      if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &charset) != FcResultMatch ||
          !FcCharSetHasChar(charset, codePoint)) {
        continue;
      }
      FcBool scalable = FcFalse;
      if (FcPatternGetBool(candidate, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
      // Merges the request into the candidate, so any embolden or matrix fontconfig applies ends
      // up in the pattern OpenPattern reads.
      FcPattern* font = FcFontRenderPrepare(nullptr, pattern, candidate);
      if (!font) continue;
      auto face = OpenPattern(font);
      // The glyph is confirmed in the face itself before the candidate wins; the loop stops at the
      // first confirmed face.
      if (face && face->HasGlyph(codePoint)) {
        AddFamilies(font, *face);
        found = face;
      }
      FcPatternDestroy(font);
    }
    if (set) FcFontSetDestroy(set);
    FcPatternDestroy(pattern);
  }
  if (found) standIns.push_back(found);
  // A null result is cached too, so a character no face has is not searched again.
  reg.byChar[key] = found;
  return found;
}

// Compares without case, so "arial" matches a face listing "Arial".
bool TFontFace::IsFamily(const std::string& family) const {
  std::string wanted = Lower(family);
  for (const auto& f : impl_->families) {
    if (Lower(f) == wanted) return true;
  }
  return false;
}

std::string TFontFace::DisplayName() const {
  std::string name = Family;
  // A "Regular" or "Book" style is left out of the name; other styles follow the family.
  if (!Style.empty() && Lower(Style) != "regular" && Lower(Style) != "book") name += " " + Style;
  // Markers are appended for synthetic bold and synthetic slant.
  if (impl_->embolden) name += " (fett errechnet)";
  if (impl_->hasMatrix) name += " (kursiv errechnet)";
  return name;
}

bool TFontFace::HasGlyph(uint32_t codePoint) const {
  // FreeType returns glyph index 0 when the charmap has no entry for the character.
  return impl_->face && FT_Get_Char_Index(impl_->face, codePoint) != 0;
}

namespace {

// Loads the glyph unscaled and unhinted; false when FreeType cannot.
bool LoadGlyph(TFontFace::TImpl& impl, uint32_t codePoint) {
  if (!impl.face) return false;
  FT_UInt index = FT_Get_Char_Index(impl.face, codePoint);
  // FT_LOAD_NO_SCALE keeps font units; the em scale is applied afterwards by Advance and the
  // decomposer.
  if (FT_Load_Glyph(impl.face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
    return false;
  }
  FT_GlyphSlot slot = impl.face->glyph;
  // A glyph that is not an outline is left untouched; Outline checks the format again itself.
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;
  // The strength is integer units_per_EM / 24, so a 2048-unit face is emboldened by 85 font units.
  if (impl.embolden) FT_Outline_Embolden(&slot->outline, impl.face->units_per_EM / 24);
  // Applied after emboldening, so the slant acts on the thickened outline.
  if (impl.hasMatrix) FT_Outline_Transform(&slot->outline, &impl.matrix);
  return true;
}

// State shared by the decompose callbacks through FreeType's user pointer. pen holds the last end
// point, which CubicTo needs as the start of its curve.
struct TDecomposer {
  double scale;
  double maxError;
  std::vector<TGlyphContour>* contours;
  TGlyphPoint pen;

  // Scales font units to em units without flipping y; OutlineToRecords flips it later.
  TGlyphPoint P(const FT_Vector* v) const { return {v->x * scale, v->y * scale}; }
  TGlyphContour& Current() { return contours->back(); }
};

// Each callback appends to the last contour, so every contour has to begin with a move that
// creates it.
int MoveTo(const FT_Vector* to, void* user) {
  auto* d = static_cast<TDecomposer*>(user);
  d->contours->emplace_back();
  d->pen = d->P(to);
  d->Current().Start = d->pen;
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  auto* d = static_cast<TDecomposer*>(user);
  d->pen = d->P(to);
  d->Current().Segments.push_back({false, {}, d->pen});
  return 0;
}

// Quadratic curves are stored as they are, as one curve segment.
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* d = static_cast<TDecomposer*>(user);
  d->pen = d->P(to);
  d->Current().Segments.push_back({true, d->P(control), d->pen});
  return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* d = static_cast<TDecomposer*>(user);
  TGlyphPoint end = d->P(to);
  CubicToQuadratics(d->pen, d->P(c1), d->P(c2), end, d->maxError, d->Current().Segments);
  d->pen = end;
  return 0;
}

}  // namespace

// A glyph that cannot be loaded has an advance of 0. The advance is read after any synthesis has
// been applied to the loaded glyph.
int32_t TFontFace::Advance(uint32_t codePoint) {
  if (!LoadGlyph(*impl_, codePoint)) return 0;
  return RoundEm(impl_->face->glyph->advance.x * impl_->scale);
}

std::vector<TGlyphContour> TFontFace::Outline(uint32_t codePoint, double maxError) {
  std::vector<TGlyphContour> contours;
  // A missing glyph or a failed load gives no contours.
  if (!HasGlyph(codePoint) || !LoadGlyph(*impl_, codePoint)) return contours;
  FT_GlyphSlot slot = impl_->face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return contours;
  FT_Outline_Funcs funcs{};
  funcs.move_to = MoveTo;
  funcs.line_to = LineTo;
  funcs.conic_to = ConicTo;
  funcs.cubic_to = CubicTo;
  TDecomposer d{impl_->scale, maxError, &contours, {}};
  // A failed decomposition discards the contours collected so far rather than returning a partial
  // glyph.
  if (FT_Outline_Decompose(&slot->outline, &funcs, &d) != 0) contours.clear();
  // A move without a segment draws nothing.
  contours.erase(std::remove_if(contours.begin(), contours.end(),
                                [](const TGlyphContour& c) { return c.Segments.empty(); }),
                 contours.end());
  return contours;
}

// ---- conversion -------------------------------------------------------------------------------

namespace {

TGlyphPoint Lerp(TGlyphPoint a, TGlyphPoint b, double t) { return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t}; }

void CubicRecurse(TGlyphPoint p0, TGlyphPoint p1, TGlyphPoint p2, TGlyphPoint p3, double maxError, int depth,
                  std::vector<TGlyphSegment>& out) {
  // One quadratic through the mean of the two control points the cubic's ends
  // imply; its distance from the cubic is at most sqrt(3)/36 |p3 - 3p2 + 3p1 - p0|.
  double dx = p3.X - 3 * p2.X + 3 * p1.X - p0.X;
  double dy = p3.Y - 3 * p2.Y + 3 * p1.Y - p0.Y;
  double error = std::sqrt(3.0) / 36.0 * std::hypot(dx, dy);
  // The depth cap stops the splitting after 16 levels, at most 65536 segments for one cubic, even
  // when maxError is never reached.
  if (error <= maxError || depth >= 16) {
    // For the cubic (0,0) (0,3) (3,3) (3,0), dx is -6 and dy is 0, so the error is about 0.29.
    // That is within 0.5, so one quadratic is written, with control point (1.5, 4.5).
    TGlyphPoint c{(3 * (p1.X + p2.X) - p0.X - p3.X) / 4, (3 * (p1.Y + p2.Y) - p0.Y - p3.Y) / 4};
    out.push_back({true, c, p3});
    return;
  }
  // De Casteljau at t = 1/2.
  TGlyphPoint a = Lerp(p0, p1, 0.5), b = Lerp(p1, p2, 0.5), c = Lerp(p2, p3, 0.5);
  TGlyphPoint ab = Lerp(a, b, 0.5), bc = Lerp(b, c, 0.5);
  TGlyphPoint m = Lerp(ab, bc, 0.5);
  CubicRecurse(p0, a, ab, m, maxError, depth + 1, out);
  CubicRecurse(m, bc, c, p3, maxError, depth + 1, out);
}

int32_t R(double v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

void CubicToQuadratics(TGlyphPoint p0, TGlyphPoint p1, TGlyphPoint p2, TGlyphPoint p3, double maxError,
                       std::vector<TGlyphSegment>& out) {
  // A maxError of zero or less falls back to half an em unit.
  CubicRecurse(p0, p1, p2, p3, maxError > 0 ? maxError : 0.5, 0, out);
}

// Coordinates are rounded to whole em units and each contour is closed. The final flip turns y
// down, as the glyph records expect.
void OutlineToRecords(const std::vector<TGlyphContour>& contours, TSWFShapeRecords& records) {
  TFlashEdges edges(records);
  for (const auto& contour : contours) {
    edges.MoveTo(R(contour.Start.X), R(contour.Start.Y));
    for (const auto& s : contour.Segments) {
      if (s.Curve) {
        edges.CurveTo(R(s.Control.X), R(s.Control.Y), R(s.To.X), R(s.To.Y));
      } else {
        edges.LineTo(R(s.To.X), R(s.To.Y));
      }
    }
    edges.CloseShape();
  }
  edges.Flip(false, true);
}
