#include "swf/swfstream.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "swf/bitmaps.h"
#include "swf/buttons.h"
#include "swf/controls.h"
#include "swf/deflate.h"
#include "swf/errors.h"
#include "swf/factory.h"
#include "swf/fonts.h"
#include "swf/shapes.h"
#include "swf/sound.h"

namespace {

int Percent(double part, double whole) {
  if (whole <= 0) return 100;
  return static_cast<int>(std::lround(std::clamp(part * 100.0 / whole, 0.0, 100.0)));
}

// Inflates the source from its current position into out, taking exactly
// `wanted` bytes; fewer bytes or broken data is an error.
void Inflate(TStream& source, std::vector<uint8_t>& out, uint32_t wanted) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) ThrowFormatError("Cannot start zlib decompression");
  std::vector<uint8_t> in(65536);
  out.clear();
  int rc = Z_OK;
  try {
    while (out.size() < wanted) {
      if (zs.avail_in == 0) {
        size_t n = source.Read(in.data(), in.size());
        if (n == 0) break;
        zs.next_in = in.data();
        zs.avail_in = static_cast<uInt>(n);
      }
      // Grow the output as data arrives, never beyond the declared size.
      size_t have = out.size();
      size_t chunk = std::min<size_t>(wanted - have, 1 << 20);
      out.resize(have + chunk);
      zs.next_out = out.data() + have;
      zs.avail_out = static_cast<uInt>(chunk);
      rc = inflate(&zs, Z_NO_FLUSH);
      out.resize(have + chunk - zs.avail_out);
      if (rc == Z_STREAM_END) break;
      if (rc == Z_BUF_ERROR) continue;  // needs more input
      if (rc != Z_OK) {
        std::string msg = zs.msg ? zs.msg : "corrupt data";
        ThrowFormatError("Compressed SWF data is invalid: " + msg);
      }
    }
  } catch (...) {
    inflateEnd(&zs);
    throw;
  }
  inflateEnd(&zs);
  if (out.size() < wanted) {
    ThrowStreamError("Compressed SWF data is truncated: " + std::to_string(out.size() + 8) + " of " +
                     std::to_string(uint64_t{wanted} + 8) + " bytes");
  }
}

uint8_t RectBits(const TRect& r) {
  return RectRecordBits(NormalizeRect(r, false));
}

// Applies fn to every tag object of an entry, sprite contents included.
template <class Fn>
void ForEachTag(TSWFObject& tag, Fn&& fn) {
  fn(tag);
  if (auto* sprite = dynamic_cast<TSWFDefineSprite*>(&tag)) {
    for (auto& t : sprite->ControlTags) fn(*t);
  }
}

}  // namespace

// ---- TBasedSWFStream -----------------------------------------------------------------------

TBasedSWFStream::TBasedSWFStream() = default;

TBasedSWFStream::TBasedSWFStream(int32_t left, int32_t top, int32_t right, int32_t bottom, float fps,
                                 bool systemCoord) {
  SetSystemCoord(systemCoord);
  MovieRect = {left * CoordMultiplier, top * CoordMultiplier, right * CoordMultiplier, bottom * CoordMultiplier};
  SetFPS(fps);
}

void TBasedSWFStream::SetSystemCoord(bool flag) {
  SystemCoord = flag;
  CoordMultiplier = flag ? 20 : 1;
}

void TBasedSWFStream::SetCompressed(bool flag) {
  Compressed = flag;
  if (flag && Version < 6) Version = 6;
}

void TBasedSWFStream::SetVersion(uint8_t v) { Version = Compressed ? std::max<uint8_t>(v, 6) : v; }

int32_t TBasedSWFStream::GetWidth() const { return (MovieRect.Right - MovieRect.Left) / CoordMultiplier; }

int32_t TBasedSWFStream::GetHeight() const { return (MovieRect.Bottom - MovieRect.Top) / CoordMultiplier; }

TRect TBasedSWFStream::GetMovieRect() const {
  return {MovieRect.Left / CoordMultiplier, MovieRect.Top / CoordMultiplier, MovieRect.Right / CoordMultiplier,
          MovieRect.Bottom / CoordMultiplier};
}

uint32_t TBasedSWFStream::GetHeaderSize() const { return 12 + (5 + 4 * RectBits(MovieRect) + 7) / 8; }

