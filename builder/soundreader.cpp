#include "builder/soundreader.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "builder/bytes.h"
#include "swf/errors.h"
#include "swf/stream.h"

namespace {

// Seven bits per byte, the top bit of each byte clear.
bool Synchsafe(const uint8_t* p, uint32_t& v) {
  if ((p[0] | p[1] | p[2] | p[3]) & 0x80) return false;
  v = (uint32_t{p[0]} << 21) | (uint32_t{p[1]} << 14) | (uint32_t{p[2]} << 7) | p[3];
  return true;
}

// A fixed-width text field: up to the first zero, trailing blanks cut.
std::string Field(const uint8_t* p, size_t n) {
  size_t len = 0;
  while (len < n && p[len] != 0) ++len;
  while (len > 0 && p[len - 1] == ' ') --len;
  return std::string(reinterpret_cast<const char*>(p), len);
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

constexpr std::array<const char*, 80> kGenres = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal",
    "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel",
    "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock",
    "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock"};

// kbit/s by [MPEG-1 or not][layer - 1][index]; index 0 (free format) and 15 are not walkable.
constexpr uint16_t kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};

constexpr uint32_t kSampleRates[3] = {44100, 48000, 32000};  // MPEG-1; halved for 2, quartered for 2.5

bool SameStream(const TMPEGFrameHeader& a, const TMPEGFrameHeader& b) {
  return a.Version == b.Version && a.Layer == b.Layer && a.SampleRate == b.SampleRate &&
         a.Channels() == b.Channels();
}

}  // namespace

// ---- ID3 ----------------------------------------------------------------------------------------

void TID3v1::Read(const uint8_t* data, size_t size) {
  *this = TID3v1();
  if (size < 128) return;
  const uint8_t* t = data + size - 128;
  if (t[0] != 'T' || t[1] != 'A' || t[2] != 'G') return;
  Present = true;
  Title = Field(t + 3, 30);
  Artist = Field(t + 33, 30);
  Album = Field(t + 63, 30);
  Year = Field(t + 93, 4);
  // Version 1.1: a zero byte before the last comment byte makes that byte the track.
  if (t[125] == 0 && t[126] != 0) {
    Comment = Field(t + 97, 28);
    Track = t[126];
  } else {
    Comment = Field(t + 97, 30);
  }
  Genre = t[127];
}

std::string TID3v1::GenreName() const { return Genre < kGenres.size() ? kGenres[Genre] : ""; }

void TID3v2::Read(const uint8_t* data, size_t size) {
  *this = TID3v2();
  if (size < 10 || data[0] != 'I' || data[1] != 'D' || data[2] != '3') return;
  uint32_t body = 0;
  if (data[3] == 0xFF || data[4] == 0xFF || !Synchsafe(data + 6, body)) {
    ThrowFormatError("The ID3v2 tag has a broken header");
  }
  Present = true;
  MajorVersion = data[3];
  Revision = data[4];
  Flags = data[5];
  const bool footer = MajorVersion >= 4 && (Flags & 0x10);
  const uint64_t total = 10 + uint64_t{body} + (footer ? 10 : 0);
  if (total > size) ThrowFormatError("The ID3v2 tag runs past the end of the file");
  TotalSize = static_cast<uint32_t>(total);

  // Frames; an extended header or unsynchronised tag is kept whole but not listed.
  if ((Flags & 0x40) || (Flags & 0x80) || MajorVersion < 2 || MajorVersion > 4) return;
  const size_t end = 10 + body;
  const size_t idLen = MajorVersion == 2 ? 3 : 4;
  const size_t headLen = MajorVersion == 2 ? 6 : 10;
  size_t pos = 10;
  while (pos + headLen <= end) {
    const uint8_t* f = data + pos;
    if (f[0] == 0) break;  // padding
    uint32_t len = 0;
    if (MajorVersion == 2) {
      len = (uint32_t{f[3]} << 16) | (uint32_t{f[4]} << 8) | f[5];
    } else if (MajorVersion == 4) {
      if (!Synchsafe(f + 4, len)) break;
    } else {
      len = BigEndian32(f + 4);
    }
    if (len > end - pos - headLen) break;
    Frames.emplace_back(std::string(reinterpret_cast<const char*>(f), idLen),
                        std::vector<uint8_t>(f + headLen, f + headLen + len));
    pos += headLen + len;
  }
}

std::string TID3v2::Text(const std::string& id, const std::string& id22) const {
  for (const auto& [fid, body] : Frames) {
    if ((fid == id || (!id22.empty() && fid == id22)) && !body.empty()) {
      if (body[0] != 0 && body[0] != 3) return "";  // UTF-16 texts are not converted
      return Field(body.data() + 1, body.size() - 1);
    }
  }
  return "";
}

