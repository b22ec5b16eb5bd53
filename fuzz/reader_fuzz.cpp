// Fuzz target for the SWF reader: load (plain or compressed), parse every tag
// and script, renumber ids, rebuild and save; the saved movie must then load
// and parse again without any exception.
#include <cstddef>
#include <cstdint>

#include "swf/errors.h"
#include "swf/swfstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream out;
  try {
    TMemoryStream in(data, size);
    TSWFStreamReader reader(in);
    if (!reader.IsValid) return 0;
    reader.ParseTags(true, true);
    reader.RenumberIDs(100);
    reader.SetCompressed(size % 2 == 1);
    reader.MakeStream();
    reader.SaveToStream(out);
  } catch (const ESWFError&) {
    // Malformed input is reported by exception; that is the expected outcome.
    return 0;
  }
  // What we wrote ourselves must read back.
  TSWFStreamReader back(out);
  if (!back.IsValid) __builtin_trap();
  back.ParseTags(true, true);
  back.MakeStream();
  return 0;
}