void TBasedSWFStream::WriteHeader(TStream& stream, int part) {
  if (part == 0 || part == 1) {
    uint8_t b[8] = {static_cast<uint8_t>(Signature.size() > 0 ? Signature[0] : 'F'),
                    static_cast<uint8_t>(Signature.size() > 1 ? Signature[1] : 'W'),
                    static_cast<uint8_t>(Signature.size() > 2 ? Signature[2] : 'S'),
                    Version,
                    static_cast<uint8_t>(FileSize),
                    static_cast<uint8_t>(FileSize >> 8),
                    static_cast<uint8_t>(FileSize >> 16),
                    static_cast<uint8_t>(FileSize >> 24)};
    stream.Write(b, 8);
  }
  if (part == 0 || part == 2) {
    TBitsEngine be(stream);
    be.WriteRect(MovieRect);
    be.WriteWord(FPS);
    be.WriteWord(FramesCount);
  }
}

void TBasedSWFStream::Progress(int percent, int stage) {
  if (OnProgress) OnProgress(*this, percent, stage);
}

void TBasedSWFStream::SaveToStream(TStream& stream) {
  uint64_t total = static_cast<uint64_t>(BodyStream.Size()) + GetHeaderSize();
  if (total > UINT32_MAX) ThrowFormatError("Movie too large for an SWF file");
  FileSize = static_cast<uint32_t>(total);
  BodyStream.Seek(0);
  if (!Compressed) {
    Signature = "FWS";
    WriteHeader(stream, 0);
    stream.Write(BodyStream.Data().data(), BodyStream.Data().size());
    return;
  }
  Signature = "CWS";
  if (Version < 6) Version = 6;
  WriteHeader(stream, 1);

  TMemoryStream head;
  WriteHeader(head, 2);
  const std::vector<uint8_t>& body = BodyStream.Data();
  double progressBase = static_cast<double>(body.size()) - 22;
  TDeflater deflater([&stream](const uint8_t* data, size_t n) { stream.Write(data, n); });
  deflater.Add(head.Data().data(), head.Data().size());
  const size_t chunk = 65536;
  for (size_t pos = 0; pos < body.size(); pos += chunk) {
    size_t n = std::min(chunk, body.size() - pos);
    deflater.Add(body.data() + pos, n);
    Progress(Percent(static_cast<double>(pos + n), progressBase), 2);
  }
  deflater.Finish();
}

void TBasedSWFStream::SaveToFile(const std::string& name) {
  std::remove(name.c_str());
  TFileStream f(name, TFileStream::Mode::Create);
  SaveToStream(f);
  f.Close();
}

// ---- TSWFStreamReader: loading ------------------------------------------------------------------

TSWFStreamReader::TSWFStreamReader(TStream& stream) { LoadFromStream(stream); }

bool TSWFStreamReader::CheckHeader(TStream& stream) {
  IsValid = false;
  if (stream.Size() < 4) return false;
  stream.Seek(0);
  char sig[3];
  stream.ReadBuffer(sig, 3);
  stream.Seek(0);
  if (std::memcmp(sig, "FWS", 3) != 0 && std::memcmp(sig, "CWS", 3) != 0) return false;
  IsValid = true;
  Compressed = sig[0] == 'C';
  return true;
}

void TSWFStreamReader::ReadHeader(TStream& stream, int part) {
  if (part == 0 || part == 1) {
    uint8_t b[8];
    if (stream.Read(b, 8) != 8) ThrowStreamError("SWF header is truncated");
    Signature.assign(reinterpret_cast<char*>(b), 3);
    Version = b[3];
    FileSize = static_cast<uint32_t>(b[4]) | (static_cast<uint32_t>(b[5]) << 8) |
               (static_cast<uint32_t>(b[6]) << 16) | (static_cast<uint32_t>(b[7]) << 24);
  }
  if (part == 0 || part == 2) {
    TBitsEngine be(stream);
    try {
      TRect r = be.ReadRect();
      MovieRect = r;
      FPS = be.ReadWord();
      FramesCount = be.ReadWord();
    } catch (const EStreamError&) {
      ThrowStreamError("SWF header is truncated");
    }
  }
}

void TSWFStreamReader::LoadFromStream(TStream& stream) {
  TagList.clear();
  BodyStream.Clear();
  if (!CheckHeader(stream)) return;
  stream.Seek(0);
  if (Compressed) {
    ReadHeader(stream, 1);
    if (FileSize <= 8) ThrowFormatError("Compressed SWF declares an impossible file size");
    std::vector<uint8_t> data;
    Inflate(stream, data, FileSize - 8);
    TMemoryStream ms(std::move(data));
    ReadHeader(ms, 2);
    BodyStream.CopyFrom(ms, ms.Remaining());
  } else {
    ReadHeader(stream, 0);
    BodyStream.CopyFrom(stream, stream.Remaining());
  }
  BodyStream.Seek(0);
}

