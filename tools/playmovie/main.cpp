// playmovie MANIFEST: assembles a test movie through the movie builder from
// movies that asc compiled, for the engine play tests.
//
// The manifest has one directive per line. Fields are separated by blanks; a
// field in double quotes may hold blanks (\" and \\ inside); '#' outside
// quotes starts a comment. An unquoted '-' stands for "none".
//
//   out    FILE             the movie to write (uncompressed)
//   main   FILE             header, background, definitions and frame-1 script
//   engine FILE             optional: a packed engine movie, included first
//   sprite NAME SCRIPT...   an exported sprite, one frame per SCRIPT (or '-')
//   frame  LABEL SCRIPT     the next main-timeline frame (label and script or '-')
//
// A SCRIPT is a compiled movie whose DoAction tags give the frame's actions.
// Without frame directives the movie has one frame without a label.
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "builder/movie.h"
#include "builder/sprite.h"
#include "swf/actions.h"
#include "swf/controls.h"
#include "swf/stream.h"
#include "swf/swfstream.h"

namespace {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SpriteEntry {
  std::string name;
  std::vector<std::optional<std::string>> scripts;  // per frame; empty: no script
};

struct FrameEntry {
  std::optional<std::string> label;
  std::optional<std::string> script;
};

struct Manifest {
  std::string out, main, engine;
  std::vector<SpriteEntry> sprites;
  std::vector<FrameEntry> frames;
};

struct Field {
  std::string text;
  bool quoted = false;
};

// Splits a manifest line into fields; throws on an unclosed quote.
std::vector<Field> SplitFields(const std::string& line) {
  std::vector<Field> fields;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Field f{"", true};
      for (++i;; ++i) {
        if (i >= line.size()) throw Failure("unclosed quote");
        if (line[i] == '"') break;
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        f.text += line[i];
      }
      ++i;
      fields.push_back(std::move(f));
    } else {
      Field f;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        f.text += line[i++];
      fields.push_back(std::move(f));
    }
  }
  return fields;
}

std::optional<std::string> Optional(const Field& f) {
  if (!f.quoted && f.text == "-") return std::nullopt;
  return f.text;
}

Manifest ReadManifest(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Failure(path + ": cannot read the manifest");
  Manifest m;
  std::set<std::string> seen, spriteNames;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    try {
      std::vector<Field> f = SplitFields(line);
      if (f.empty()) continue;
      const std::string& key = f[0].text;
      auto want = [&](size_t n) {
        if (f.size() != n + 1) throw Failure(key + " takes " + std::to_string(n) + " field(s)");
      };
      if (key == "out" || key == "main" || key == "engine") {
        want(1);
        if (!seen.insert(key).second) throw Failure(key + " given twice");
        (key == "out" ? m.out : key == "main" ? m.main : m.engine) = f[1].text;
      } else if (key == "sprite") {
        if (f.size() < 3) throw Failure("sprite takes a name and at least one frame");
        if (!spriteNames.insert(f[1].text).second)
          throw Failure("sprite " + f[1].text + " given twice");
        SpriteEntry s{f[1].text, {}};
        for (size_t k = 2; k < f.size(); ++k) s.scripts.push_back(Optional(f[k]));
        m.sprites.push_back(std::move(s));
      } else if (key == "frame") {
        want(2);
        m.frames.push_back({Optional(f[1]), Optional(f[2])});
      } else {
        throw Failure("unknown directive " + key);
      }
    } catch (const Failure& e) {
      throw Failure(path + ":" + std::to_string(number) + ": " + e.what());
    }
  }
  if (m.out.empty()) throw Failure(path + ": no out directive");
  if (m.main.empty()) throw Failure(path + ": no main directive");
  return m;
}

// A movie read from a file; anything else is an error.
std::unique_ptr<TFlashExternalMovie> LoadExternal(const std::string& path) {
  TFileStream file(path, TFileStream::Mode::Read);
  auto ext = std::make_unique<TFlashExternalMovie>(nullptr, file);
  if (!ext->Reader->IsValid) throw Failure(path + ": not an SWF movie");
  return ext;
}

