// -lh1- streams.
#include "decoder_fuzz_common.h"

// Hands the whole input to the shared decoder run as method 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return decoder_fuzz::run(1, data, size); }
