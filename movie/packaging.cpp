#include "movie/packaging.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

#include "common/log.h"
#include "common/pendingfile.h"
#include "common/report.h"
#include "common/settings.h"
#include "swf/errors.h"
#include "swf/stream.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kProjectorMark = 0xFA123456;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
  return text;
}

// A value as HTML text: the placeholders stand in element text and in
// quoted attributes, where a raw quote or "<" would end them early.
std::string htmlEscaped(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The path helpers split at "/" only: the run names the movie that way (a
// backslash is an ordinary character of a file name here), and the page, the
// projector and the clean-up must find the same file.

// The extension is the part after the last dot of the file name proper.
std::string changeFileExt(const std::string& path, const std::string& ext) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}

std::string fileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

fs::path directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? fs::path(".") : fs::path(path.substr(0, slash + 1));
}

void writeUInt32(TStream& out, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  out.Write(bytes, sizeof bytes);
}

}  // namespace

void writeWholeFile(const std::string& path, const std::function<void(const std::string&)>& write) {
  TPendingFile pending(path);
  try {
    write(pending.path());
    pending.commit();
  } catch (const std::exception& e) {
    // The temporary name means nothing to the user.
    ThrowStreamError(replaceAll(e.what(), pending.path(), path));
  }
}

bool buildProjector(const std::string& swfFile, const std::string& exeFile,
                    const std::string& playerFile) {
  writeWholeFile(exeFile, [&](const std::string& partial) {
    TFileStream exe(partial, TFileStream::Mode::Create);
    {
      TFileStream player(playerFile, TFileStream::Mode::Read);
      exe.CopyAll(player);
    }
    TFileStream swf(swfFile, TFileStream::Mode::Read);
    const int64_t swfSize = swf.Size();
    if (swfSize > static_cast<int64_t>(UINT32_MAX)) {
      ThrowStreamError("The movie " + swfFile + " is too large for a projector");
    }
    exe.CopyAll(swf);
    writeUInt32(exe, kProjectorMark);
    writeUInt32(exe, static_cast<uint32_t>(swfSize));
    exe.Close();
  });
  return true;
}

std::string fillHtmlTemplate(std::string text, const std::string& fileName,
                             const std::string& width, const std::string& height) {
  text = replaceAll(std::move(text), "__TITLE__", "titel");
  text = replaceAll(std::move(text), "__FILENAME__", htmlEscaped(fileName));
  text = replaceAll(std::move(text), "__WIDTH__", htmlEscaped(width));
  return replaceAll(std::move(text), "__HEIGHT__", htmlEscaped(height));
}

bool buildHtmlPage(const std::string& swfFile, const std::string& htmlFile,
                   const std::string& templateFile) {
  try {
    std::ifstream in(templateFile, std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    const TNonParsedInfo& info = TNonParsedInfo::getInstance();
    text = fillHtmlTemplate(std::move(text), fileNameOf(swfFile), info.getValue("boardWidth"),
                            info.getValue("boardHeight"));
    writeWholeFile(htmlFile, [&](const std::string& partial) {
      TFileStream out(partial, TFileStream::Mode::Create);
      out.Write(text.data(), text.size());
      out.Close();
    });
    return true;
  } catch (...) {
    return false;
  }
}

void packageMovie(const std::string& swfFile, const std::string& format,
                  const std::string& programDir) {
  if (format == "EXE") {
    buildProjector(swfFile, changeFileExt(swfFile, ".exe"), programDir + "SAFlashPlayer.exe");
    std::error_code error;
    fs::remove(swfFile, error);
  } else if (format == "HTML") {
    if (buildHtmlPage(swfFile, changeFileExt(swfFile, ".html"), programDir + "HTML-Template.html")) {
      copyRuffle(programDir + "ruffle", (directoryOf(swfFile) / "ruffle").string());
    }
  }
}

bool copyRuffle(const std::string& fromDir, const std::string& toDir) {
  std::error_code error;
  // Whatever stands there, a folder of the user's own or anything else, stays.
  if (fs::exists(fs::symlink_status(toDir, error))) return true;
  TConversionReport& report = TConversionReport::getInstance();
  if (!fs::is_regular_file(fs::path(fromDir) / "ruffle.js", error)) {
    report.note("Ruffle's files are not beside vaz2swf (" + fromDir +
                "): the page loads Ruffle from the internet");
    return false;
  }
  // Copied under another name first: a copy cut short must not pass for a
  // complete folder that later runs would leave alone.
  const fs::path target(toDir);
  const fs::path partial =
      target.parent_path() / (target.filename().string() + ".part-" + std::to_string(getpid()));
  {
    // The interrupt handler removes files, not folders: an interrupt waits
    // until the copy is in place or gone.
    TInterruptHold hold;
    fs::remove_all(partial, error);
    fs::copy(fromDir, partial, fs::copy_options::recursive, error);
    if (!error) fs::rename(partial, target, error);
    if (error) {
      std::error_code ignored;
      fs::remove_all(partial, ignored);
    }
  }
  if (error) {
    TWarnErrorLog::getInstance().addWarnError(
        0, "packageMovie", "Ruffle-Dateien nicht kopiert nach " + toDir + ": " + error.message());
    report.note("Ruffle's files could not be copied to " + toDir + " (" + error.message() +
                "): the page loads Ruffle from the internet");
    return false;
  }
  return true;
}

void removeTemporaryFiles(const std::string& swfFile) {
  const fs::path dir = directoryOf(swfFile);
  std::error_code error;
  const fs::path pictures = dir / "vaz_img_vaz";
  // remove_all takes a link itself, never what it points to.
  if (fs::is_directory(pictures, error)) fs::remove_all(pictures, error);
  const fs::path bitmap = dir / "ausgabe.bmp";
  if (fs::exists(bitmap, error)) fs::remove(bitmap, error);
}
