# The header-only libraries the runtime builds with, from the Debian packages
# libfmt-dev ({fmt}) and libfast-float-dev (fast_float):
#   locus_fmt         {fmt}, header-only (FMT_HEADER_ONLY)
#   locus_fast_float  fast_float
#
# Their header folders are copied into the build tree and included from there,
# as SYSTEM includes (their warnings never stop our build). A compiler for
# another platform, like the web build's, must not see the host's /usr/include,
# whose other headers would shadow its own; copying only these two folders
# keeps them apart. The native build takes the same copy, so that both builds
# compile the very same headers the same way; fast_float has no CMake package
# to find anyway.

include_guard(GLOBAL)

set(LOCUS_THIRD_PARTY_HEADERS "/usr/include" CACHE PATH
  "The folder that holds the fmt/ and fast_float/ header folders")
set(LOCUS_THIRD_PARTY_INCLUDE_DIR ${CMAKE_BINARY_DIR}/third_party/include)

foreach(header IN ITEMS fmt/format.h fast_float/fast_float.h)
  if(NOT EXISTS ${LOCUS_THIRD_PARTY_HEADERS}/${header})
    message(FATAL_ERROR "${LOCUS_THIRD_PARTY_HEADERS}/${header} is missing: install "
      "libfmt-dev and libfast-float-dev, or set LOCUS_THIRD_PARTY_HEADERS.")
  endif()
  # A new version of a package configures the build again, and so copies it.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${LOCUS_THIRD_PARTY_HEADERS}/${header})
endforeach()

# A fresh copy each time, so that no header of an older version stays behind.
file(REMOVE_RECURSE ${LOCUS_THIRD_PARTY_INCLUDE_DIR})
file(COPY ${LOCUS_THIRD_PARTY_HEADERS}/fmt ${LOCUS_THIRD_PARTY_HEADERS}/fast_float
  DESTINATION ${LOCUS_THIRD_PARTY_INCLUDE_DIR})

add_library(locus_fmt INTERFACE)
target_include_directories(locus_fmt SYSTEM INTERFACE ${LOCUS_THIRD_PARTY_INCLUDE_DIR})
target_compile_definitions(locus_fmt INTERFACE FMT_HEADER_ONLY)

add_library(locus_fast_float INTERFACE)
target_include_directories(locus_fast_float SYSTEM INTERFACE ${LOCUS_THIRD_PARTY_INCLUDE_DIR})

# stb_image_write, from Debian's header-only libstb-dev: the PNG encoder of
# the Windows build, which has no libpng (locus_stb). Copied like the others;
# the native build has it when the package is there, for its tests.
if(EXISTS ${LOCUS_THIRD_PARTY_HEADERS}/stb/stb_image_write.h)
  file(COPY ${LOCUS_THIRD_PARTY_HEADERS}/stb/stb_image_write.h
    DESTINATION ${LOCUS_THIRD_PARTY_INCLUDE_DIR}/stb)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${LOCUS_THIRD_PARTY_HEADERS}/stb/stb_image_write.h)
  add_library(locus_stb INTERFACE)
  target_include_directories(locus_stb SYSTEM INTERFACE ${LOCUS_THIRD_PARTY_INCLUDE_DIR})
elseif(WIN32)
  message(FATAL_ERROR "${LOCUS_THIRD_PARTY_HEADERS}/stb/stb_image_write.h is missing: install "
    "libstb-dev, or set LOCUS_THIRD_PARTY_HEADERS.")
endif()
