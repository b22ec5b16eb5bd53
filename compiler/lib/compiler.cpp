/*
 * Drives the compiler: sources are parsed as they are added, Generate compiles them all once, and
 * MakeTags and MakeMovie turn the result into SWF tags or a whole one-frame movie. Both of those
 * call Generate, so one compiler yields code, tags or a movie only once. With a main class set, a
 * generated "--main" source is appended so the script ends by calling its main(this).
 */
#include "compiler/lib/compiler.h"

#include <filesystem>
#include <fstream>

#include "common/limits.h"
#include "compiler/lib/lexer.h"
#include "compiler/lib/parser.h"
#include "swf/controls.h"
#include "swf/swfstream.h"

namespace {

// A movie made of a fixed list of tags followed by ShowFrame and End.
class TAsMovieStream : public TBasedSWFStream {
 public:
  TAsMovieStream(int width, int height, float fps) : TBasedSWFStream(0, 0, width, height, fps, true) {}

  std::vector<std::unique_ptr<TSWFObject>> Tags;

  // The body is cleared first, so calling this again rebuilds it instead of appending a second
  // copy; one ShowFrame means one frame.
  void MakeStream() override {
    BodyStream.Clear();
    TBitsEngine be(BodyStream);
    for (auto& t : Tags) t->WriteToStream(be);
    TSWFShowFrame().WriteToStream(be);
    TSWFEnd().WriteToStream(be);
    FramesCount = 1;
  }
};

}  // namespace

void TAsCompiler::AddSource(const std::string& name, const std::string& text) {
  if (generated_) throw std::logic_error("sources added after compiling");
  files_.push_back(ParseAs(name, text));
}

void TAsCompiler::AddFile(const std::string& path) {
  // Held to the same rules as an included file: a device or a pipe would be
  // read for ever, a huge file exhausts memory.
  std::error_code error;
  // A missing path passes this check and fails at the open below as "cannot read"; the error_code
  // overloads report through error instead of throwing.
  if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
    throw EAsError(path, TAsSourcePos{}, "not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EAsError(path, TAsSourcePos{}, "cannot read the file");
  std::string text = ReadAsSource(in);
  if (in.bad()) throw EAsError(path, TAsSourcePos{}, "cannot read the file");
  if (text.size() > kMaxSourceBytes)
    throw EAsError(path, TAsSourcePos{}, "larger than " + std::to_string(kMaxSourceBytes) + " bytes");
  AddSource(path, text);
}

TAsGenerated TAsCompiler::Generate() {
  if (generated_) throw std::logic_error("the compiler runs once");
  // Set before any check, so even a failed run blocks later AddSource and Generate calls.
  generated_ = true;
  if (options_.SwfVersion < 5) throw EAsError("asc", {}, "SWF versions before 5 are not supported");
  if (!options_.MainClass.empty()) {
    bool found = false;
    for (const auto& f : files_)
      for (const auto& c : f->Classes) found = found || (c->FullName == options_.MainClass && !c->IsInterface);
    if (!found) throw EAsError("asc", {}, "--main names no class of the program: " + options_.MainClass);
    // Appended last, so the call runs after every other top-level statement.
    files_.push_back(ParseAs("--main", options_.MainClass + ".main(this);\n"));
  }
  TAsGenerated out = GenerateAs(files_, options_.SwfVersion);
  if (options_.ConstantPool) {
    for (TAsClassCode& c : out.Classes) AddConstantPool(c.Code);
    AddConstantPool(out.Script);
  }
  return out;
}

uint16_t TAsCompiler::MakeTags(std::vector<std::unique_ptr<TSWFObject>>& tags, uint16_t firstId) {
  TAsGenerated gen = Generate();
  uint16_t id = firstId;
  // Each class takes one id: with firstId 1 and classes a.b.C and D, ids 1 and 2 are used, the
  // exports are "__Packages.a.b.C" and "__Packages.D", and 3 is returned.
  for (TAsClassCode& c : gen.Classes) {
    auto sprite = std::make_unique<TSWFDefineSprite>();
    sprite->SpriteId = id;
    sprite->FrameCount = 0;
    auto exports = std::make_unique<TSWFExportAssets>();
    exports->SetAsset("__Packages." + c.FullName, id);
    auto init = std::make_unique<TSWFDoInitAction>();
    init->SpriteId = id;
    LowerAsCode(c.Code, init->Actions());
    tags.push_back(std::move(sprite));
    tags.push_back(std::move(exports));
    tags.push_back(std::move(init));
    ++id;
  }
  if (!gen.Script.empty()) {
    auto action = std::make_unique<TSWFDoAction>();
    LowerAsCode(gen.Script, action->Actions());
    tags.push_back(std::move(action));
  }
  return id;
}

std::vector<uint8_t> TAsCompiler::MakeMovie(int width, int height, float frameRate, bool compress) {
  TAsMovieStream movie(width, height, frameRate);
  auto bg = std::make_unique<TSWFSetBackgroundColor>();
  bg->Color.SetValue(0xFFFFFF);
  movie.Tags.push_back(std::move(bg));
  // The background tag stays first; the next free id is not needed here.
  MakeTags(movie.Tags);
  movie.SetCompressed(compress && options_.SwfVersion >= 6);
  movie.SetVersion(options_.SwfVersion);
  movie.MakeStream();
  TMemoryStream out;
  movie.SaveToStream(out);
  return out.Data();
}
