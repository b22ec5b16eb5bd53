// engine_pack: turns the class library compiled by asc into the engine movie.
//
//   engine_pack IN.swf OUT.swf
//
// IN is asc's uncompressed one-frame movie (class blocks and the globals'
// frame script). OUT is the compressed engine movie: FileAttributes,
// SetBackgroundColor, the two exported marker pictures "Incorrect.bmp" and
// "Correct.bmp", the frame script, the class blocks, ShowFrame, End. The
// markers are drawn here: 20 x 20 pixel discs, red with a white cross and
// green with a white tick.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "swf/bitmaps.h"
#include "swf/controls.h"
#include "swf/errors.h"
#include "swf/shapes.h"
#include "swf/stream.h"
#include "swf/swfstream.h"

namespace {

constexpr int kMarkerSize = 20;  // pixels
constexpr uint16_t kTagEnd = 0, kTagShowFrame = 1, kTagBackground = 9, kTagDefineSprite = 39,
                   kTagDoAction = 12, kTagFileAttributes = 69;

struct TRawTag {
  uint16_t Code = 0;
  std::vector<uint8_t> Bytes;  // header and body as in the file
};

struct TInputMovie {
  uint8_t Version = 0;
  std::vector<TRawTag> Tags;
  uint16_t MaxId = 0;
};

[[noreturn]] void Fail(const std::string& text) { throw std::runtime_error(text); }

uint16_t Word(const std::vector<uint8_t>& d, size_t at) {
  if (at + 2 > d.size()) Fail("movie ends inside a record");
  return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}

uint32_t DWord(const std::vector<uint8_t>& d, size_t at) {
  return Word(d, at) | (static_cast<uint32_t>(Word(d, at + 2)) << 16);
}

//  header: "FWS" version:8 length:32 RECT(Nbits:5, 4 x Nbits) rate:16 count:16
TInputMovie ReadMovie(const std::string& path) {
  TMemoryStream file;
  file.LoadFromFile(path);
  const std::vector<uint8_t>& d = file.Data();
  if (d.size() < 12 || d[0] != 'F' || d[1] != 'W' || d[2] != 'S') Fail(path + ": not an uncompressed SWF movie");
  TInputMovie movie;
  movie.Version = d[3];
  const unsigned nbits = d[8] >> 3;
  size_t at = 8 + (5 + 4 * nbits + 7) / 8 + 4;
  while (at < d.size()) {
    const size_t start = at;
    const uint16_t head = Word(d, at);
    at += 2;
    uint32_t length = head & 0x3F;
    if (length == 0x3F) {
      length = DWord(d, at);
      at += 4;
    }
    if (length > d.size() - at) Fail(path + ": a tag runs past the end");
    TRawTag tag;
    tag.Code = head >> 6;
    if (tag.Code == kTagDefineSprite) movie.MaxId = std::max(movie.MaxId, Word(d, at));
    at += length;
    tag.Bytes.assign(d.begin() + static_cast<std::ptrdiff_t>(start), d.begin() + static_cast<std::ptrdiff_t>(at));
    if (tag.Code == kTagEnd) break;
    movie.Tags.push_back(std::move(tag));
  }
  return movie;
}

// Distance of point p from the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Premultiplied ARGB pixels, row by row: a disc of the colour with a white
// sign on it (a cross, or a tick), edges softened over one pixel.
std::vector<uint8_t> MarkerPixels(uint8_t r, uint8_t g, uint8_t b, bool tick) {
  std::vector<uint8_t> px;
  const double c = kMarkerSize / 2.0, radius = c - 0.5;
  for (int y = 0; y < kMarkerSize; ++y) {
    for (int x = 0; x < kMarkerSize; ++x) {
      const double fx = x + 0.5, fy = y + 0.5;
      const double cover = std::clamp(radius - std::hypot(fx - c, fy - c) + 0.5, 0.0, 1.0);
      double sign;
      if (tick)
        sign = std::min(SegmentDistance(fx, fy, 5, 10.5, 8.5, 14), SegmentDistance(fx, fy, 8.5, 14, 15, 6));
      else
        sign = std::min(SegmentDistance(fx, fy, 6, 6, 14, 14), SegmentDistance(fx, fy, 14, 6, 6, 14));
      const double white = std::clamp(2.0 - sign, 0.0, 1.0);
      auto mix = [&](uint8_t v) { return static_cast<uint8_t>(std::lround((v * (1 - white) + 255 * white) * cover)); };
      px.push_back(static_cast<uint8_t>(std::lround(255 * cover)));
      px.push_back(mix(r));
      px.push_back(mix(g));
      px.push_back(mix(b));
    }
  }
  return px;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in) {
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), Z_BEST_COMPRESSION) != Z_OK)
    Fail("cannot compress the marker picture");
  out.resize(size);
  return out;
}