// Takes the actions of the DoAction tags out of the reader's tag list, in order.
TSWFActionList TakeFrameScripts(TSWFStreamReader& reader) {
  TSWFActionList actions;
  auto& tags = reader.TagList;
  for (auto it = tags.begin(); it != tags.end();) {
    // DoInitAction derives from DoAction; only code 12 is a frame script.
    if ((*it)->TagID != 12) {
      ++it;
      continue;
    }
    if (auto* tag = dynamic_cast<TSWFDoAction*>((*it)->SWFObject.get()))
      CopyActionList(tag->Actions(), actions);
    it = tags.erase(it);
  }
  return actions;
}

// The actions of a compiled script movie (kept as its bytes).
TSWFActionList ReadScript(const std::string& path) {
  TFileStream file(path, TFileStream::Mode::Read);
  TSWFStreamReader reader(file);
  if (!reader.IsValid) throw Failure(path + ": not an SWF movie");
  reader.ParseTags(true, false);
  return TakeFrameScripts(reader);
}

// Appends a script to a frame script; an empty one adds nothing, so a frame
// without actions gets no DoAction.
template <class Timeline>
void AppendScript(const TSWFActionList& actions, Timeline& timeline) {
  if (!actions.Empty()) CopyActionList(actions, *timeline.FrameActions().ActionList);
}

void Build(const Manifest& m) {
  std::unique_ptr<TFlashExternalMovie> main = LoadExternal(m.main);
  const TSWFStreamReader& head = *main->Reader;
  const TRect& r = head.MovieRect;
  TFlashMovie movie(r.Left, r.Top, r.Right, r.Bottom, head.GetFPS(), false);
  movie.FPS = head.FPS;  // exactly the main movie's 8.8 value
  movie.SetVersion(head.Version);

  // The engine as the converter takes it in: into frame 1, ids renumbered.
  if (!m.engine.empty()) {
    std::unique_ptr<TFlashExternalMovie> engine = LoadExternal(m.engine);
    movie.IncludeExternalMovie(std::move(engine), TFlashExternalMovie::IncludeIntoFrame, true);
  }

  // The main movie's class blocks and exports; its frame script moves to
  // frame 1, after the label and before that frame's own script.
  TFlashExternalMovie* included =
      movie.IncludeExternalMovie(std::move(main), TFlashExternalMovie::IncludeDefinitions, true);
  for (const auto& info : included->Reader->TagList) {
    if (auto* bg = dynamic_cast<const TSWFSetBackgroundColor*>(info->SWFObject.get()))
      movie.BackgroundColor() = bg->Color;
  }
  const TSWFActionList mainScript = TakeFrameScripts(*included->Reader);

  for (const SpriteEntry& s : m.sprites) {
    TFlashSprite* sprite = movie.AddSprite();
    for (const auto& script : s.scripts) {
      if (script) AppendScript(ReadScript(*script), *sprite);
      sprite->ShowFrame();
    }
    movie.ExportAssets(s.name, sprite->GetCharacterId());
  }

  // Frame 1 runs the main movie's script, then its own: both go into the
  // frame's one script, behind its label.
  std::vector<FrameEntry> frames = m.frames;
  if (frames.empty()) frames.push_back({});
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].label) movie.FrameLabel = *frames[i].label;
    if (i == 0) AppendScript(mainScript, movie);
    if (frames[i].script) AppendScript(ReadScript(*frames[i].script), movie);
    movie.ShowFrame();
  }

  movie.MakeStream();
  movie.SaveToFile(m.out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: playmovie MANIFEST\n");
    return 2;
  }
  try {
    Build(ReadManifest(argv[1]));
  } catch (const std::exception& e) {
    std::string message = e.what();
    for (char& c : message) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    std::fprintf(stderr, "playmovie: %s\n", message.c_str());
    return 1;
  }
  return 0;
}
