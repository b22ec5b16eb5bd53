// Sprites, placements and buttons: sprite body layouts, the definitions-first
// move, placement matrix rules, clip-event scripts and button records
// (golden bytes).
#include <gtest/gtest.h>

#include <vector>

#include "builder/movie.h"
#include "builder/sprite.h"
#include "swf/errors.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Write(TBasedSWFObject& obj) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  obj.WriteToStream(be);
  return ms.Data();
}

// A pixel movie as the converter makes it.
struct PixelMovie {
  TFlashMovie movie{0, 0, 20480, 15360, 25, false};
  PixelMovie() {
    movie.SetCompressed(true);
    movie.SetSystemCoord(true);
    movie.SetVersion(8);
  }
};

TEST(Sprite, BodyLayouts) {
  PixelMovie m;
  TFlashSprite* empty = m.movie.AddSprite();
  EXPECT_EQ(Write(*empty), (Bytes{0xC8, 0x09, 0x01, 0x00, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00}))
      << "an empty sprite gets one frame: id, 1, ShowFrame, End";
  EXPECT_EQ(empty->FrameCount(), 1);

  TFlashSprite* s = m.movie.AddSprite();
  s->InitActions().Stop();
  s->FrameActions().Play();
  s->FrameLabel = "L";
  s->ShowFrame();
  EXPECT_EQ(s->CurrentFrameIndex, 0);
  EXPECT_FALSE(s->HasFrameActions()) << "the frame took its script";
  EXPECT_TRUE(s->FrameLabel.empty());
  EXPECT_EQ(Write(*s), (Bytes{// DefineSprite 2, 1 frame: DoAction, FrameLabel, ShowFrame, End
                              0xD0, 0x09, 0x02, 0x00, 0x01, 0x00, 0x02, 0x03, 0x06, 0x00, 0xC2, 0x0A, 0x4C, 0x00,
                              0x40, 0x00, 0x00, 0x00,
                              // DoInitAction for sprite 2: Stop
                              0xC4, 0x0E, 0x02, 0x00, 0x07, 0x00}));
  EXPECT_EQ(s->MinVersion(), 6) << "DoInitAction needs SWF 6";
}

TEST(Sprite, ShowFrameCountsAndOrder) {
  PixelMovie m;
  TFlashSprite* s = m.movie.AddSprite();
  s->ShowFrame(0);
  EXPECT_EQ(s->FrameCount(), 1) << "0 counts as 1";
  s->FrameLabel = "two";
  s->ShowFrame(3);
  EXPECT_EQ(s->FrameCount(), 4);
  EXPECT_EQ(s->CurrentFrameIndex, 3);
  std::vector<uint16_t> codes;
  for (const auto& t : s->ControlTags()) codes.push_back(dynamic_cast<TSWFObject&>(*t).TagID);
  EXPECT_EQ(codes, (std::vector<uint16_t>{1, 43, 1, 1, 1}));
}

TEST(Sprite, PlacingKeepsDefinitionsFirst) {
  PixelMovie m;
  TFlashSprite* early = m.movie.AddSprite();
  TFlashSprite* outer = m.movie.AddSprite();
  TFlashSprite* late = m.movie.AddSprite();
  ASSERT_EQ(m.movie.IndexOfObject(late), 2);

  TFlashPlaceObject* p = outer->PlaceObject(late, 1);
  EXPECT_EQ(p->GetCharacterId(), 3);
  EXPECT_EQ(p->Depth(), 1);
  EXPECT_EQ(m.movie.IndexOfObject(early), 0);
  EXPECT_EQ(m.movie.IndexOfObject(late), 1) << "a later object moves to the sprite's place";
  EXPECT_EQ(m.movie.IndexOfObject(outer), 2);

  outer->PlaceObject(early, 2);
  EXPECT_EQ(m.movie.IndexOfObject(early), 0) << "an earlier object stays";
  EXPECT_EQ(m.movie.IndexOfObject(late), 1);
  EXPECT_EQ(m.movie.IndexOfObject(outer), 2);
  EXPECT_EQ(outer->ControlTags().size(), 2u);
}

