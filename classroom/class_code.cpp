/*
 * Draws one random byte per character from the operating system's generator and maps each to a
 * letter of the code alphabet; if the draw fails, the caller gets an empty string and the reason
 * in error.
 */
#include "classroom/class_code.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

namespace classroom {
namespace {

bool random_bytes(std::array<unsigned char, ClassCodeChars>& bytes, std::string& error) {
#ifdef _WIN32
    if (BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        error = "the system's random source failed";
        return false;
    }
    return true;
#else
    std::size_t got = 0;
    while (got < bytes.size()) {
        auto const read = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (read < 0) {
            // A signal interrupted the call before it gave any bytes, so the same request is made
            // again.
            if (errno == EINTR) {
                continue;
            }
            error = std::string("the system's random source failed: ") + std::strerror(errno);
            return false;
        }
        // getrandom may return fewer bytes than asked, so the next call fills from here on.
        got += static_cast<std::size_t>(read);
    }
    return true;
#endif
}

}  // namespace

std::string new_class_code(std::string& error) {
    std::array<unsigned char, ClassCodeChars> bytes{};
    if (!random_bytes(bytes, error)) {
        return {};
    }
    std::string code;
    for (auto const byte : bytes) {
        // 256 is a multiple of 32, so the remainder favours no index: 8 byte values lead to each,
        // as 200 leads to 8.
        code += ClassCodeAlphabet[byte % 32];
    }
    return code;
}

}  // namespace classroom
