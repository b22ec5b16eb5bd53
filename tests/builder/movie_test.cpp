// Movie builder core: ids in creation order, frame closing, the body with its
// background and End rules, version raising, and the inclusion of a foreign
// movie (an engine-like class library) in each mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "builder/font.h"
#include "builder/image.h"
#include "builder/movie.h"
#include "builder/shape.h"
#include "builder/sprite.h"
#include "swf/errors.h"
#include "swf/factory.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Codes = std::vector<uint16_t>;

// A movie written straight from tag objects, for building inputs.
class TTagMovie : public TBasedSWFStream {
 public:
  TTagMovie() : TBasedSWFStream(0, 0, 100, 100, 12, true) {}
  std::vector<std::unique_ptr<TSWFObject>> Tags;

  template <class T>
  T& Add(std::unique_ptr<T> tag) {
    T& ref = *tag;
    Tags.push_back(std::move(tag));
    return ref;
  }
  void MakeStream() override {
    BodyStream.Clear();
    TBitsEngine be(BodyStream);
    for (auto& t : Tags) t->WriteToStream(be);
  }
};

const Bytes kUnknownBody = {0xDE, 0xAD, 0xBE, 0xEF};

// What the runtime engine looks like from outside: a class block sprite
// exported under a package name with its init script, an inner sprite it
// places, a tag of a code the library does not know, a frame with a
// placement, a script and a label.
Bytes EngineLikeMovie(bool compressed = true) {
  TTagMovie m;
  m.SetVersion(8);
  m.SetCompressed(compressed);
  auto& bg = m.Add(std::make_unique<TSWFSetBackgroundColor>());
  bg.Color.SetValue(0x00FF00);
  auto& inner = m.Add(std::make_unique<TSWFDefineSprite>());
  inner.SpriteId = 1;
  inner.FrameCount = 1;
  inner.Add(std::make_unique<TSWFShowFrame>());
  auto& block = m.Add(std::make_unique<TSWFDefineSprite>());
  block.SpriteId = 2;
  block.FrameCount = 1;
  auto place = std::make_unique<TSWFPlaceObject2>();
  place->SetCharacterId(1);
  place->Depth = 1;
  block.Add(std::move(place));
  block.Add(std::make_unique<TSWFShowFrame>());
  m.Add(std::make_unique<TSWFExportAssets>()).SetAsset("__Packages.Engine", 2);
  auto& init = m.Add(std::make_unique<TSWFDoInitAction>());
  init.SpriteId = 2;
  auto push = std::make_unique<TSWFActionPush>();
  push->AddValue("engine ready");
  init.Actions().Add(std::move(push));
  init.Actions().Add(std::make_unique<TSWFActionTrace>());
  m.Add(std::make_unique<TSWFRawTag>(253)).Data = kUnknownBody;
  auto& top = m.Add(std::make_unique<TSWFPlaceObject2>());
  top.SetCharacterId(2);
  top.Depth = 1;
  m.Add(std::make_unique<TSWFDoAction>()).Actions().Add(std::make_unique<TSWFActionPlay>());
  m.Add(std::make_unique<TSWFFrameLabel>("engine"));
  m.Add(std::make_unique<TSWFShowFrame>());
  m.Add(std::make_unique<TSWFEnd>());
  m.FramesCount = 1;
  m.MakeStream();
  TMemoryStream out;
  m.SaveToStream(out);
  return out.Data();
}

// The converter's movie: pixels, compressed, version 8.
std::unique_ptr<TFlashMovie> NewMovie() {
  auto m = std::make_unique<TFlashMovie>(0, 0, 20480, 15360, 25, false);
  m->SetCompressed(true);
  m->SetSystemCoord(true);
  m->SetVersion(8);
  return m;
}

// Builds the movie and reads it back with every tag parsed.
std::unique_ptr<TSWFStreamReader> ReadBack(TFlashMovie& movie) {
  movie.MakeStream();
  TMemoryStream out;
  movie.SaveToStream(out);
  out.Seek(0);
  auto reader = std::make_unique<TSWFStreamReader>(out);
  EXPECT_TRUE(reader->IsValid);
  reader->ParseTags(true, true);
  return reader;
}

Codes TagCodes(const TSWFStreamReader& r) {
  Codes codes;
  for (const auto& t : r.TagList) codes.push_back(t->TagID);
  return codes;
}

