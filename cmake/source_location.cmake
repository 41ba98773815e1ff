# std::source_location, which the runtime's fatal errors name lines with.
# Some toolchains we build with lack a working one: Debian's clang 14 with
# libstdc++ 12, whose header needs a builtin of clang 15, and emscripten's
# libc++ 13, which has no header at all. For those alone, compat/ goes on
# every target's system include path; its <source_location> supplies the
# class. The check compiles what the runtime uses, so no compiler version is
# named here. Included from the top level before any target is defined.
include_guard(GLOBAL)
include(CheckCXXSourceCompiles)

set(LOCUS_SOURCE_LOCATION_CHECK [[
#include <source_location>
constexpr unsigned line_of(std::source_location where = std::source_location::current()) {
    return static_cast<unsigned>(where.line());
}
static_assert(line_of() == 5);
int main() { return std::source_location::current().file_name() == nullptr; }
]])

check_cxx_source_compiles("${LOCUS_SOURCE_LOCATION_CHECK}" LOCUS_HAVE_STD_SOURCE_LOCATION)
if(NOT LOCUS_HAVE_STD_SOURCE_LOCATION)
  set(LOCUS_COMPAT_INCLUDE_DIR ${PROJECT_SOURCE_DIR}/compat)
  set(CMAKE_REQUIRED_INCLUDES ${LOCUS_COMPAT_INCLUDE_DIR})
  check_cxx_source_compiles("${LOCUS_SOURCE_LOCATION_CHECK}" LOCUS_HAVE_COMPAT_SOURCE_LOCATION)
  unset(CMAKE_REQUIRED_INCLUDES)
  if(NOT LOCUS_HAVE_COMPAT_SOURCE_LOCATION)
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no working std::source_location, "
      "and compat/source_location does not supply one either.")
  endif()
  message(STATUS "std::source_location comes from compat/")
  include_directories(SYSTEM ${LOCUS_COMPAT_INCLUDE_DIR})
endif()
