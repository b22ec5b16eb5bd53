/*
 * Reads and writes the bodies of the sound and video tags, always taking fields in the same order
 * on read as on write. Packed flag bytes are split into fields with shifts and masks on read, and
 * rebuilt with WriteBits, WriteBit or FlagBit on write. Tags that end in a raw payload record the
 * stream position when their body begins and pass the remaining byte count, from BodyLeft, to
 * ReadData. Every Assign calls its base class's Assign and then copies the tag's own fields, but
 * only from a source of the same class.
 */
#include "swf/sound.h"

#include "swf/errors.h"

namespace {

template <class T>
const T& SourceAs(const TBasedSWFObject& source) {
  // A failed dynamic_cast means the source is another class, and that throws ESWFError rather than
  // copying fields that do not match.
  auto* s = dynamic_cast<const T*>(&source);
  if (!s) throw ESWFError("Assign: source is of another class");
  return *s;
}

// Bytes of the body still unread, by the declared size and by the stream.
int64_t BodyLeft(const TBitsEngine& be, int64_t start, uint32_t bodySize) {
  // For example, with start 100, BodySize 20 and position 107, 13 bytes are left. Running past the
  // stream is checked first and throws a stream error; a negative result means the fixed fields
  // overran the declared size.
  int64_t left = start + static_cast<int64_t>(bodySize) - be.Position();
  if (left > be.Remaining()) ThrowStreamError("Tag body shorter than its declared size");
  if (left < 0) ThrowFormatError("Tag fields run past the tag body");
  return left;
}

// Places one flag at a bit position, so FlagBit(true, 3) gives 0x08 and false always gives 0.
uint8_t FlagBit(bool b, int shift) { return static_cast<uint8_t>((b ? 1 : 0) << shift); }

}  // namespace

// ---- DefineSound ------------------------------------------------------------------------------

void TSWFDefineSound::Assign(const TBasedSWFObject& source) {
  TSWFDataObject::Assign(source);
  auto& s = SourceAs<TSWFDefineSound>(source);
  SoundId = s.SoundId;
  SoundFormat = s.SoundFormat;
  SoundRate = s.SoundRate;
  Is16Bit = s.Is16Bit;
  IsStereo = s.IsStereo;
  SampleCount = s.SampleCount;
  SeekSamples = s.SeekSamples;
}

uint8_t TSWFDefineSound::MinVersion() const {
  // Format codes 2 and 3 need version 4, code 6 needs 6, and any other code needs 1.
  if (SoundFormat == 2 || SoundFormat == 3) return 4;
  return SoundFormat == 6 ? 6 : 1;
}

void TSWFDefineSound::ReadFromStream(TBitsEngine& be) {
  int64_t start = be.Position();
  SoundId = be.ReadWord();
  uint8_t f = be.ReadByte();
  // Layout is format in the top four bits, rate in the next two, then the 16-bit flag at bit 1 and
  // stereo at bit 0. For example, 0x2E gives format 2, rate 3, 16-bit set and stereo clear.
  SoundFormat = f >> 4;
  SoundRate = (f >> 2) & 3;
  Is16Bit = f & 2;
  IsStereo = f & 1;
  SampleCount = be.ReadDWord();
  // Only MP3 bodies carry this word; for other formats SeekSamples keeps its previous value.
  if (SoundFormat == sfMP3) SeekSamples = be.ReadWord();
  // Everything after the fixed fields, up to the declared body size, is the sample data.
  ReadData(be, BodyLeft(be, start, BodySize));
}

void TSWFDefineSound::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(SoundId);
  // The 4+2+1+1 bits fill exactly one byte, mirroring the byte split on read.
  be.WriteBits(SoundFormat, 4);
  be.WriteBits(SoundRate, 2);
  be.WriteBit(Is16Bit);
  be.WriteBit(IsStereo);
  be.WriteDWord(SampleCount);
  if (SoundFormat == sfMP3) be.WriteWord(SeekSamples);
  WriteData(be);
}

// ---- StartSound -------------------------------------------------------------------------------

void TSWFStartSound::SetInPoint(uint32_t v) {
  InPoint = v;
  // A zero value clears the flag, so a zero in-point is never written.
  HasInPoint = v != 0;
}

void TSWFStartSound::SetOutPoint(uint32_t v) {
  OutPoint = v;
  HasOutPoint = v != 0;
}

