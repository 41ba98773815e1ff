#include "runtime/local_time.h"

namespace runtime {

// localtime_r is POSIX, and Windows has localtime_s, the same with its
// arguments swapped; both are in the C library's <time.h>.
std::tm local_time(std::time_t moment) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &moment);
#else
    localtime_r(&moment, &local);
#endif
    return local;
}

}  // namespace runtime