Codes SpriteCodes(const TSWFDefineSprite& s) {
  Codes codes;
  for (const auto& t : s.ControlTags) codes.push_back(t->TagID);
  return codes;
}

template <class T>
T& TagAt(TSWFStreamReader& r, size_t index) {
  auto* tag = dynamic_cast<T*>(r.TagInfo(index).SWFObject.get());
  if (!tag) throw std::runtime_error("tag " + std::to_string(index) + " is not of the expected class");
  return *tag;
}

Bytes BodyOf(const TSWFStreamReader& r, size_t index) {
  const TSWFTagInfo& info = *r.TagList.at(index);
  auto begin = r.BodyStream.Data().begin() + info.Position + (info.IsLongHeader ? 6 : 2);
  return Bytes(begin, begin + info.BodySize);
}

// ---- the movie itself ----------------------------------------------------------------------------

TEST(Movie, EmptyMovieAndBackground) {
  auto m = NewMovie();
  m->MakeStream();
  EXPECT_EQ(m->BodyStream.Data(), (Bytes{0x00, 0x00})) << "only the End tag";
  EXPECT_EQ(m->FramesCount, 0);

  m->BackgroundColor().R = 0xFF;
  m->MakeStream();
  EXPECT_EQ(m->BodyStream.Data(), (Bytes{0x43, 0x02, 0xFF, 0x00, 0x00, 0x00, 0x00}));

  // Asking for the colour switches the tag on again; clearing the flag
  // afterwards keeps the colour but writes no tag.
  m->UseBackgroundColor = false;
  m->BackgroundColor().B = 0x80;
  EXPECT_TRUE(m->UseBackgroundColor);
  m->UseBackgroundColor = false;
  m->MakeStream();
  EXPECT_EQ(m->BodyStream.Data(), (Bytes{0x00, 0x00}));
  EXPECT_EQ(m->BackgroundColor().GetRGB(), 0x8000FFu);

  // An End tag object of its own is not doubled.
  auto e = NewMovie();
  e->AddObject(std::make_unique<TSWFEnd>());
  e->MakeStream();
  EXPECT_EQ(e->BodyStream.Data(), (Bytes{0x00, 0x00}));
}

TEST(Movie, IdsInCreationOrderAndKindLists) {
  auto m = NewMovie();
  TFlashSprite* a = m->AddSprite();
  TFlashButton* b = m->AddButton();
  TFlashSprite* c = m->AddSprite();
  EXPECT_EQ(a->GetCharacterId(), 1);
  EXPECT_EQ(b->GetCharacterId(), 2);
  EXPECT_EQ(c->GetCharacterId(), 3);
  EXPECT_EQ(static_cast<TSWFDefineButton2&>(*b->ButtonTag).ButtonId, 2) << "the tag keeps the id";
  EXPECT_EQ(c->SpriteTag.SpriteId, 3);
  EXPECT_EQ(m->NextCharacterId, 4);
  EXPECT_EQ(m->SpriteList.Items, (std::vector<TFlashIDObject*>{a, c}));
  EXPECT_EQ(m->ButtonList.Items, (std::vector<TFlashIDObject*>{b}));
  EXPECT_EQ(a->Owner, m.get());
  EXPECT_EQ(a->MultCoord(), 20);
  a->IgnoreMovieUnits = true;
  EXPECT_EQ(a->MultCoord(), 1);
  EXPECT_EQ(m->ObjectCount(), 3u);

  m->NextCharacterId = 65535;
  EXPECT_EQ(m->AddSprite()->GetCharacterId(), 65535);
  EXPECT_THROW(m->AddSprite(), ESWFFormatError) << "ids never wrap round to reuse 0 and 1";
  EXPECT_EQ(m->ObjectCount(), 4u);
  EXPECT_EQ(m->SpriteList.Count(), 3u);
}

TEST(Movie, FrameClosing) {
  auto m = NewMovie();
  m->FrameLabel = "intro";
  m->FrameActions().Stop();
  m->ShowFrame(0);
  EXPECT_EQ(m->FramesCount, 1) << "ShowFrame(0) closes one frame";
  EXPECT_EQ(m->CurrentFrameIndex, 0);
  EXPECT_TRUE(m->FrameLabel.empty());
  EXPECT_FALSE(m->HasFrameActions());
  m->ShowFrame(2);
  EXPECT_EQ(m->CurrentFrameIndex, 2);

  auto r = ReadBack(*m);
  EXPECT_EQ(TagCodes(*r), (Codes{43, 12, 1, 1, 1, 0})) << "label, script, then the frame";
  EXPECT_EQ(TagAt<TSWFFrameLabel>(*r, 0).Name, "intro");
  EXPECT_EQ(r->FramesCount, 3);
  EXPECT_EQ(m->FramesCount, 3);
}