// ---- TSWFStreamReader: tags ---------------------------------------------------------------------

void TSWFStreamReader::ParseTags(bool parseObjects, bool parseActions) {
  parseActions_ = parseActions;
  TagList.clear();
  BodyStream.Seek(0);
  const int64_t size = BodyStream.Size();
  const std::vector<uint8_t>& data = BodyStream.Data();
  uint16_t frame = 1;
  int64_t pos = 0;
  while (pos < size) {
    Progress(Percent(static_cast<double>(pos), static_cast<double>(size)), 0);
    auto info = std::make_unique<TSWFTagInfo>();
    info->Position = pos;
    info->FrameNum = frame;
    // A header cut off by the end of the body becomes an entry of what is left.
    if (size - pos < 2) {
      info->TagID = data[pos];
      info->BodySize = 0;
      TagList.push_back(std::move(info));
      break;
    }
    uint16_t head = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
    info->TagID = head >> 6;
    uint32_t length = head & 0x3F;
    int64_t bodyStart = pos + 2;
    if (length == 63) {
      info->IsLongHeader = true;
      if (size - pos < 6) {
        info->BodySize = 0;
        TagList.push_back(std::move(info));
        break;
      }
      length = static_cast<uint32_t>(data[pos + 2]) | (static_cast<uint32_t>(data[pos + 3]) << 8) |
               (static_cast<uint32_t>(data[pos + 4]) << 16) | (static_cast<uint32_t>(data[pos + 5]) << 24);
      bodyStart = pos + 6;
    }
    // Never trust the declared length beyond the end of the body.
    info->BodySize = static_cast<uint32_t>(std::min<int64_t>(length, size - bodyStart));
    if (info->TagID == 1) ++frame;

    bool create = parseObjects;
    if (create && OnTagRead) OnTagRead(*info, create);
    std::unique_ptr<TSWFObject> tag = create ? GenerateSWFObject(info->TagID) : nullptr;
    if (tag && info->BodySize > 0) {
      ConfigureSWFObject(*tag, Version, parseActions);
      tag->BodySize = info->BodySize;
      try {
        if (info->BodySize != length) {
          ThrowStreamError("Tag body runs past the end of the movie");
        }
        TMemoryStream body(data.data() + bodyStart, info->BodySize);
        TBitsEngine be(body);
        tag->ReadFromStream(be);
      } catch (const std::exception& e) {
        tag = std::make_unique<TSWFErrorTag>(info->TagID, info->BodySize, e.what());
        info->TagID = 240;
      }
    }
    if (auto* sprite = dynamic_cast<TSWFDefineSprite*>(tag.get())) {
      for (auto& t : sprite->ControlTags) info->SubTags.push_back({t->TagID, t->BodySize, t.get()});
    }
    info->SWFObject = std::move(tag);
    pos = bodyStart + info->BodySize;
    TagList.push_back(std::move(info));
  }
  BodyStream.Seek(0);
}

void TSWFStreamReader::MakeStream() {
  TMemoryStream out;
  TBitsEngine be(out);
  const std::vector<uint8_t>& old = BodyStream.Data();
  const int64_t oldSize = static_cast<int64_t>(old.size());
  size_t index = 0;
  for (auto& info : TagList) {
    int64_t newPos = out.Position();
    TSWFObject* tag = info->SWFObject.get();
    if (tag && !dynamic_cast<TSWFErrorTag*>(tag)) {
      // Tags written now follow the movie's current version (a compressed
      // save raises it to 6, which changes the clip event layout).
      ForEachTag(*tag, [&](TSWFObject& t) { ConfigureSWFObject(t, Version, parseActions_); });
      tag->WriteToStream(be);
      info->BodySize = tag->BodySize;
      info->IsLongHeader = TSWFObject::IsLongHeader(tag->TagID, tag->BodySize);
    } else {
      int64_t from = std::clamp<int64_t>(info->Position, 0, oldSize);
      int64_t n = std::min<int64_t>(info->GetFullSize(), oldSize - from);
      out.Write(old.data() + from, static_cast<size_t>(n));
    }
    info->Position = newPos;
    ++index;
    Progress(Percent(static_cast<double>(index), static_cast<double>(TagList.size())), 1);
  }
  BodyStream.Data().swap(out.Data());
  BodyStream.Seek(0);
}