// ---- MPEG audio ---------------------------------------------------------------------------------

bool TMPEGFrameHeader::Decode(uint32_t word, TMPEGFrameHeader& h) {
  if ((word >> 21) != 0x7FF) return false;
  const uint32_t version = (word >> 19) & 3;
  const uint32_t layer = (word >> 17) & 3;
  const uint32_t bitrate = (word >> 12) & 15;
  const uint32_t rate = (word >> 10) & 3;
  if (version == 1 || layer == 0 || bitrate == 0 || bitrate == 15 || rate == 3) return false;
  if ((word & 3) == 2) return false;  // reserved emphasis

  h.Version = version == 3 ? MPEG1 : version == 2 ? MPEG2 : MPEG25;
  h.Layer = static_cast<uint8_t>(4 - layer);
  h.Protected = ((word >> 16) & 1) == 0;
  const bool mpeg1 = h.Version == MPEG1;
  h.Bitrate = kBitrates[mpeg1 ? 0 : 1][h.Layer - 1][bitrate];
  h.SampleRate = kSampleRates[rate] >> (mpeg1 ? 0 : h.Version == MPEG2 ? 1 : 2);
  h.Padding = (word >> 9) & 1;
  h.ChannelMode = static_cast<uint8_t>((word >> 6) & 3);
  if (h.Layer == 1) {
    h.SamplesPerFrame = 384;
    h.FrameLength = (12 * h.Bitrate * 1000 / h.SampleRate + (h.Padding ? 1 : 0)) * 4;
  } else {
    h.SamplesPerFrame = (h.Layer == 3 && !mpeg1) ? 576 : 1152;
    h.FrameLength = h.SamplesPerFrame / 8 * h.Bitrate * 1000 / h.SampleRate + (h.Padding ? 1 : 0);
  }
  return h.FrameLength >= 4;
}

void TMPEGaudio::Read(const uint8_t* data, size_t size) {
  ID3v2.Read(data, size);
  ID3v1.Read(data, size);
  Frames.clear();
  SampleCount = 0;
  size_t begin = ID3v2.TotalSize;
  size_t end = size - (ID3v1.Present && size - begin >= 128 ? 128 : 0);

  // The first frame: a header whose next frame starts with a matching header
  // (or that ends exactly at the end), so stray sync bytes in junk are passed over.
  auto headerAt = [&](size_t pos, TMPEGFrameHeader& h) {
    return pos + 4 <= end && TMPEGFrameHeader::Decode(BigEndian32(data + pos), h);
  };
  size_t pos = begin;
  bool found = false;
  for (; pos + 4 <= end; ++pos) {
    if (data[pos] != 0xFF) continue;
    TMPEGFrameHeader h, next;
    if (!headerAt(pos, h)) continue;
    const size_t after = pos + h.FrameLength;
    if (after == end || (headerAt(after, next) && SameStream(h, next))) {
      First = h;
      found = true;
      break;
    }
  }
  if (!found) ThrowFormatError("No MPEG audio frame found");
  DataOffset = pos;

  while (pos + 4 <= end) {
    TMPEGFrameHeader h;
    if (!headerAt(pos, h)) break;  // what follows the frames (other tags) is left out
    if (!SameStream(First, h)) ThrowFormatError("The MPEG audio frames change their format");
    if (h.FrameLength > end - pos) {
      ThrowFormatError("MPEG audio frame " + std::to_string(Frames.size() + 1) + " runs past the end of the file");
    }
    Frames.push_back(static_cast<uint32_t>(pos));
    SampleCount += h.SamplesPerFrame;
    pos += h.FrameLength;
  }
  DataSize = pos - DataOffset;
}

// ---- WAV ----------------------------------------------------------------------------------------

uint8_t SWFSoundFormatOfWave(uint16_t formatTag) {
  switch (formatTag) {
    case 1: return sfUncompressed;
    case 2: return sfADPCM;
    case 85: return sfMP3Format;
    default: ThrowFormatError("WAV format " + std::to_string(formatTag) + " is not supported");
  }
}

uint8_t SWFRateCode(uint32_t sampleRate) {
  switch (sampleRate / 5000) {
    case 1: return 0;
    case 2: return 1;
    case 3: case 4: return 2;
    case 8: return 3;
    default: ThrowFormatError("Sample rate " + std::to_string(sampleRate) + " Hz has no SWF rate");
  }
}

