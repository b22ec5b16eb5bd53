// swftool: looks into SWF files and rewrites them through the library.
//   swftool info FILE              header values
//   swftool dump FILE [--actions]  one line per tag (and the scripts)
//   swftool rewrite IN OUT         every tag and script parsed, written compressed
//                                  (a movie older than version 6 stays uncompressed)
//   swftool copy IN OUT            tags kept as bytes, written uncompressed
#include <cstdio>
#include <exception>
#include <string>

#include "swf/actions.h"
#include "swf/buttons.h"
#include "swf/controls.h"
#include "swf/factory.h"
#include "swf/swfstream.h"

namespace {

// Prints the command forms to stderr and returns 2, the exit code main also gives for any argument
// list that matches no command.
int Usage() {
  std::fprintf(stderr,
               "usage: swftool info FILE\n"
               "       swftool dump FILE [--actions]\n"
               "       swftool rewrite IN OUT\n"
               "       swftool copy IN OUT\n");
  return 2;
}

// Holds its own copy of the message, so what() stays valid while the exception lives; main prints
// it after the "swftool:" prefix.
struct LoadError : std::exception {
  std::string message;
  explicit LoadError(std::string m) : message(std::move(m)) {}
  const char* what() const noexcept override { return message.c_str(); }
};

// Reads the whole file into the reader. A file the reader does not accept leaves IsValid false and
// becomes a LoadError that names the path.
void Load(TSWFStreamReader& reader, const std::string& path) {
  TFileStream file(path, TFileStream::Mode::Read);
  reader.LoadFromStream(file);
  if (!reader.IsValid) throw LoadError(path + ": not an SWF file");
}

void PrintActions(const TSWFActionList& list, const std::string& indent) {
  for (const auto& a : list) std::printf("%s%s\n", indent.c_str(), DescribeAction(*a).c_str());
}

// Chooses the action lists by the tag's dynamic type: the DoAction list, the single DefineButton
// list, each DefineButton2 condition record and each PlaceObject2 clip event record. Every record
// gets a header line, and its actions are indented two more spaces. Any other tag prints nothing.
void PrintTagActions(TSWFObject& tag, const std::string& indent) {
  if (auto* action = dynamic_cast<TSWFDoAction*>(&tag)) {
    PrintActions(action->Actions(), indent);
  } else if (auto* button = dynamic_cast<TSWFDefineButton*>(&tag)) {
    PrintActions(button->Actions, indent);
  } else if (auto* button2 = dynamic_cast<TSWFDefineButton2*>(&tag)) {
    for (const auto& cond : button2->CondActions) {
      std::printf("%son conditions 0x%X", indent.c_str(), cond->Conditions);
      // A key code of zero means no key condition, so it is left out of the line.
      if (cond->KeyCode) std::printf(" key %u", cond->KeyCode);
      std::printf(":\n");
      PrintActions(*cond, indent + "  ");
    }
  } else if (auto* po2 = dynamic_cast<TSWFPlaceObject2*>(&tag)) {
    if (const TSWFClipActions* clip = po2->ClipActionsPtr()) {
      for (const auto& rec : clip->Records) {
        std::printf("%son events 0x%X", indent.c_str(), rec->EventFlags);
        // The key code is printed only when the event flags include a key press.
        if (rec->EventFlags & ceKeyPress) std::printf(" key %u", rec->KeyCode);
        std::printf(":\n");
        PrintActions(*rec, indent + "  ");
      }
    }
  }
}

// The code and body size come in separately because tag may be null when a tag was not parsed.
// Such a tag still gets its line, then the function returns. Sprite control tags recurse two
// spaces deeper, and actions sit four spaces below their tag. For example, a top-level sprite's
// children print at two spaces and their actions at six.
void PrintTag(TSWFObject* tag, uint16_t code, uint32_t bodySize, const std::string& indent, bool actions) {
  std::string name = TagName(code);
  std::printf("%s%s (%u) size %u", indent.c_str(), name.c_str(), code, bodySize);
  if (tag) {
    if (uint16_t* id = DefinedIDField(*tag)) std::printf(" id %u", *id);
    if (auto* err = dynamic_cast<TSWFErrorTag*>(tag)) {
      std::printf(" failed %s (%u): %s", TagName(err->ErrorTagID).c_str(), err->ErrorTagID, err->ErrorMessage.c_str());
    } else if (auto* raw = dynamic_cast<TSWFRawTag*>(tag); raw && !raw->Error.empty()) {
      std::printf(" kept raw: %s", raw->Error.c_str());
    }
  }
  std::printf("\n");
  if (!tag) return;
  if (actions) PrintTagActions(*tag, indent + "    ");
  if (auto* sprite = dynamic_cast<TSWFDefineSprite*>(tag)) {
    for (auto& t : sprite->ControlTags) PrintTag(t.get(), t->TagID, t->BodySize, indent + "  ", actions);
  }
}

int Info(const std::string& path) {
  TSWFStreamReader reader;
  Load(reader, path);
  const TRect& r = reader.MovieRect;
  std::printf("signature  %s\n", reader.Signature.c_str());
  std::printf("version    %u\n", reader.Version);
  std::printf("file size  %u\n", reader.FileSize);
  // Twips are divided by 20. For example, 0 0 11000 8000 prints as 550 x 400 pixels.
  std::printf("frame      %d %d %d %d twips (%g x %g pixels)\n", r.Left, r.Top, r.Right, r.Bottom,
              (r.Right - r.Left) / 20.0, (r.Bottom - r.Top) / 20.0);
  std::printf("rate       %g fps\n", reader.GetFPS());
  std::printf("frames     %u\n", reader.FramesCount);
  return 0;
}

int Dump(const std::string& path, bool actions) {
  TSWFStreamReader reader;
  Load(reader, path);
  // Actions are parsed only when --actions asks for them.
  reader.ParseTags(true, actions);
  for (auto& info : reader.TagList) {
    uint16_t code = info->SWFObject ? info->SWFObject->TagID : info->TagID;
    // For a tag that failed to parse, the line reports the code of the failed tag rather than the
    // error tag's own code.
    if (auto* err = dynamic_cast<TSWFErrorTag*>(info->SWFObject.get())) code = err->ErrorTagID;
    PrintTag(info->SWFObject.get(), code, info->BodySize, "", actions);
  }
  return 0;
}

// With parse true, every tag and script is decoded and then re-encoded. With parse false, the tags
// stay as bytes and the output stays uncompressed.
int Rewrite(const std::string& in, const std::string& out, bool parse) {
  TSWFStreamReader reader;
  Load(reader, in);
  reader.ParseTags(parse, parse);
  // Compression is settled before the tags are written, as some tag layouts
  // depend on the version. It needs version 6, and raising an older movie's
  // version would change how its scripts run: such a movie is written as it
  // came, uncompressed.
  reader.SetCompressed(parse && reader.Version >= 6);
  reader.MakeStream();
  reader.SaveToFile(out);
  return 0;
}

}  // namespace

// Each command needs its exact argument count. A second dump argument is accepted only if it is
// --actions. Anything else falls through to Usage and exit code 2, and an exception from a command
// prints one line and gives exit code 1.
int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string cmd = argv[1];
  try {
    if (cmd == "info" && argc == 3) return Info(argv[2]);
    if (cmd == "dump" && argc == 3) return Dump(argv[2], false);
    if (cmd == "dump" && argc == 4 && std::string(argv[3]) == "--actions") return Dump(argv[2], true);
    if (cmd == "rewrite" && argc == 4) return Rewrite(argv[2], argv[3], true);
    if (cmd == "copy" && argc == 4) return Rewrite(argv[2], argv[3], false);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "swftool: %s\n", e.what());
    return 1;
  }
  return Usage();
}