TEST(Movie, DisplayListAndExportTags) {
  auto m = NewMovie();
  TFlashSprite* s = m->AddSprite();
  m->ExportAssets("S_slide1pic", s->GetCharacterId());
  TFlashPlaceObject* p = m->PlaceObject(s, 2);
  p->SetName("slide1pic");
  p->SetTranslate(50, 25);
  m->ShowFrame();
  m->RemoveObject(2, s);
  m->RemoveObject(3);
  m->ShowFrame();

  auto r = ReadBack(*m);
  ASSERT_EQ(TagCodes(*r), (Codes{39, 56, 26, 1, 5, 28, 1, 0}));
  auto& exp = TagAt<TSWFExportAssets>(*r, 1);
  ASSERT_EQ(exp.Assets.size(), 1u);
  EXPECT_EQ(exp.Assets[0].Name, "S_slide1pic");
  EXPECT_EQ(exp.Assets[0].ID, 1);
  auto& place = TagAt<TSWFPlaceObject2>(*r, 2);
  EXPECT_EQ(place.CharacterId, 1);
  EXPECT_EQ(place.Depth, 2);
  EXPECT_EQ(place.Name, "slide1pic");
  ASSERT_NE(place.MatrixPtr(), nullptr);
  EXPECT_EQ(place.MatrixPtr()->TranslateX, 1000);
  EXPECT_EQ(place.MatrixPtr()->TranslateY, 500);
  auto& remove = TagAt<TSWFRemoveObject>(*r, 4);
  EXPECT_EQ(remove.CharacterId, 1);
  EXPECT_EQ(remove.Depth, 2);
  EXPECT_EQ(TagAt<TSWFRemoveObject2>(*r, 5).Depth, 3);
  EXPECT_EQ(r->Version, 8);
  EXPECT_EQ(r->MovieRect.Right, 1024 * 20) << "the board was given in twips before the switch to pixels";
}

TEST(Movie, VersionRisesWithTheObjects) {
  TFlashMovie m(0, 0, 2000, 2000, 12, false);
  m.SetVersion(5);
  TFlashSprite* s = m.AddSprite();
  TFlashPlaceObject* before = m.PlaceObject(s, 1);
  m.FrameActions().Add(std::make_unique<TSWFActionThrow>());  // an SWF 7 action
  m.ShowFrame();
  TFlashPlaceObject* after = m.PlaceObject(s, 2);
  m.ShowFrame();

  std::vector<int> percents;
  m.OnProgress = [&](TBasedSWFStream&, int percent, int stage) {
    EXPECT_EQ(stage, 1);
    percents.push_back(percent);
  };
  m.MakeStream();
  EXPECT_EQ(m.Version, 7);
  EXPECT_EQ(before->PlaceTag->SWFVersion, 5) << "placements written earlier keep the lower version";
  EXPECT_EQ(after->PlaceTag->SWFVersion, 7);
  ASSERT_EQ(percents.size(), m.ObjectCount());
  EXPECT_EQ(percents.back(), 100);
  EXPECT_EQ(m.FramesCount, 2);
}