// Bitmap, a shape filled with it (centred on the origin), a sprite showing
// the shape, and the export of the sprite under `name`.
void AddMarker(std::vector<std::unique_ptr<TSWFObject>>& tags, uint16_t& nextId, const std::string& name,
               uint8_t r, uint8_t g, uint8_t b, bool tick) {
  const uint16_t bitmapId = nextId++, shapeId = nextId++, spriteId = nextId++;
  const int32_t half = kMarkerSize * 20 / 2;  // twips

  auto bitmap = std::make_unique<TSWFDefineBitsLossless2>();
  bitmap->CharacterId = bitmapId;
  bitmap->BitmapFormat = 5;
  bitmap->BitmapWidth = kMarkerSize;
  bitmap->BitmapHeight = kMarkerSize;
  bitmap->SetData(Deflate(MarkerPixels(r, g, b, tick)));
  tags.push_back(std::move(bitmap));

  auto shape = std::make_unique<TSWFDefineShape>();
  shape->ShapeId = shapeId;
  shape->ShapeBounds.Xmin = -half;
  shape->ShapeBounds.Ymin = -half;
  shape->ShapeBounds.Xmax = half;
  shape->ShapeBounds.Ymax = half;
  auto fill = std::make_unique<TSWFImageFill>();
  fill->BitmapId = bitmapId;
  fill->Matrix.SetScale(20, 20);  // one bitmap pixel is 20 twips
  fill->Matrix.SetTranslate(-half, -half);
  shape->FillStyles.push_back(std::move(fill));
  auto style = std::make_unique<TSWFStyleChangeRecord>();
  style->StateMoveTo = true;
  style->X = -half;
  style->Y = -half;
  style->SetFillStyle1(1);
  shape->Edges.push_back(std::move(style));
  shape->Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(2 * half, 0));
  shape->Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, 2 * half));
  shape->Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(-2 * half, 0));
  shape->Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, -2 * half));
  shape->Edges.push_back(std::make_unique<TSWFEndShapeRecord>());
  tags.push_back(std::move(shape));

  auto sprite = std::make_unique<TSWFDefineSprite>();
  sprite->SpriteId = spriteId;
  sprite->FrameCount = 1;
  auto place = std::make_unique<TSWFPlaceObject2>();
  place->SetCharacterId(shapeId);
  place->Depth = 1;
  sprite->Add(std::move(place));
  sprite->Add(std::make_unique<TSWFShowFrame>());
  sprite->Add(std::make_unique<TSWFEnd>());
  tags.push_back(std::move(sprite));

  auto exports = std::make_unique<TSWFExportAssets>();
  exports->SetAsset(name, spriteId);
  tags.push_back(std::move(exports));
}

// 550 x 400 pixels at 12 frames per second, one frame.
class TEngineMovie : public TBasedSWFStream {
 public:
  TEngineMovie() : TBasedSWFStream(0, 0, 550, 400, 12, true) {}

  std::vector<std::unique_ptr<TSWFObject>> Head;  // written before the raw tags
  std::vector<TRawTag> Raw;

  void MakeStream() override {
    BodyStream.Clear();
    TBitsEngine be(BodyStream);
    //  FileAttributes: flags:32, all clear
    be.WriteWord(static_cast<uint16_t>((kTagFileAttributes << 6) | 4));
    be.WriteDWord(0);
    for (auto& t : Head) t->WriteToStream(be);
    for (const TRawTag& t : Raw) be.WriteBytes(t.Bytes.data(), t.Bytes.size());
    TSWFShowFrame().WriteToStream(be);
    TSWFEnd().WriteToStream(be);
    FramesCount = 1;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: engine_pack IN.swf OUT.swf\n");
    return 2;
  }
  try {
    TInputMovie in = ReadMovie(argv[1]);
    TEngineMovie out;
    auto bg = std::make_unique<TSWFSetBackgroundColor>();
    bg->Color.SetValue(0xFFFFFF);
    out.Head.push_back(std::move(bg));
    uint16_t nextId = static_cast<uint16_t>(in.MaxId + 1);
    AddMarker(out.Head, nextId, "Incorrect.bmp", 220, 30, 30, false);
    AddMarker(out.Head, nextId, "Correct.bmp", 30, 160, 50, true);
    // The frame script (the globals) goes before the class blocks.
    for (const TRawTag& t : in.Tags)
      if (t.Code == kTagDoAction) out.Raw.push_back(t);
    for (const TRawTag& t : in.Tags) {
      if (t.Code == kTagDoAction || t.Code == kTagShowFrame || t.Code == kTagBackground ||
          t.Code == kTagFileAttributes)
        continue;
      out.Raw.push_back(t);
    }
    out.SetVersion(in.Version);
    out.SetCompressed(true);
    out.MakeStream();
    out.SaveToFile(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "engine_pack: %s\n", e.what());
    return 1;
  }
  return 0;
}