TEST(Placement, MatrixRules) {
  PixelMovie m;
  TFlashSprite* s = m.movie.AddSprite();

  TFlashPlaceObject* plain = m.movie.PlaceObject(s, 2);
  plain->SetTranslate(0, 0);
  EXPECT_FALSE(plain->PlaceTag->HasMatrix) << "(0, 0) on a fresh placement records nothing";
  EXPECT_EQ(Write(*plain), (Bytes{0x85, 0x06, 0x02, 0x02, 0x00, 0x01, 0x00}));

  TFlashPlaceObject* moved = m.movie.PlaceObject(s, 3);
  moved->SetTranslate(10, 5);
  ASSERT_TRUE(moved->PlaceTag->HasMatrix);
  EXPECT_EQ(moved->PlaceTag->MatrixPtr()->TranslateX, 200) << "pixels into twips";
  EXPECT_EQ(moved->PlaceTag->MatrixPtr()->TranslateY, 100);
  EXPECT_EQ(Write(*moved), (Bytes{0x89, 0x06, 0x06, 0x03, 0x00, 0x01, 0x00, 0x12, 0xC8, 0x32, 0x00}));

  TFlashPlaceObject* rotated = m.movie.PlaceObject(s, 4);
  rotated->SetRotate(-90);
  rotated->SetTranslate(0, 0);
  ASSERT_TRUE(rotated->PlaceTag->HasMatrix);
  EXPECT_EQ(rotated->PlaceTag->MatrixPtr()->TranslateX, 0);
  EXPECT_TRUE(rotated->PlaceTag->MatrixPtr()->HasSkew);

  TFlashPlaceObject* move = m.movie.PlaceObject(s, 5);
  move->SetMove(true);
  move->SetTranslate(0, 0);
  EXPECT_TRUE(move->PlaceTag->HasMatrix) << "a move resets the position, so (0, 0) is recorded";

  TFlashMovie twips(0, 0, 100, 100, 12, false);
  TFlashSprite* t = twips.AddSprite();
  TFlashPlaceObject* tp = twips.PlaceObject(t, 1);
  tp->SetTranslate(10, 5);
  EXPECT_EQ(tp->PlaceTag->MatrixPtr()->TranslateX, 10) << "a twip movie takes coordinates as they are";

  plain->SetName("slide1pic");
  EXPECT_TRUE(plain->PlaceTag->HasName);
  EXPECT_EQ(plain->PlaceTag->Name, "slide1pic");
}

TEST(Placement, ClipEventScripts) {
  PixelMovie m;
  TFlashSprite* s = m.movie.AddSprite();
  TFlashPlaceObject* p = m.movie.PlaceObject(s, 2);
  EXPECT_EQ(p->MinVersion(), 3);

  TFlashActionScript& load = p->OnLoad();
  load.Play();
  TFlashActionScript& again = p->OnLoad();
  again.Stop();
  EXPECT_EQ(&load, &again);
  const TSWFClipActions* clip = p->PlaceTag->ClipActionsPtr();
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->Count(), 1u) << "a second OnLoad uses the same record";
  EXPECT_EQ((*clip)[0]->EventFlags, static_cast<uint32_t>(ceLoad));
  EXPECT_EQ((*clip)[0]->Count(), 2u);

  p->OnKeyDown().Trace();
  ASSERT_EQ(clip->Count(), 2u);
  EXPECT_EQ((*clip)[1]->EventFlags, static_cast<uint32_t>(ceKeyDown));
  EXPECT_EQ((*clip)[1]->Count(), 1u);
  EXPECT_EQ((*clip)[0]->Count(), 2u) << "the shared script follows the event asked for last";
  EXPECT_EQ(p->MinVersion(), 5);

  TFlashButton* b = m.movie.AddButton();
  TFlashPlaceObject* bp = m.movie.PlaceObject(b, 3);
  EXPECT_THROW(bp->OnLoad(), ESWFError) << "only placed sprites have clip events";
}