// Eight objects: every other step is a half percent, rounded to even.
TEST(Movie, ProgressPercentsRoundHalvesToEven) {
  auto m = NewMovie();
  for (int i = 0; i < 8; ++i) m->ShowFrame();
  std::vector<int> percents;
  m->OnProgress = [&](TBasedSWFStream&, int percent, int) { percents.push_back(percent); };
  m->MakeStream();
  EXPECT_EQ(percents, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
}

TEST(Movie, SpriteDefinitionsStayAheadThroughTheBody) {
  auto m = NewMovie();
  TFlashSprite* outer = m->AddSprite();
  m->PlaceObject(outer, 2);
  TFlashSprite* inner = m->AddSprite();
  outer->PlaceObject(inner, 1);
  outer->ShowFrame();
  m->ShowFrame();

  auto r = ReadBack(*m);
  ASSERT_EQ(TagCodes(*r), (Codes{39, 39, 26, 1, 0}));
  EXPECT_EQ(TagAt<TSWFDefineSprite>(*r, 0).SpriteId, inner->GetCharacterId());
  auto& o = TagAt<TSWFDefineSprite>(*r, 1);
  EXPECT_EQ(o.SpriteId, outer->GetCharacterId());
  ASSERT_EQ(SpriteCodes(o), (Codes{26, 1, 0}));
  EXPECT_EQ(static_cast<TSWFPlaceObject2&>(*o.ControlTags[0]).CharacterId, inner->GetCharacterId());
}

// A movie of several frames with what a converter makes: the engine-like
// library included into the first frame, shapes in sprites, clip events,
// frame scripts, and from the third frame a font shared by two texts.
// Written in steps (after every frame) or all at the end.
Bytes StepMovie(bool inSteps, TFlashMovie** kept = nullptr, std::unique_ptr<TFlashMovie>* owner = nullptr) {
  auto m = NewMovie();
  TMemoryStream engine(EngineLikeMovie());
  m->AddExternalMovie(engine, TFlashExternalMovie::IncludeIntoFrame, true);
  TFlashFont* font = nullptr;
  for (int frame = 0; frame < 4; ++frame) {
    TFlashSprite* sprite = m->AddSprite();
    TFlashShape* shape = m->AddRectangle(0, 0, 40 + frame, 30);
    shape->SetSolidColor(0xFF0000FF);
    sprite->PlaceObject(shape, 1);
    sprite->ShowFrame();
    TFlashPlaceObject* place = m->PlaceObject(sprite, static_cast<uint16_t>(10 + frame));
    place->OnLoad().Trace();
    m->FrameActions().Stop();
    if (frame >= 2) {
      TSystemFont sys("Arial", 12);
      font = m->AddFont(sys);
      m->PlaceObject(m->AddText(frame == 2 ? "Ab" : "Ba c", 0xFF000000, font, {0, 0}), static_cast<uint16_t>(20 + frame));
    }
    m->FrameLabel = "frame " + std::to_string(frame);
    m->ShowFrame();
    if (inSteps) m->WriteSettledObjects();
  }
  m->MakeStream();
  TMemoryStream out;
  m->SaveToStream(out);
  if (kept) *kept = m.get();
  if (owner) *owner = std::move(m);
  return out.Data();
}

TEST(Movie, WritingInStepsGivesTheSameMovie) {
  const Bytes whole = StepMovie(false);
  std::unique_ptr<TFlashMovie> owner;
  TFlashMovie* m = nullptr;
  EXPECT_EQ(StepMovie(true, &m, &owner), whole);

  // What was written in steps dropped its records and scripts.
  ASSERT_GT(m->ShapeList.Count(), 0u);
  EXPECT_TRUE(static_cast<TFlashShape*>(m->ShapeList[0])->ShapeTag.Edges.empty());
  EXPECT_TRUE(static_cast<TFlashSprite*>(m->SpriteList[0])->ControlTags().empty());
  // The body is complete: asking again changes nothing.
  const Bytes body = m->BodyStream.Data();
  m->MakeStream();
  EXPECT_EQ(m->BodyStream.Data(), body);
}

TEST(Movie, WritingInStepsStopsAtASharedFontAndGuardsTheOrder) {
  auto m = NewMovie();
  TFlashShape* early = m->AddRectangle(0, 0, 10, 10);
  m->PlaceObject(early, 1);
  m->ShowFrame();
  TSystemFont sys("Arial", 12);
  TFlashFont* font = m->AddFont(sys);
  m->PlaceObject(m->AddText("A", 0xFF000000, font, {0, 0}), 2);
  m->ShowFrame();
  TFlashSprite* sprite = m->AddSprite();
  m->PlaceObject(sprite, 3);
  m->ShowFrame();
  // Up to the font: the shape, its placement and the first ShowFrame.
  EXPECT_EQ(m->WriteSettledObjects(), 3u);
  EXPECT_EQ(m->WrittenObjects(), 3u);
  // A definition cannot move ahead of a user that is written already.
  TFlashShape* late = m->AddShape();
  EXPECT_THROW(m->MoveObjectBefore(late, early), ESWFError);

  // Classic movies share no fonts, so their fonts and texts go as well.
  auto classic = NewMovie();
  classic->Compact = false;
  TFlashFont* own = classic->AddFont(sys);
  classic->PlaceObject(classic->AddText("A", 0xFF000000, own, {0, 0}), 1);
  classic->ShowFrame();
  EXPECT_EQ(classic->WriteSettledObjects(), classic->ObjectCount());
}

// Records of a shape in short form: "M x y" for moves, "L dx dy", "C" for curves, "E".
std::vector<std::string> Outline(const TFlashShape& shape) {
  std::vector<std::string> out;
  for (const auto& rec : shape.ShapeTag.Edges) {
    if (auto* sc = dynamic_cast<const TSWFStyleChangeRecord*>(rec.get())) {
      if (sc->StateMoveTo) out.push_back("M " + std::to_string(sc->X) + " " + std::to_string(sc->Y));
    } else if (auto* line = dynamic_cast<const TSWFStraightEdgeRecord*>(rec.get())) {
      out.push_back("L " + std::to_string(line->X) + " " + std::to_string(line->Y));
    } else if (rec->ShapeRecType == rtCurvedEdge) {
      out.push_back("C");
    } else {
      out.push_back("E");
    }
  }
  return out;
}

size_t CountOf(const std::vector<std::string>& v, char kind) {
  return static_cast<size_t>(std::count_if(v.begin(), v.end(), [&](const std::string& s) { return s[0] == kind; }));
}

TEST(Movie, ShapeMakers) {
  auto m = NewMovie();
  TFlashShape* rect = m->AddRectangle(10, 20, 110, 70);
  EXPECT_EQ(rect->GetCharacterId(), 1);
  EXPECT_EQ(rect->ShapeTag.ShapeId, 1);
  EXPECT_EQ(rect->Bounds.GetRect().Left, 200);
  EXPECT_EQ(rect->Bounds.GetRect().Bottom, 1400);
  EXPECT_EQ(Outline(*rect),
            (std::vector<std::string>{"M 200 400", "L 2000 0", "L 0 1000", "L -2000 0", "L 0 -1000", "E"}))
      << "right, down, left, up from the first corner";

  TFlashShape* ellipse = m->AddEllipse(0, 0, 40, 20);
  auto e = Outline(*ellipse);
  EXPECT_EQ(CountOf(e, 'C'), 8u);
  EXPECT_EQ(e.back(), "E");
  EXPECT_EQ(ellipse->Bounds.GetRect().Right, 800);

  TFlashShape* ring = m->AddRing(100, 100, 10, 30);
  auto r = Outline(*ring);
  EXPECT_EQ(CountOf(r, 'C'), 16u) << "two circles";
  EXPECT_GE(CountOf(r, 'M'), 2u);
  EXPECT_EQ(r.back(), "E");
  TRect rb = ring->Bounds.GetRect();
  EXPECT_EQ(rb.Left, 70 * 20) << "bounds of the larger radius";
  EXPECT_EQ(rb.Bottom, 130 * 20);

  TFlashShape* given = m->AddShape(std::make_unique<TFlashShape>());
  EXPECT_EQ(given->Owner, m.get()) << "a registered shape gets the movie as owner";
  EXPECT_EQ(given->MultCoord(), 20);
  EXPECT_EQ(m->AddShape()->GetCharacterId(), 5);
  EXPECT_EQ(m->ShapeList.Count(), 5u);
}

TEST(Movie, ImageLoadedBeforeItGetsAnId) {
  auto m = NewMovie();
  EXPECT_THROW(m->AddImage("/nonexistent/vaz/picture.bmp"), ESWFError);
  EXPECT_EQ(m->ObjectCount(), 0u) << "an image that does not load is not added";
  EXPECT_EQ(m->NextCharacterId, 1);
  TFlashImage* empty = m->AddImage();
  EXPECT_EQ(empty->GetCharacterId(), 1);
  EXPECT_EQ(m->ImageList.Items, (std::vector<TFlashIDObject*>{empty}));
}

// ---- foreign movies --------------------------------------------------------------------------------

struct IncludeCase {
  const char* name;
  uint8_t mode;
  uint16_t firstId;  // NextCharacterId before the include
  Codes codes;       // the written tags of the included movie, then ours
  uint16_t next;     // NextCharacterId after it
  uint16_t frames;
};

TEST(ExternalMovie, IncludeModes) {
  const std::vector<IncludeCase> cases = {
      {"IntoFrame", TFlashExternalMovie::IncludeIntoFrame, 1, {39, 39, 56, 59, 253, 26, 12, 43, 1, 0}, 4, 1},
      {"IntoFrameFromId2", TFlashExternalMovie::IncludeIntoFrame, 2,
       {39, 39, 56, 59, 253, 26, 12, 43, 1, 0}, 5, 1},
      {"Definitions", TFlashExternalMovie::IncludeDefinitions, 1, {39, 39, 56, 59, 253, 12, 43, 1, 0}, 4, 1},
      {"Frames", TFlashExternalMovie::IncludeFrames, 1, {39, 39, 56, 59, 253, 26, 12, 43, 1, 1, 0}, 4, 2},
      {"AsSprite", TFlashExternalMovie::IncludeAsSprite, 1, {39, 39, 56, 59, 253, 39, 1, 0}, 5, 1},
  };
  const Bytes engine = EngineLikeMovie();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = NewMovie();
    m->NextCharacterId = c.firstId;
    TMemoryStream in(engine);
    TFlashExternalMovie* ext = m->AddExternalMovie(in, c.mode, true);
    const uint16_t n = c.firstId;
    const uint16_t base = static_cast<uint16_t>(n + (c.mode == 3 ? 1 : 0));
    EXPECT_EQ(ext->GetCharacterId(), n);
    EXPECT_EQ(ext->CountDefinitions(), 2);
    EXPECT_EQ(m->NextCharacterId, c.next);
    m->ShowFrame();

    auto r = ReadBack(*m);
    ASSERT_EQ(TagCodes(*r), c.codes);
    EXPECT_EQ(m->FramesCount, c.frames);
    EXPECT_EQ(r->FramesCount, c.frames);

    // Definitions renumbered in file order, references following them.
    auto& inner = TagAt<TSWFDefineSprite>(*r, 0);
    auto& block = TagAt<TSWFDefineSprite>(*r, 1);
    EXPECT_EQ(inner.SpriteId, base);
    EXPECT_EQ(block.SpriteId, base + 1);
    ASSERT_EQ(SpriteCodes(block).at(0), 26);
    EXPECT_EQ(static_cast<TSWFPlaceObject2&>(*block.ControlTags[0]).CharacterId, base);
    auto& exp = TagAt<TSWFExportAssets>(*r, 2);
    ASSERT_EQ(exp.Assets.size(), 1u);
    EXPECT_EQ(exp.Assets[0].Name, "__Packages.Engine");
    EXPECT_EQ(exp.Assets[0].ID, base + 1);
    EXPECT_EQ(TagAt<TSWFDoInitAction>(*r, 3).SpriteId, base + 1);
    EXPECT_EQ(r->TagInfo(4).SWFObject.get(), nullptr);
    EXPECT_EQ(BodyOf(*r, 4), kUnknownBody) << "a tag of an unknown code is copied as it stands";

    if (c.mode == TFlashExternalMovie::IncludeIntoFrame || c.mode == TFlashExternalMovie::IncludeFrames) {
      EXPECT_EQ(TagAt<TSWFPlaceObject2>(*r, 5).CharacterId, base + 1);
    }
    if (c.mode == TFlashExternalMovie::IncludeAsSprite) {
      // The timeline became a sprite with the object's own id after the definitions.
      auto& sprite = TagAt<TSWFDefineSprite>(*r, 5);
      EXPECT_EQ(sprite.SpriteId, n);
      EXPECT_EQ(sprite.FrameCount, 1);
      EXPECT_EQ(SpriteCodes(sprite), (Codes{26, 12, 43, 1, 0}));
      EXPECT_EQ(static_cast<TSWFPlaceObject2&>(*sprite.ControlTags[0]).CharacterId, base + 1);
      ASSERT_NE(ext->Sprite, nullptr);
      EXPECT_EQ(m->SpriteList.Count(), 1u);
      EXPECT_EQ(m->SpriteList[0], ext->Sprite.get());
    }
  }
}

