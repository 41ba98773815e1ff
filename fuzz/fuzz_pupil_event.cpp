/*
 * Runs libFuzzer's input through the pupil event check, aborting if it reports a problem.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz_targets.h"
#include "pupil_event_check.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    return fuzz::fail_on(fuzz::check_pupil_event({data, size}));
}
