// The ActionScript 2 compiler's front door: sources in, SWF tags or a whole
// playable movie out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/lib/codegen.h"
#include "swf/object.h"

struct TAsOptions {
  // 5 or later. Before 7: DefineFunction without registers, no try/throw,
  // casts or interfaces at play time; 5 has no strict equality or instanceof.
  uint8_t SwfVersion = 8;
  bool ConstantPool = true;  // shared strings through one pool per script
  std::string MainClass;     // when set, the script ends with MainClass.main(this)
};

class TAsCompiler {
 public:
  explicit TAsCompiler(TAsOptions options = {}) : options_(options) {}

  // Parses a source text now; errors name the file. #include paths are
  // relative to the directory of name. Throws EAsError.
  void AddSource(const std::string& name, const std::string& text);
  // Reads and parses a file; a file that cannot be read is an EAsError too.
  void AddFile(const std::string& path);

  // Compiles everything added so far (once).
  TAsGenerated Generate();

  // The tags for frame 1: per class a DefineSprite exported as
  // "__Packages.<Name>" and its DoInitAction (base classes first), then the
  // DoAction of the script when there is one. Sprite ids start at firstId;
  // returns the next free id.
  uint16_t MakeTags(std::vector<std::unique_ptr<TSWFObject>>& tags, uint16_t firstId = 1);

  // A one-frame movie of width x height pixels holding MakeTags' tags;
  // compressed only from version 6 on, which compression needs.
  std::vector<uint8_t> MakeMovie(int width = 550, int height = 400, float frameRate = 24, bool compress = true);

  const TAsOptions& Options() const { return options_; }

 private:
  TAsOptions options_;
  std::vector<std::unique_ptr<TAsFile>> files_;
  bool generated_ = false;
};
