// For tests that walk presentation documents: the settings a run hands the
// translator (resetConversionRun() clears what an earlier walk left).
#pragma once

#include <filesystem>
#include <string>

#include "common/settings.h"
#include "document/parser.h"

// The movie goes to dir/out.swf; pictures are looked for in dir.
inline void setRunSettings(const std::filesystem::path& dir, int boardWidth, int boardHeight) {
  TNonParsedInfo& info = TNonParsedInfo::getInstance();
  info.clear();
  info.setValue("VazDirPath", dir.string() + "/");
  info.setValue("SwfFile", (dir / "out.swf").string());
  info.setValue("Format", "SWF");
  info.setValue("bgTransparent", "0");
  info.setValue("boardWidth", std::to_string(boardWidth));
  info.setValue("boardHeight", std::to_string(boardHeight));
}
