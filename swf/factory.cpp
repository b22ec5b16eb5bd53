/*
 * Maps tag codes to tag objects. GenerateSWFObject builds an empty object of the class for a code,
 * and GenerateSWFObjectOrRaw falls back to a raw tag. ConfigureSWFObject passes the movie version
 * and the action-parsing choice to the types that read them. CloneSWFObject reuses the same
 * mapping to make a blank of the source's kind, then copies into it with Assign. DefinedIDField
 * and TagName give a tag's character-id field and a display name.
 */
#include "swf/factory.h"

#include <map>

#include "swf/bitmaps.h"
#include "swf/buttons.h"
#include "swf/controls.h"
#include "swf/fonts.h"
#include "swf/shapes.h"
#include "swf/sound.h"

namespace {

// Default-constructs T, whose constructor sets its own TagID, and hands it back as the base type.
template <class T>
std::unique_ptr<TSWFObject> Make() {
  return std::make_unique<T>();
}

}  // namespace

// Returns nullptr for any code without a class here, such as 3, 16, 41 or 240; the cases are not
// sorted, so check the whole switch before adding a code.
std::unique_ptr<TSWFObject> GenerateSWFObject(uint16_t code) {
  switch (code) {
    case 0: return Make<TSWFEnd>();
    case 1: return Make<TSWFShowFrame>();
    case 2: return Make<TSWFDefineShape>();
    case 4: return Make<TSWFPlaceObject>();
    case 5: return Make<TSWFRemoveObject>();
    case 6: return Make<TSWFDefineBits>();
    case 8: return Make<TSWFJPEGTables>();
    case 9: return Make<TSWFSetBackgroundColor>();
    case 12: return Make<TSWFDoAction>();
    case 20: return Make<TSWFDefineBitsLossless>();
    case 21: return Make<TSWFDefineBitsJPEG2>();
    case 22: return Make<TSWFDefineShape2>();
    case 24: return Make<TSWFProtect>();
    case 26: return Make<TSWFPlaceObject2>();
    case 28: return Make<TSWFRemoveObject2>();
    case 32: return Make<TSWFDefineShape3>();
    case 35: return Make<TSWFDefineBitsJPEG3>();
    case 36: return Make<TSWFDefineBitsLossless2>();
    case 39: return Make<TSWFDefineSprite>();
    case 43: return Make<TSWFFrameLabel>();
    case 46: return Make<TSWFDefineMorphShape>();
    case 56: return Make<TSWFExportAssets>();
    case 57: return Make<TSWFImportAssets>();
    case 58: return Make<TSWFEnableDebugger>();
    case 59: return Make<TSWFDoInitAction>();
    case 64: return Make<TSWFEnableDebugger2>();
    case 65: return Make<TSWFScriptLimits>();
    case 66: return Make<TSWFSetTabIndex>();
    case 7: return Make<TSWFDefineButton>();
    case 10: return Make<TSWFDefineFont>();
    case 11: return Make<TSWFDefineText>();
    case 13: return Make<TSWFDefineFontInfo>();
    case 14: return Make<TSWFDefineSound>();
    case 15: return Make<TSWFStartSound>();
    case 17: return Make<TSWFDefineButtonSound>();
    case 18: return Make<TSWFSoundStreamHead>();
    case 19: return Make<TSWFSoundStreamBlock>();
    case 23: return Make<TSWFDefineButtonCxform>();
    case 33: return Make<TSWFDefineText2>();
    case 34: return Make<TSWFDefineButton2>();
    case 37: return Make<TSWFDefineEditText>();
    case 45: return Make<TSWFSoundStreamHead2>();
    case 48: return Make<TSWFDefineFont2>();
    case 60: return Make<TSWFDefineVideoStream>();
    case 61: return Make<TSWFVideoFrame>();
    case 62: return Make<TSWFDefineFontInfo2>();
    default: return nullptr;
  }
}

// Code 41 has no class, so it comes back as a TSWFRawTag with TagID 41, whose body is kept as
// bytes and written back unchanged.
std::unique_ptr<TSWFObject> GenerateSWFObjectOrRaw(uint16_t code) {
  if (auto tag = GenerateSWFObject(code)) return tag;
  return std::make_unique<TSWFRawTag>(code);
}

// Only the first matching branch runs, so TSWFDoInitAction, derived from TSWFDoAction, gets
// ParseActions from the first branch; tags of other types are left untouched.
void ConfigureSWFObject(TSWFObject& tag, uint8_t swfVersion, bool parseActions) {
  if (auto* a = dynamic_cast<TSWFDoAction*>(&tag)) {
    a->ParseActions = parseActions;
  } else if (auto* p = dynamic_cast<TSWFPlaceObject2*>(&tag)) {
    p->SWFVersion = swfVersion;
    p->ParseActions = parseActions;
  } else if (auto* s = dynamic_cast<TSWFDefineSprite*>(&tag)) {
    s->SWFVersion = swfVersion;
    s->ParseActions = parseActions;
  } else if (auto* b = dynamic_cast<TSWFBasedButton*>(&tag)) {
    b->ParseActions = parseActions;
  } else if (auto* fi = dynamic_cast<TSWFDefineFontInfo*>(&tag)) {
    fi->SWFVersion = swfVersion;
  } else if (auto* f2 = dynamic_cast<TSWFDefineFont2*>(&tag)) {
    f2->SWFVersion = swfVersion;
  } else if (auto* et = dynamic_cast<TSWFDefineEditText*>(&tag)) {
    // Its strings are UTF-8 from version 6 on.
    et->SWFVersion = swfVersion;
  }
}

