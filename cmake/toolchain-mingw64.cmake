# Cross-builds locus.exe for 64-bit Windows with Debian's mingw-w64 compiler
# (g++-mingw-w64-x86-64-posix: the POSIX threads flavour, whose libstdc++
# has std::thread and the C++20 library in full). The windows preset names
# this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LOCUS_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LOCUS_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LOCUS_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LOCUS_MINGW_TRIPLET}-windres)

# Libraries and headers come from the cross compiler's own tree only; the
# build machine's programs (none are run) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${LOCUS_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# windows.h without its min and max macros, which would break std::min, and
# without the parts the program does not use. Sections of their own let the
# linker leave out what nothing calls.
set(LOCUS_MINGW_FLAGS
  "-DNOMINMAX -DWIN32_LEAN_AND_MEAN -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${LOCUS_MINGW_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${LOCUS_MINGW_FLAGS}")