void TWaveReader::LoadFromFile(const std::string& fileName) {
  const size_t dot = fileName.find_last_of('.');
  const size_t slash = fileName.find_last_of("/\\");
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string ext = Upper(hasExt ? fileName.substr(dot + 1) : "");
  if (ext != "WAV" && ext != "MP3") ThrowFormatError("Unknown sound file type \"" + ext + "\"");
  Load(ReadWholeFile(fileName), ext);
}

void TWaveReader::Load(std::vector<uint8_t> bytes, const std::string& ext) {
  Bytes = std::move(bytes);
  FormatTag = Channels = BitsPerSample = BlockAlign = 0;
  SampleRate = SampleCount = 0;
  DataOffset = DataSize = 0;
  const std::string e = Upper(ext);
  if (e == "WAV") {
    ReadWave();
  } else if (e == "MP3") {
    ReadMP3(0, Bytes.size());
  } else {
    ThrowFormatError("Unknown sound file type \"" + ext + "\"");
  }
}

void TWaveReader::ReadMP3(size_t offset, size_t size) {
  MPEG.Read(Bytes.data() + offset, size);
  if (MPEG.First.Layer != 3) ThrowFormatError("MPEG audio layer " + std::to_string(MPEG.First.Layer) + " is not MP3");
  if (MPEG.SampleCount > 0xFFFFFFFFu) ThrowFormatError("The MP3 sound is too long");
  FormatTag = 85;
  Channels = MPEG.First.Channels();
  SampleRate = MPEG.First.SampleRate;
  BitsPerSample = 16;
  DataOffset = offset + MPEG.DataOffset;
  DataSize = MPEG.DataSize;
  SampleCount = static_cast<uint32_t>(MPEG.SampleCount);
  // Frame offsets are kept relative to Bytes.
  for (uint32_t& f : MPEG.Frames) f = static_cast<uint32_t>(f + offset);
  MPEG.DataOffset = DataOffset;
}

void TWaveReader::ReadWave() {
  const uint8_t* d = Bytes.data();
  const size_t size = Bytes.size();
  if (size < 12 || std::string(reinterpret_cast<const char*>(d), 4) != "RIFF" ||
      std::string(reinterpret_cast<const char*>(d + 8), 4) != "WAVE") {
    ThrowFormatError("Not a WAV file (no RIFF WAVE header)");
  }
  // The RIFF size is often wrong in files that players accept; the chunks are walked to the file's end.
  const size_t end = size;
  bool haveFormat = false, haveData = false;
  size_t pos = 12;
  while (pos + 8 <= end && !(haveFormat && haveData)) {
    const std::string id(reinterpret_cast<const char*>(d + pos), 4);
    const uint32_t len = LittleEndian32(d + pos + 4);
    const size_t body = pos + 8;
    if (len > end - body) ThrowFormatError("WAV chunk \"" + id + "\" runs past the end of the file");
    if (id == "fmt ") {
      if (len < 16) ThrowFormatError("WAV format chunk is too short");
      FormatTag = LittleEndian16(d + body);
      Channels = LittleEndian16(d + body + 2);
      SampleRate = LittleEndian32(d + body + 4);
      BlockAlign = LittleEndian16(d + body + 12);
      BitsPerSample = LittleEndian16(d + body + 14);
      // WAVE_FORMAT_EXTENSIBLE names the real format at the start of its sub-format.
      if (FormatTag == 0xFFFE && len >= 26) FormatTag = LittleEndian16(d + body + 24);
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) ThrowFormatError("WAV data chunk comes before the format chunk");
      DataOffset = body;
      DataSize = len;
      haveData = true;
    }
    pos = body + len + (len & 1);  // chunks are padded to an even size
  }
  if (!haveFormat) ThrowFormatError("WAV file has no format chunk");
  if (!haveData) ThrowFormatError("WAV file has no data chunk");
  SWFSoundFormatOfWave(FormatTag);  // throws for formats that have no SWF counterpart
  if (SampleRate == 0) ThrowFormatError("WAV sample rate is 0");
  if (Channels < 1 || Channels > 2) ThrowFormatError("WAV sound has " + std::to_string(Channels) + " channels");

  if (FormatTag == 85) {
    ReadMP3(DataOffset, DataSize);
    return;
  }
  if (FormatTag == 1) {
    if (BitsPerSample != 8 && BitsPerSample != 16) {
      ThrowFormatError("WAV sound has " + std::to_string(BitsPerSample) + " bits per sample");
    }
    BlockAlign = static_cast<uint16_t>(Channels * BitsPerSample / 8);
    DataSize -= DataSize % BlockAlign;  // a half sample at the end is dropped
    SampleCount = static_cast<uint32_t>(DataSize / BlockAlign);
    if (SampleCount == 0) ThrowFormatError("WAV file holds no samples");
  }
}