// ---- TSWFStreamReader: id renumbering ------------------------------------------------------------

uint16_t TSWFStreamReader::RenumberIDs(uint16_t startID) {
  std::vector<uint16_t> ids;
  auto define = [&](uint16_t& id) {
    ids.push_back(id);
    id = static_cast<uint16_t>(startID + ids.size() - 1);
  };
  auto ref = [&](uint16_t& id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it != ids.end()) id = static_cast<uint16_t>(startID + (it - ids.begin()));
  };

  // 1. Definitions, in file order.
  for (auto& info : TagList) {
    TSWFObject* tag = info->SWFObject.get();
    if (!tag) continue;
    bool include = true;
    if (OnRenumber) OnRenumber(*tag, include);
    if (!include) continue;
    if (uint16_t* id = DefinedIDField(*tag)) {
      define(*id);
    } else if (auto* import = dynamic_cast<TSWFImportAssets*>(tag)) {
      for (auto& a : import->Assets) define(a.ID);
    }
  }

  // 2. References.
  auto refs = [&](TSWFObject& tag) {
    if (auto* shape = dynamic_cast<TSWFDefineShape*>(&tag)) {
      shape->ForEachBitmapId(ref);
    } else if (auto* morph = dynamic_cast<TSWFDefineMorphShape*>(&tag)) {
      morph->ForEachBitmapId(ref);
    } else if (auto* po = dynamic_cast<TSWFPlaceObject*>(&tag)) {
      ref(po->CharacterId);
    } else if (auto* po2 = dynamic_cast<TSWFPlaceObject2*>(&tag)) {
      if (po2->HasCharacter) ref(po2->CharacterId);
    } else if (auto* ro = dynamic_cast<TSWFRemoveObject*>(&tag)) {
      ref(ro->CharacterId);
    } else if (auto* init = dynamic_cast<TSWFDoInitAction*>(&tag)) {
      ref(init->SpriteId);
    } else if (dynamic_cast<TSWFImportAssets*>(&tag)) {
      // defined above
    } else if (auto* exp = dynamic_cast<TSWFExportAssets*>(&tag)) {
      for (auto& a : exp->Assets) ref(a.ID);
    } else if (auto* button = dynamic_cast<TSWFBasedButton*>(&tag)) {
      for (auto& r : button->ButtonRecords) ref(r->CharacterId);
    } else if (auto* text = dynamic_cast<TSWFDefineText*>(&tag)) {
      for (auto& r : text->TextRecords) {
        if (r->HasFont) ref(r->FontId);
      }
    } else if (auto* info = dynamic_cast<TSWFDefineFontInfo*>(&tag)) {
      ref(info->FontId);
    } else if (auto* edit = dynamic_cast<TSWFDefineEditText*>(&tag)) {
      ref(edit->FontId);
    } else if (auto* start = dynamic_cast<TSWFStartSound*>(&tag)) {
      ref(start->SoundId);
    } else if (auto* bsound = dynamic_cast<TSWFDefineButtonSound*>(&tag)) {
      ref(bsound->ButtonId);
      for (int t = 0; t < 4; ++t) {
        if (TSWFStartSound* snd = bsound->FindSound(static_cast<TSWFDefineButtonSound::Transition>(t))) {
          ref(snd->SoundId);
        }
      }
    } else if (auto* bcx = dynamic_cast<TSWFDefineButtonCxform*>(&tag)) {
      ref(bcx->ButtonId);
    } else if (auto* frame = dynamic_cast<TSWFVideoFrame*>(&tag)) {
      ref(frame->StreamId);
    }
  };
  for (auto& info : TagList) {
    TSWFObject* tag = info->SWFObject.get();
    if (!tag) continue;
    refs(*tag);
    if (auto* sprite = dynamic_cast<TSWFDefineSprite*>(tag)) {
      for (auto& t : sprite->ControlTags) {
        if (dynamic_cast<TSWFBasedPlaceObject*>(t.get()) || dynamic_cast<TSWFRemoveObject*>(t.get()) ||
            dynamic_cast<TSWFStartSound*>(t.get())) {
          refs(*t);
        }
      }
    }
  }
  return static_cast<uint16_t>(startID + ids.size());
}