void TSWFStartSound::SetLoopCount(uint16_t v) {
  LoopCount = v;
  HasLoops = v != 0;
}

void TSWFStartSound::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto& s = SourceAs<TSWFStartSound>(source);
  SoundId = s.SoundId;
  SyncStop = s.SyncStop;
  SyncNoMultiple = s.SyncNoMultiple;
  HasEnvelope = s.HasEnvelope;
  HasLoops = s.HasLoops;
  HasOutPoint = s.HasOutPoint;
  HasInPoint = s.HasInPoint;
  InPoint = s.InPoint;
  OutPoint = s.OutPoint;
  LoopCount = s.LoopCount;
  Envelope = s.Envelope;
}

void TSWFStartSound::ReadFromStream(TBitsEngine& be) {
  SoundId = be.ReadWord();
  uint8_t f = be.ReadByte();
  SyncStop = f & 0x20;
  SyncNoMultiple = f & 0x10;
  // The envelope flag is kept local; HasEnvelope comes from the parsed points, so a set flag with
  // a count of 0 leaves HasEnvelope false.
  bool envelope = f & 0x08;
  HasLoops = f & 0x04;
  HasOutPoint = f & 0x02;
  HasInPoint = f & 0x01;
  if (HasInPoint) InPoint = be.ReadDWord();
  if (HasOutPoint) OutPoint = be.ReadDWord();
  if (HasLoops) LoopCount = be.ReadWord();
  // Clearing first keeps a second read from appending to the old points.
  Envelope.clear();
  if (envelope) {
    uint8_t n = be.ReadByte();
    for (int i = 0; i < n; ++i) {
      TSWFSoundEnvelope p;
      p.Position = be.ReadDWord();
      p.LeftLevel = be.ReadWord();
      p.RightLevel = be.ReadWord();
      Envelope.push_back(p);
    }
  }
  HasEnvelope = !Envelope.empty();
}

void TSWFStartSound::WriteTagBody(TBitsEngine& be) {
  // The point count is one byte; more points would make the count lie.
  if (Envelope.size() > 255) throw ESWFError("StartSound: more than 255 envelope points");
  // Recomputed from Envelope so the flag bit and the written points always agree, whatever
  // HasEnvelope held.
  HasEnvelope = !Envelope.empty();
  be.WriteWord(SoundId);
  // Flags occupy bits 5 to 0; bits 7 and 6 are always written as 0.
  be.WriteByte(FlagBit(SyncStop, 5) | FlagBit(SyncNoMultiple, 4) | FlagBit(HasEnvelope, 3) | FlagBit(HasLoops, 2) |
               FlagBit(HasOutPoint, 1) | FlagBit(HasInPoint, 0));
  if (HasInPoint) be.WriteDWord(InPoint);
  if (HasOutPoint) be.WriteDWord(OutPoint);
  if (HasLoops) be.WriteWord(LoopCount);
  if (HasEnvelope) {
    be.WriteByte(static_cast<uint8_t>(Envelope.size()));
    for (const TSWFSoundEnvelope& p : Envelope) {
      be.WriteDWord(p.Position);
      be.WriteWord(p.LeftLevel);
      be.WriteWord(p.RightLevel);
    }
  }
}

// ---- SoundStreamHead --------------------------------------------------------------------------

void TSWFSoundStreamHead::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto& s = SourceAs<TSWFSoundStreamHead>(source);
  PlaybackRate = s.PlaybackRate;
  Playback16Bit = s.Playback16Bit;
  PlaybackStereo = s.PlaybackStereo;
  StreamCompression = s.StreamCompression;
  StreamRate = s.StreamRate;
  Stream16Bit = s.Stream16Bit;
  StreamStereo = s.StreamStereo;
  SamplesPerBlock = s.SamplesPerBlock;
  LatencySeek = s.LatencySeek;
}

void TSWFSoundStreamHead::ReadFromStream(TBitsEngine& be) {
  int64_t start = be.Position();
  uint8_t f = be.ReadByte();
  // The top four bits of the first byte are ignored here and written as 0.
  PlaybackRate = (f >> 2) & 3;
  Playback16Bit = f & 2;
  PlaybackStereo = f & 1;
  f = be.ReadByte();
  StreamCompression = f >> 4;
  StreamRate = (f >> 2) & 3;
  Stream16Bit = f & 2;
  StreamStereo = f & 1;
  SamplesPerBlock = be.ReadWord();
  // LatencySeek is read only when at least two body bytes remain, so an MP3 head without it still
  // parses; writing always emits it for MP3.
  if (StreamCompression == sfMP3 && BodyLeft(be, start, BodySize) >= 2) LatencySeek = be.ReadWord();
}