TEST(ExternalMovie, OwnObjectsFollowTheIncludedIds) {
  auto m = NewMovie();
  TMemoryStream in(EngineLikeMovie());
  m->AddExternalMovie(in, TFlashExternalMovie::IncludeIntoFrame, true);
  TFlashSprite* own = m->AddSprite();
  EXPECT_EQ(own->GetCharacterId(), 4);
  m->ExportAssets("S_own", own->GetCharacterId());
  m->PlaceObject(own, 2);
  m->FrameLabel = "slide";
  m->FrameActions().Stop();
  m->ShowFrame();

  auto r = ReadBack(*m);
  EXPECT_EQ(TagCodes(*r), (Codes{39, 39, 56, 59, 253, 26, 12, 43, 39, 56, 26, 43, 12, 1, 0}))
      << "the engine at the very start of frame 1, then the frame's own objects";
  EXPECT_EQ(TagAt<TSWFDefineSprite>(*r, 8).SpriteId, 4);
  // Written twice, the same bytes: the include leaves its reader as it was.
  Bytes first = m->BodyStream.Data();
  m->MakeStream();
  EXPECT_EQ(m->BodyStream.Data(), first);
}

TEST(ExternalMovie, WithoutRenumberingTagsAreCopiedAsTheyStand) {
  const Bytes engine = EngineLikeMovie(false);
  TMemoryStream src(engine);
  TSWFStreamReader original(src);
  original.ParseTags(false, false);

  for (uint8_t mode : {TFlashExternalMovie::IncludeIntoFrame, TFlashExternalMovie::IncludeAsSprite}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto m = NewMovie();
    TMemoryStream in(engine);
    TFlashExternalMovie* ext = m->AddExternalMovie(in, mode, false);
    EXPECT_EQ(ext->Reader->TagInfo(1).SWFObject.get(), nullptr) << "no tag objects without renumbering";
    EXPECT_EQ(ext->CountDefinitions(), 2);
    EXPECT_EQ(m->NextCharacterId, mode == 3 ? 5 : 4);
    m->ShowFrame();
    auto r = ReadBack(*m);
    Codes codes = TagCodes(*r);
    // End, ShowFrame and the background of the included movie are still
    // dropped: copied into the middle of this movie they would end it early.
    Codes expected = mode == 3 ? Codes{39, 39, 56, 59, 253, 39, 1, 0} : Codes{39, 39, 56, 59, 253, 26, 12, 43, 1, 0};
    ASSERT_EQ(codes, expected);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(BodyOf(*r, i), BodyOf(original, i + 1)) << "tag " << i << " keeps its bytes and ids";
    }
    if (mode == 3) {
      auto& sprite = TagAt<TSWFDefineSprite>(*r, 5);
      EXPECT_EQ(SpriteCodes(sprite), (Codes{26, 12, 43, 1, 0}));
      EXPECT_EQ(static_cast<TSWFPlaceObject2&>(*sprite.ControlTags[0]).CharacterId, 2);
    }
  }
}

