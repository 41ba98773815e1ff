/*
 * Locates the pupils' page from the running program's own path. The program's folder gives an
 * ordered list of places, and the first that holds both of the page's files is taken; a search
 * that finds nothing gives an empty path, for the caller to test.
 */
#include "classroom/server/class_site.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace classroom {

std::vector<std::filesystem::path> site_candidates(std::filesystem::path const& program) {
    // The program's path is its real one, so ".." is taken lexically: a
    // folder of it need not be there to be climbed out of.
    std::filesystem::path const folder = program.parent_path();
    return {(folder / "site").lexically_normal(),
            (folder / ".." / "share" / "locus" / "site").lexically_normal(),
            (folder / ".." / ".." / "web" / "site").lexically_normal()};
}

std::filesystem::path site_beside(std::filesystem::path const& program) {
    for (std::filesystem::path const& candidate : site_candidates(program)) {
        std::error_code error;
        // With the error code given, a missing folder tests false instead of throwing, and the
        // next candidate is tried.
        if (std::filesystem::is_regular_file(candidate / "index.html", error) &&
            std::filesystem::is_regular_file(candidate / "locus.wasm", error))
            return candidate;
    }
    return {};
}

std::filesystem::path running_program() {
#ifdef _WIN32
    std::wstring name(32768, L'\0');
    DWORD const length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    // A name too long for the buffer is cut and the buffer's size returned, so that length is a
    // failure too.
    if (length == 0 || length >= name.size())
        return {};
    name.resize(length);
    return std::filesystem::path(name);
#else
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
#endif
}

}  // namespace classroom
