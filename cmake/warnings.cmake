# The warnings our own targets build with. They are errors only with
# LOCUS_WERROR=ON, which every preset and CI switch on: a plain configure with
# another compiler, whose new warnings nobody has seen yet, still builds.
# Third-party headers come in as SYSTEM includes, so their warnings never show.
include_guard(GLOBAL)
include(CheckCXXSourceCompiles)

option(LOCUS_WERROR "Treat the warnings of our own targets as errors" OFF)

# GCC 12 at -O3 (Release) reports -Wrestrict inside libstdc++'s inlined
# std::string code for correct programs, such as ":" + std::to_string(n)
# (GCC bug 105651). Where the compiler, with this build's optimisation,
# warns about that very line, the warning says nothing about our code, and
# it is left off. (The result is kept per build type, which sets the
# optimisation.)
string(TOUPPER "${CMAKE_BUILD_TYPE}" LOCUS_BUILD_TYPE_UPPER)
set(CMAKE_REQUIRED_FLAGS
  "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${LOCUS_BUILD_TYPE_UPPER}} -Wrestrict -Werror=restrict")
check_cxx_source_compiles([[
#include <string>
std::string display_name(int number) { return ":" + std::to_string(number); }
int main() { return static_cast<int>(display_name(7).size()); }
]] LOCUS_RESTRICT_WARNING_IS_SOUND_${LOCUS_BUILD_TYPE_UPPER})
unset(CMAKE_REQUIRED_FLAGS)
set(LOCUS_WARNING_OPTIONS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(NOT LOCUS_RESTRICT_WARNING_IS_SOUND_${LOCUS_BUILD_TYPE_UPPER})
  list(APPEND LOCUS_WARNING_OPTIONS -Wno-restrict)
endif()
# GCC's manual warns that its sanitizers raise the rate of false
# -Wmaybe-uninitialized reports; GCC 12 with address,undefined makes them
# inside libstdc++'s std::regex, for one. The builds without sanitizers keep
# the warning.
if(LOCUS_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND LOCUS_WARNING_OPTIONS -Wno-maybe-uninitialized)
endif()

function(locus_warnings target)
  target_compile_options(${target} PRIVATE ${LOCUS_WARNING_OPTIONS})
  if(LOCUS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