TEST(ExternalMovie, ForeignOrDamagedStreams) {
  auto m = NewMovie();
  TMemoryStream junk(Bytes{'X', 'Y', 'Z', 8, 0, 0, 0, 0, 0, 0});
  TFlashExternalMovie* ext = m->AddExternalMovie(junk, TFlashExternalMovie::IncludeIntoFrame, true);
  EXPECT_FALSE(ext->Reader->IsValid);
  EXPECT_EQ(ext->GetCharacterId(), 1) << "a stream that is no movie still takes an id";
  EXPECT_EQ(m->NextCharacterId, 2);
  m->MakeStream();
  EXPECT_EQ(m->BodyStream.Data(), (Bytes{0x00, 0x00})) << "and writes nothing";

  Bytes engine = EngineLikeMovie();
  engine.resize(engine.size() / 2);
  TMemoryStream cut(engine);
  auto d = NewMovie();
  EXPECT_THROW(d->AddExternalMovie(cut, TFlashExternalMovie::IncludeIntoFrame, true), ESWFError);
  EXPECT_EQ(d->ObjectCount(), 0u) << "a movie that cannot be read is not added";
  EXPECT_EQ(d->NextCharacterId, 1);

  TMemoryStream in(EngineLikeMovie());
  EXPECT_THROW(d->AddExternalMovie(in, 4, true), ESWFError);
  d->NextCharacterId = 65534;
  TMemoryStream again(EngineLikeMovie());
  EXPECT_THROW(d->AddExternalMovie(again, TFlashExternalMovie::IncludeIntoFrame, true), ESWFFormatError)
      << "two definitions and the object's own id do not fit below 65536";
  EXPECT_EQ(d->ObjectCount(), 0u);
}

}  // namespace
