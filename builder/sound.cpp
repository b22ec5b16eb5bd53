#include "builder/sound.h"

#include <algorithm>

#include "swf/errors.h"

namespace {

// Samples of the sound that belong before timeline frame k starts.
uint64_t SamplesBefore(uint64_t k, uint32_t sampleRate, uint16_t fps) {
  return k * sampleRate * 256 / fps;
}

void CheckFPS(uint16_t fps) {
  if (fps == 0) ThrowFormatError("A stream sound needs a frame rate above 0");
}

}  // namespace

TFlashSound::TFlashSound(TFlashMovie* owner, const std::string& fileName) : TFlashIDObject(owner) {
  if (!fileName.empty()) LoadFromFile(fileName);
}

TFlashSound::~TFlashSound() = default;

void TFlashSound::LoadFromFile(const std::string& fileName) {
  loaded_ = false;
  try {
    reader_.LoadFromFile(fileName);
    TakeReader();
  } catch (const EStreamError&) {
    reader_ = TWaveReader();
    throw;
  } catch (const ESWFFormatError& e) {
    reader_ = TWaveReader();
    // Name the file unless the message already does.
    std::string what = e.what();
    if (what.find(fileName) == std::string::npos) what = fileName + ": " + what;
    ThrowFormatError(what);
  }
}

void TFlashSound::LoadFromMemory(std::vector<uint8_t> bytes, const std::string& ext) {
  loaded_ = false;
  try {
    reader_.Load(std::move(bytes), ext);
  } catch (...) {
    reader_ = TWaveReader();
    throw;
  }
  TakeReader();
}

void TFlashSound::TakeReader() {
  try {
    SoundFormat = reader_.SoundFormat();
    // Players decode neither a WAV's ADPCM nor write it here: refuse it
    // rather than write a sound without data.
    if (SoundFormat == sfADPCM) ThrowFormatError("ADPCM sound in a WAV file is not supported");
    Rate = reader_.RateCode();
    // Uncompressed samples play at the rate of the code, so a rate that is
    // not one of the four would play at the wrong speed.
    if (SoundFormat == sfUncompressed) {
      static constexpr uint32_t kRates[] = {5512, 11025, 22050, 44100};
      const uint32_t r = reader_.SampleRate;
      if (r != kRates[Rate] && !(Rate == 0 && r == 5513)) {
        ThrowFormatError("Uncompressed sound at " + std::to_string(r) +
                         " Hz: only 5512, 11025, 22050 and 44100 Hz can be played");
      }
    }
  } catch (...) {
    reader_ = TWaveReader();
    throw;
  }
  Is16Bit = reader_.Is16Bit();
  IsStereo = reader_.IsStereo();
  SampleRate = reader_.SampleRate;
  SampleCount = reader_.SampleCount;
  loaded_ = true;
}

// ---- stream sound --------------------------------------------------------------------------------

uint32_t TFlashSound::UncompressedBlockSize(uint32_t samplesPerFrame, bool stereo, bool is16Bit) {
  const uint32_t s = stereo ? 1 : 0;
  const uint32_t b = is16Bit ? 1 : 0;
  const uint32_t bytes = samplesPerFrame * (s + 1) * (b + 1);
  const uint32_t less = 2 * s + 2 * b;
  return bytes > less ? bytes - less : 0;
}

std::unique_ptr<TSWFSoundStreamHead2> TFlashSound::StreamHead(uint16_t fps) const {
  if (!loaded_) throw ESWFError("The stream sound has no sound loaded");
  CheckFPS(fps);
  auto head = std::make_unique<TSWFSoundStreamHead2>();
  head->StreamCompression = SoundFormat == sfUncompressed ? uint8_t{sfUncompressedLE} : SoundFormat;
  head->StreamRate = head->PlaybackRate = Rate;
  head->Stream16Bit = head->Playback16Bit = Is16Bit;
  head->StreamStereo = head->PlaybackStereo = IsStereo;
  head->SamplesPerBlock = static_cast<uint16_t>(std::min<uint64_t>(SamplesBefore(1, SampleRate, fps), 0xFFFF));
  head->LatencySeek = 0;
  return head;
}

std::unique_ptr<TSWFSoundStreamBlock> TFlashSound::StreamBlock(uint32_t frame, uint16_t fps) const {
  if (!loaded_) throw ESWFError("The stream sound has no sound loaded");
  CheckFPS(fps);
  const uint32_t first = StartFrame > 0 ? StartFrame - 1u : 0u;
  if (frame < first) return nullptr;
  const uint64_t k = frame - first;
  return SoundFormat == sfMP3Format ? MP3Block(k, fps) : UncompressedBlock(k, fps);
}

