// Fuzz target for the sound and video readers of the builder: the first byte
// picks WAV, MP3 or FLV, the rest is the file. A file that loads is built into
// a movie as an event sound and a stream sound, or as a placed video, for a
// few frames. Malformed input must end in an ESWFError, never in a crash or a
// read past the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "builder/movie.h"
#include "builder/sound.h"
#include "builder/video.h"
#include "swf/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t kind = data[0] % 3;
  std::vector<uint8_t> file(data + 1, data + size);
  try {
    TFlashMovie movie(0, 0, 2000, 2000, 12, false);
    if (kind == 2) {
      TFlashVideo video(&movie);
      video.LoadFromMemory(file);
      TFlashPlaceVideo place(&movie, &video, 1);
      place.Loop = true;
      TMemoryStream out;
      TBitsEngine be(out);
      video.WriteToStream(be);
      for (uint32_t f = 0; f < 4; ++f) place.WriteFrame(be, f);
      return 0;
    }
    TFlashSound& sound = movie.SoundStream();
    sound.LoadFromMemory(file, kind == 0 ? "wav" : "mp3");
    sound.Loop = (size & 2) != 0;
    movie.HasSoundStream = true;
    TFlashSound event(&movie);
    event.Assign(sound);
    TMemoryStream out;
    TBitsEngine be(out);
    event.WriteToStream(be);
    movie.ShowFrame(6);
    movie.MakeStream();
  } catch (const ESWFError&) {
    return 0;
  }
  return 0;
}
