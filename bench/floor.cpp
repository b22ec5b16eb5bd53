// The benchmark's helper.
//
//   vaz_bench picture W H SEED FILE.png|FILE.jpg
//     writes a photo-like picture (smooth colour fields with noise).
//   vaz_bench floor DECK.vaz MOVIE.swf [--classic]
//     prints the processor seconds of the work no converter of DECK can skip: reading
//     the file with libxml2; decoding each distinct picture (the files its
//     image elements name and the snapshot pictures beside it) once;
//     deflating each picture the movie stores losslessly once (with
//     --classic: every picture, JPEG sources included); and deflating the
//     body of MOVIE (as the converter wrote it) once. Then the count of
//     distinct pictures and of lossless ones.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "builder/imageloader.h"
#include "builder/jpeg.h"
#include "swf/stream.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Deflate(const uint8_t* data, size_t size) {
  uLongf length = compressBound(static_cast<uLong>(size));
  std::vector<uint8_t> out(length);
  if (compress2(out.data(), &length, data, static_cast<uLong>(size), Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::runtime_error("deflate failed");
  }
  out.resize(length);
  return out;
}

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void WritePNG(const std::string& path, uint32_t w, uint32_t h, const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> raw;
  raw.reserve((w * 3 + 1) * h);
  for (uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + y * w * 3, rgb.begin() + (y + 1) * w * 3);
  }
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&](const char* kind, const std::vector<uint8_t>& data) {
    PutBE32(file, static_cast<uint32_t>(data.size()));
    const size_t start = file.size();
    file.insert(file.end(), kind, kind + 4);
    file.insert(file.end(), data.begin(), data.end());
    PutBE32(file, static_cast<uint32_t>(crc32(0, file.data() + start, static_cast<uInt>(file.size() - start))));
  };
  std::vector<uint8_t> ihdr;
  PutBE32(ihdr, w);
  PutBE32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", Deflate(raw.data(), raw.size()));
  chunk("IEND", {});
  TFileStream out(path, TFileStream::Mode::Create);
  out.Write(file.data(), file.size());
}

int MakePicture(uint32_t w, uint32_t h, uint32_t seed, const std::string& path) {
  std::mt19937 rnd(seed);
  std::uniform_real_distribution<double> freq(0.005, 0.03);
  const double fx = freq(rnd), fy = freq(rnd);
  const uint8_t base[3] = {static_cast<uint8_t>(rnd()), static_cast<uint8_t>(rnd()), static_cast<uint8_t>(rnd())};
  TJPEGPicture picture;
  picture.Width = w;
  picture.Height = h;
  picture.RGB.resize(static_cast<size_t>(w) * h * 3);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t noise = static_cast<uint8_t>(rnd() & 15);
      const int t = static_cast<int>((x * fx + y * fy) * 40);
      uint8_t* p = &picture.RGB[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(base[0] + t + noise);
      p[1] = static_cast<uint8_t>(base[1] + x / 4 + noise);
      p[2] = static_cast<uint8_t>(base[2] + y / 3 + noise);
    }
  }
  if (fs::path(path).extension() == ".png") {
    WritePNG(path, w, h, picture.RGB);
  } else {
    const std::vector<uint8_t> jpeg = EncodeBaselineJPEG(picture);
    TFileStream out(path, TFileStream::Mode::Create);
    out.Write(jpeg.data(), jpeg.size());
  }
  return 0;
}

// Picture files named by the deck's image elements.
void CollectPictures(xmlNode* node, const fs::path& dir, std::set<std::string>& files) {
  for (xmlNode* n = node; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST "Property") == 0) {
      xmlChar* name = xmlGetProp(n, BAD_CAST "name");
      if (name && xmlStrcmp(name, BAD_CAST "imgSource") == 0) {
        xmlChar* text = xmlNodeGetContent(n);
        if (text) files.insert((dir / reinterpret_cast<const char*>(text)).string());
        xmlFree(text);
      }
      xmlFree(name);
    }
    CollectPictures(n->children, dir, files);
  }
}

// Processor time of this process: on a busy machine the wall clock also
// counts the waits for a processor.
struct CpuClock {
  using time_point = std::chrono::duration<double>;
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return time_point(static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9);
  }
};

int Floor(const std::string& deck, const std::string& movie, bool classic) {
  using Clock = CpuClock;
  const auto start = Clock::now();
  xmlDoc* doc = xmlReadFile(deck.c_str(), nullptr, XML_PARSE_NONET);
  if (!doc) {
    std::cerr << "cannot read " << deck << "\n";
    return 1;
  }
  std::set<std::string> files;
  const fs::path dir = fs::path(deck).parent_path();
  CollectPictures(xmlDocGetRootElement(doc), dir, files);
  xmlFreeDoc(doc);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir / "vaz_img_vaz", error)) files.insert(entry.path().string());

  // Distinct pictures by content: a snapshot is a copy of an image file.
  std::set<std::string> seen;
  size_t lossless = 0;
  for (const std::string& file : files) {
    std::vector<uint8_t> bytes = ReadWholeFile(file);
    if (!seen.insert(std::string(bytes.begin(), bytes.end())).second) continue;
    const bool jpeg = bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
    std::unique_ptr<TBitmap32> bitmap = TImageLoader::getInstance().LoadImage(file);
    if (!bitmap || (jpeg && !classic)) continue;
    const auto& px = bitmap->Pixels();
    Deflate(reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4);
    ++lossless;
  }

  // The movie body, decompressed here (not timed) and deflated once.
  const auto paused = Clock::now();
  std::vector<uint8_t> swf = ReadWholeFile(movie);
  std::vector<uint8_t> body;
  if (swf.size() > 8 && swf[0] == 'C') {
    uint32_t size = static_cast<uint32_t>(swf[4] | swf[5] << 8 | swf[6] << 16 | swf[7] << 24);
    body.resize(size > 8 ? size - 8 : 0);
    uLongf length = body.size();
    uncompress(body.data(), &length, swf.data() + 8, static_cast<uLong>(swf.size() - 8));
    body.resize(length);
  } else if (swf.size() > 8) {
    body.assign(swf.begin() + 8, swf.end());
  }
  const auto resumed = Clock::now();
  Deflate(body.data(), body.size());
  const auto end = Clock::now();
  const double seconds = ((paused - start) + (end - resumed)).count();
  std::printf("%.4f %zu %zu\n", seconds, seen.size(), lossless);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 5 && args[0] == "picture") {
      return MakePicture(static_cast<uint32_t>(std::stoul(args[1])), static_cast<uint32_t>(std::stoul(args[2])),
                         static_cast<uint32_t>(std::stoul(args[3])), args[4]);
    }
    if ((args.size() == 3 || args.size() == 4) && args[0] == "floor") {
      return Floor(args[1], args[2], args.size() == 4 && args[3] == "--classic");
    }
    std::cerr << "usage: vaz_bench picture W H SEED FILE | floor DECK.vaz MOVIE.swf [--classic]\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "vaz_bench: " << e.what() << "\n";
    return 1;
  }
}