void TSWFSoundStreamHead::WriteTagBody(TBitsEngine& be) {
  be.WriteBits(0, 4);
  be.WriteBits(PlaybackRate, 2);
  be.WriteBit(Playback16Bit);
  be.WriteBit(PlaybackStereo);
  be.WriteBits(StreamCompression, 4);
  be.WriteBits(StreamRate, 2);
  be.WriteBit(Stream16Bit);
  be.WriteBit(StreamStereo);
  be.WriteWord(SamplesPerBlock);
  if (StreamCompression == sfMP3) be.WriteWord(LatencySeek);
}

uint8_t TSWFSoundStreamHead2::MinVersion() const {
  if (StreamCompression == sfMP3) return 4;
  // MP3 needs version 4, code 6 needs 6, and anything else needs 3.
  return StreamCompression == 6 ? 6 : 3;
}

// ---- SoundStreamBlock -------------------------------------------------------------------------

void TSWFSoundStreamBlock::Assign(const TBasedSWFObject& source) {
  TSWFDataObject::Assign(source);
  auto& s = SourceAs<TSWFSoundStreamBlock>(source);
  StreamCompression = s.StreamCompression;
  SampleCount = s.SampleCount;
  SeekSamples = s.SeekSamples;
}

void TSWFSoundStreamBlock::ReadFromStream(TBitsEngine& be) {
  int64_t start = be.Position();
  // The block does not carry its compression, so StreamCompression must be set before reading; MP3
  // blocks begin with two words.
  if (StreamCompression == sfMP3) {
    SampleCount = be.ReadWord();
    SeekSamples = be.ReadWord();
  }
  ReadData(be, BodyLeft(be, start, BodySize));
}

void TSWFSoundStreamBlock::WriteTagBody(TBitsEngine& be) {
  if (StreamCompression == sfMP3) {
    be.WriteWord(SampleCount);
    be.WriteWord(SeekSamples);
  }
  WriteData(be);
}

// ---- video ------------------------------------------------------------------------------------

void TSWFDefineVideoStream::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto& s = SourceAs<TSWFDefineVideoStream>(source);
  StreamId = s.StreamId;
  FrameCount = s.FrameCount;
  Width = s.Width;
  Height = s.Height;
  Deblocking = s.Deblocking;
  Smoothing = s.Smoothing;
  CodecId = s.CodecId;
}

void TSWFDefineVideoStream::ReadFromStream(TBitsEngine& be) {
  StreamId = be.ReadWord();
  FrameCount = be.ReadWord();
  Width = be.ReadWord();
  Height = be.ReadWord();
  uint8_t f = be.ReadByte();
  // Deblocking is bits 3 to 1 and smoothing bit 0; the upper four bits are dropped.
  Deblocking = (f >> 1) & 7;
  Smoothing = f & 1;
  CodecId = be.ReadByte();
}

void TSWFDefineVideoStream::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(StreamId);
  be.WriteWord(FrameCount);
  be.WriteWord(Width);
  be.WriteWord(Height);
  // Three deblocking bits: the levels 4 and 5 of later players fit as well.
  be.WriteBits(0, 4);
  be.WriteBits(Deblocking, 3);
  be.WriteBit(Smoothing);
  be.WriteByte(CodecId);
}

void TSWFVideoFrame::Assign(const TBasedSWFObject& source) {
  TSWFDataObject::Assign(source);
  auto& s = SourceAs<TSWFVideoFrame>(source);
  StreamId = s.StreamId;
  FrameNum = s.FrameNum;
}

void TSWFVideoFrame::ReadFromStream(TBitsEngine& be) {
  int64_t start = be.Position();
  StreamId = be.ReadWord();
  FrameNum = be.ReadWord();
  // The frame data is whatever is left of the body after the two ids.
  ReadData(be, BodyLeft(be, start, BodySize));
}

void TSWFVideoFrame::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(StreamId);
  be.WriteWord(FrameNum);
  WriteData(be);
}
