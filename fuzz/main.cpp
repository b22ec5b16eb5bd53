// libFuzzer main of one target; VAZ_FUZZ_ENTRY names its entry function.
#include "fuzz/entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return VAZ_FUZZ_ENTRY(data, size);
}
