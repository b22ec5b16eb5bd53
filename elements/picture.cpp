#include "elements/picture.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "builder/image.h"
#include "builder/imageloader.h"
#include "builder/movie.h"
#include "common/log.h"
#include "common/report.h"
#include "common/settings.h"
#include "elements/element.h"
#include "swf/stream.h"

namespace fs = std::filesystem;

namespace {

bool isFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool isDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// Letter case folded for comparing names: ASCII, and the Latin-1 capitals
// (U+00C0..U+00DE but the multiplication sign) in UTF-8, which covers the
// German umlauts of picture names written on another system.
std::string foldCase(const std::string& name) {
  std::string folded = name;
  for (size_t i = 0; i < folded.size(); ++i) {
    const auto c = static_cast<unsigned char>(folded[i]);
    if (c < 0x80) {
      folded[i] = static_cast<char>(std::tolower(c));
    } else if (c == 0xC3 && i + 1 < folded.size()) {
      const auto next = static_cast<unsigned char>(folded[i + 1]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97) folded[i + 1] = static_cast<char>(next + 0x20);
      ++i;
    }
  }
  return folded;
}

// The entry of dir named name, letter case ignored; the exact name wins,
// otherwise the first match in name order, so the result does not depend on
// the order the file system lists its entries in.
std::string findEntry(const fs::path& dir, const std::string& name, bool wantDirectory) {
  const fs::path exact = dir / name;
  if (wantDirectory ? isDirectory(exact) : isFile(exact)) return name;
  const std::string wanted = foldCase(name);
  std::string best;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (foldCase(entry) != wanted) continue;
    if (wantDirectory ? !isDirectory(it->path()) : !isFile(it->path())) continue;
    if (best.empty() || entry < best) best = entry;
  }
  return best;
}

// parts[from..] below base, each part matched without regard to letter case.
std::string matchBelow(const fs::path& base, const std::vector<std::string>& parts, size_t from) {
  fs::path at = base;
  for (size_t i = from; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const std::string entry = findEntry(at, parts[i], !last);
    if (entry.empty()) return "";
    at /= entry;
  }
  return at.string();
}

std::vector<std::string> pathParts(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  // A Windows drive ("C:") is no directory here.
  if (!parts.empty() && parts.front().size() == 2 && parts.front()[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(parts.front()[0]))) {
    parts.erase(parts.begin());
  }
  return parts;
}

void logPicture(const std::string& source, const std::string& message) {
  TWarnErrorLog::getInstance().addWarnError(0, source, message);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  TFileStream file(path, TFileStream::Mode::Create);
  file.Write(bytes.data(), bytes.size());
  file.Close();
}

}  // namespace

std::string locateDocumentFile(const std::string& source) {
  if (source.empty()) return "";
  std::string local = source;
  std::replace(local.begin(), local.end(), '\\', '/');
  // A relative name belongs to the presentation first: a file of the same
  // name in whatever directory the converter runs in is only a fallback.
  const std::string resolved = resolveDocumentPath(source);
  if (isFile(resolved)) return resolved;
  if (isFile(local)) return local;

  // Inside the presentation's tree only: never above it.
  const std::string dir = TNonParsedInfo::getInstance().getValue("VazDirPath");
  const fs::path base = dir.empty() ? fs::path(".") : fs::path(resolveDocumentPath(""));
  if (!isDirectory(base)) return "";
  const std::vector<std::string> parts = pathParts(source);
  for (size_t from = 0; from < parts.size(); ++from) {
    if (std::find(parts.begin() + static_cast<std::ptrdiff_t>(from), parts.end(), "..") != parts.end()) continue;
    std::string found = matchBelow(base, parts, from);
    if (!found.empty()) return found;
  }
  return "";
}

TLoadedPicture loadPicture(const std::string& path) {
  TLoadedPicture result;
  try {
    result.bitmap = TImageLoader::getInstance().LoadImage(path);
    if (!result.bitmap) {
      result.problem = isFile(path) ? TLoadedPicture::lpUnsupported : TLoadedPicture::lpMissing;
    } else if (result.bitmap->Empty()) {
      result.bitmap.reset();
      result.problem = TLoadedPicture::lpEmpty;
    }
  } catch (const std::exception& e) {
    result.bitmap.reset();
    result.problem = TLoadedPicture::lpDamaged;
    result.detail = e.what();
  }
  return result;
}

std::string describePictureProblem(const TLoadedPicture& loaded, const std::string& what,
                                   const std::string& path) {
  switch (loaded.problem) {
    case TLoadedPicture::lpNone:
      return "";
    case TLoadedPicture::lpMissing:
      return what + " nicht gefunden: " + path;
    case TLoadedPicture::lpUnsupported:
      return what + " nicht lesbar: " + path + " (gelesen werden Dateien mit .gif, .jpg und .png)";
    case TLoadedPicture::lpDamaged:
      return what + " nicht lesbar: " + path + " (" + loaded.detail + ")";
    case TLoadedPicture::lpEmpty:
      return what + " ist leer: " + path;
  }
  return "";
}

TFlashImage* addWorkingPicture(TFlashMovie& movie, std::unique_ptr<TBitmap32> picture, const std::string& copyPath,
                               const std::string& source) {
  std::vector<uint8_t> bytes = picture ? picture->SaveToBMP() : TBitmap32().SaveToBMP();
  const bool hasPicture = picture != nullptr;
  auto jpegSource = picture ? picture->JPEGSource() : nullptr;
  picture.reset();
  const std::string working = workingBitmapPath();
  try {
    writeFile(working, bytes);
  } catch (const std::exception& e) {
    throw std::runtime_error("Arbeitsbild nicht verwendbar: " + working + " (" + e.what() + ")");
  }
  if (!hasPicture) return nullptr;
  if (!copyPath.empty()) {
    try {
      writeFile(copyPath, bytes);
    } catch (const std::exception& e) {
      logPicture(source, "Bildkopie nicht geschrieben: " + copyPath + " (" + e.what() + ")");
    }
  }
  TFlashImage* image = movie.AddImage();
  image->LoadDataFromBMP(std::move(bytes), std::move(jpegSource));
  return image;
}

void reportPictureStored(const TFlashImage& image) {
  TConversionReport::getInstance().pictureStored(image.IsShared()  ? TConversionReport::pkShared
                                                 : image.IsJPEG() ? TConversionReport::pkJPEG
                                                                  : TConversionReport::pkLossless);
}