TEST(Button, ConverterButtonWithThreeRecords) {
  PixelMovie m;
  TFlashSprite* sprite = m.movie.AddSprite();
  TFlashSprite* hit = m.movie.AddSprite();  // stands in for the hit shape
  TFlashButton* b = m.movie.AddButton(false, true);
  ASSERT_EQ(b->GetCharacterId(), 3);
  b->AddRecord(*hit, bsHitTest, 1);
  b->AddRecord(*sprite, bsUp, 1);
  b->AddRecord(*sprite, bsOver | bsDown, 1).Matrix().SetScale(1.1f, 1.1f);
  b->OnRelease().Play();
  EXPECT_EQ(b->MinVersion(), 3);
  EXPECT_EQ(Write(*b), (Bytes{0xA6, 0x08, 0x03, 0x00, 0x00, 0x1D, 0x00,
                              // hit, up, over+down (scaled 1.1), each with an identity CXFORMWITHALPHA
                              0x08, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00,  //
                              0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,  //
                              0x06, 0x01, 0x00, 0x01, 0x00, 0xC9, 0x19, 0x99, 0x46, 0x66, 0x40, 0x00, 0x00,
                              // release of a click: Play
                              0x00, 0x00, 0x08, 0x00, 0x06, 0x00}));
}

TEST(Button, ConditionEntries) {
  PixelMovie m;
  TFlashButton* b = m.movie.AddButton();
  EXPECT_EQ(Write(*b), (Bytes{0x8B, 0x08, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00}))
      << "an advanced button has its release entry from the start";
  auto& tag = static_cast<TSWFDefineButton2&>(*b->ButtonTag);
  ASSERT_EQ(tag.CondActions.size(), 1u);

  TSWFButtonCondAction& over = b->AddCondAction((1 << bcnIdleToOverUp) | (1 << bcnOverDownToIdle));
  EXPECT_EQ(over.Conditions, bcIdleToOverUp | bcOverDownToIdle);
  EXPECT_EQ(&b->FindCondAction(bcnOverDownToIdle), &over);
  EXPECT_EQ(&b->FindCondAction(bcnOverDownToOverUp), tag.CondActions[0].get());
  TSWFButtonCondAction& out = b->FindCondAction(bcnOverUpToIdle);
  EXPECT_EQ(out.Conditions, bcOverUpToIdle) << "a missing condition gets an entry of its own";
  EXPECT_EQ(tag.CondActions.size(), 3u);
  EXPECT_THROW(b->FindCondAction(9), ESWFError);

  TFlashButton* simple = m.movie.AddButton(false, false);
  EXPECT_EQ(simple->MinVersion(), 1);
  simple->AddRecord(*b, bsUp | bsDown | bsOver | bsHitTest, 1);
  simple->OnRelease().Play();
  EXPECT_EQ(static_cast<TSWFDefineButton&>(*simple->ButtonTag).Actions.Count(), 1u);
  EXPECT_EQ(Write(*simple), (Bytes{0xCB, 0x01, 0x02, 0x00, 0x0F, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00}));
  EXPECT_THROW(simple->AddCondAction(1), ESWFError);
}

TEST(Button, SoundTagOnlyWhenASoundIsSet) {
  PixelMovie m;
  TFlashButton* b = m.movie.AddButton();
  size_t plain = Write(*b).size();
  b->ButtonSound->SndIdleToOverUp().SoundId = 9;
  Bytes bytes = Write(*b);
  ASSERT_GT(bytes.size(), plain + 4);
  // DefineButtonSound (17) follows, for the button's id.
  uint16_t head = static_cast<uint16_t>(bytes[plain] | (bytes[plain + 1] << 8));
  EXPECT_EQ(head >> 6, 17);
  EXPECT_EQ(bytes[plain + 2], 0x01);
  EXPECT_EQ(bytes[plain + 3], 0x00);
}

}  // namespace