// Raw and error tags are matched before the factory: a raw tag with code 2, kept because its body
// failed to parse, would otherwise become a TSWFDefineShape, and no case of the factory yields a
// TSWFErrorTag.
std::unique_ptr<TSWFObject> CloneSWFObject(const TSWFObject& source) {
  std::unique_ptr<TSWFObject> copy;
  if (dynamic_cast<const TSWFRawTag*>(&source)) {
    copy = std::make_unique<TSWFRawTag>(source.TagID);
  } else if (dynamic_cast<const TSWFErrorTag*>(&source)) {
    copy = std::make_unique<TSWFErrorTag>();
  } else {
    copy = GenerateSWFObjectOrRaw(source.TagID);
  }
  copy->Assign(source);
  return copy;
}

// Returns a pointer to the field holding the character id a tag defines, so callers can read or
// renumber it in place; tags that define none here, such as PlaceObject2 or DoAction, give
// nullptr. The first type that matches wins, so a subclass of an earlier type gets that type's
// field.
uint16_t* DefinedIDField(TSWFObject& tag) {
  if (auto* shape = dynamic_cast<TSWFDefineShape*>(&tag)) return &shape->ShapeId;
  if (auto* image = dynamic_cast<TSWFImageTag*>(&tag)) return &image->CharacterId;
  if (auto* sprite = dynamic_cast<TSWFDefineSprite*>(&tag)) return &sprite->SpriteId;
  if (auto* morph = dynamic_cast<TSWFDefineMorphShape*>(&tag)) return &morph->CharacterId;
  if (auto* button = dynamic_cast<TSWFBasedButton*>(&tag)) return &button->ButtonId;
  if (auto* font = dynamic_cast<TSWFDefineFont*>(&tag)) return &font->FontId;
  if (auto* text = dynamic_cast<TSWFDefineText*>(&tag)) return &text->CharacterId;
  if (auto* edit = dynamic_cast<TSWFDefineEditText*>(&tag)) return &edit->CharacterId;
  if (auto* sound = dynamic_cast<TSWFDefineSound*>(&tag)) return &sound->SoundId;
  if (auto* video = dynamic_cast<TSWFDefineVideoStream*>(&tag)) return &video->StreamId;
  return nullptr;
}

// The table also names codes that have no class, such as 69 or 82, so tags kept raw can still be
// reported by name; it is built once, on the first call.
std::string TagName(uint16_t code) {
  static const std::map<uint16_t, const char*> names = {
      {0, "End"},
      {1, "ShowFrame"},
      {2, "DefineShape"},
      {4, "PlaceObject"},
      {5, "RemoveObject"},
      {6, "DefineBits"},
      {7, "DefineButton"},
      {8, "JPEGTables"},
      {9, "SetBackgroundColor"},
      {10, "DefineFont"},
      {11, "DefineText"},
      {12, "DoAction"},
      {13, "DefineFontInfo"},
      {14, "DefineSound"},
      {15, "StartSound"},
      {17, "DefineButtonSound"},
      {18, "SoundStreamHead"},
      {19, "SoundStreamBlock"},
      {20, "DefineBitsLossless"},
      {21, "DefineBitsJPEG2"},
      {22, "DefineShape2"},
      {23, "DefineButtonCxform"},
      {24, "Protect"},
      {26, "PlaceObject2"},
      {28, "RemoveObject2"},
      {32, "DefineShape3"},
      {33, "DefineText2"},
      {34, "DefineButton2"},
      {35, "DefineBitsJPEG3"},
      {36, "DefineBitsLossless2"},
      {37, "DefineEditText"},
      {39, "DefineSprite"},
      {41, "ProductInfo"},
      {43, "FrameLabel"},
      {45, "SoundStreamHead2"},
      {46, "DefineMorphShape"},
      {48, "DefineFont2"},
      {56, "ExportAssets"},
      {57, "ImportAssets"},
      {58, "EnableDebugger"},
      {59, "DoInitAction"},
      {60, "DefineVideoStream"},
      {61, "VideoFrame"},
      {62, "DefineFontInfo2"},
      {63, "DebugID"},
      {64, "EnableDebugger2"},
      {65, "ScriptLimits"},
      {66, "SetTabIndex"},
      {69, "FileAttributes"},
      {70, "PlaceObject3"},
      {71, "ImportAssets2"},
      {73, "DefineFontAlignZones"},
      {74, "CSMTextSettings"},
      {75, "DefineFont3"},
      {76, "SymbolClass"},
      {77, "Metadata"},
      {78, "DefineScalingGrid"},
      {82, "DoABC"},
      {83, "DefineShape4"},
      {84, "DefineMorphShape2"},
      {86, "DefineSceneAndFrameLabelData"},
      {87, "DefineBinaryData"},
      {88, "DefineFontName"},
      {89, "StartSound2"},
      {90, "DefineBitsJPEG4"},
      {91, "DefineFont4"},
      {240, "ErrorTag"},
  };
  auto it = names.find(code);
  // Any code not in the table, such as 3 or 16, gives "Unknown".
  return it == names.end() ? "Unknown" : it->second;
}
