#pragma once

// The local time of a moment, for the clock that the lesson prints and the
// names of the pictures a window saves.

#include <ctime>

namespace runtime {

std::tm local_time(std::time_t moment);

}  // namespace runtime