std::unique_ptr<TSWFSoundStreamBlock> TFlashSound::UncompressedBlock(uint64_t k, uint16_t fps) const {
  const uint32_t spf = static_cast<uint32_t>(SamplesBefore(1, SampleRate, fps));
  const uint64_t size = UncompressedBlockSize(spf, IsStereo, Is16Bit);
  const uint64_t total = DataSize();
  if (size == 0 || total == 0) return nullptr;
  uint64_t from = k * size;
  if (!Loop && from >= total) return nullptr;
  from %= total;

  // 8-bit samples are unsigned: their silence is 128.
  std::vector<uint8_t> bytes(size, Is16Bit ? 0 : 0x80);
  const uint8_t* data = Data();
  uint64_t filled = 0;
  while (filled < size) {
    const uint64_t n = std::min(size - filled, total - from);
    std::copy(data + from, data + from + n, bytes.begin() + static_cast<std::ptrdiff_t>(filled));
    filled += n;
    from = 0;
    if (!Loop) break;
  }
  auto block = std::make_unique<TSWFSoundStreamBlock>();
  block->StreamCompression = sfUncompressedLE;
  block->SetData(std::move(bytes));
  return block;
}

std::unique_ptr<TSWFSoundStreamBlock> TFlashSound::MP3Block(uint64_t k, uint16_t fps) const {
  const TMPEGaudio& mpeg = reader_.MPEG;
  const uint64_t count = mpeg.Frames.size();
  const uint64_t spf = mpeg.SamplesPerFrame();
  if (count == 0 || spf == 0) return nullptr;
  // Frames sent by the end of frame j: enough to cover its time.
  auto framesBy = [&](uint64_t j) { return (SamplesBefore(j + 1, SampleRate, fps) + spf - 1) / spf; };
  uint64_t from = k == 0 ? 0 : framesBy(k - 1);
  uint64_t to = framesBy(k);
  if (!Loop) {
    if (from >= count) return nullptr;
    to = std::min(to, count);
  }

  auto block = std::make_unique<TSWFSoundStreamBlock>();
  block->StreamCompression = sfMP3Format;
  block->SampleCount = static_cast<uint16_t>(std::min<uint64_t>((to - from) * spf, 0xFFFF));
  block->SeekSamples = static_cast<uint16_t>(std::min<uint64_t>(from * spf - SamplesBefore(k, SampleRate, fps), 0xFFFF));
  std::vector<uint8_t> bytes;
  const size_t dataEnd = reader_.DataOffset + reader_.DataSize;
  for (uint64_t j = from; j < to; ++j) {
    const size_t f = static_cast<size_t>(j % count);
    const size_t begin = mpeg.Frames[f];
    const size_t end = f + 1 < count ? mpeg.Frames[f + 1] : dataEnd;
    bytes.insert(bytes.end(), reader_.Bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                 reader_.Bytes.begin() + static_cast<std::ptrdiff_t>(end));
  }
  block->SetData(std::move(bytes));
  return block;
}

// ---- event sound ---------------------------------------------------------------------------------

uint8_t TFlashSound::MinVersion() const {
  if (SoundFormat == 2 || SoundFormat == 3) return 4;
  return SoundFormat == 6 ? 6 : 1;
}

void TFlashSound::Assign(const TBasedSWFObject& source) {
  auto* s = dynamic_cast<const TFlashSound*>(&source);
  if (!s || s == this) return;
  TFlashIDObject::Assign(source);
  reader_ = s->reader_;
  loaded_ = s->loaded_;
  SoundFormat = s->SoundFormat;
  Rate = s->Rate;
  Is16Bit = s->Is16Bit;
  IsStereo = s->IsStereo;
  SampleRate = s->SampleRate;
  SampleCount = s->SampleCount;
  Loop = s->Loop;
  StartFrame = s->StartFrame;
}

void TFlashSound::WriteToStream(TBitsEngine& be) {
  if (!loaded_) throw ESWFError("Sound " + std::to_string(GetCharacterId()) + " has no sound loaded");
  TSWFDefineSound tag;
  tag.SoundId = GetCharacterId();
  tag.SoundFormat = SoundFormat;
  tag.SoundRate = Rate;
  tag.Is16Bit = Is16Bit;
  tag.IsStereo = IsStereo;
  tag.SampleCount = SampleCount;
  tag.SeekSamples = 0;
  tag.SetDataRef(Data(), DataSize());
  tag.WriteToStream(be);
}
