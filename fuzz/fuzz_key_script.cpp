/*
 * Hands each libFuzzer input to the key script round-trip check, aborting on a reported problem.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    return fuzz::fail_on(fuzz::check_key_script({data, size}));
}
