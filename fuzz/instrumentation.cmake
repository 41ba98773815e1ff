# The fuzz build. Every target is compiled with libFuzzer's coverage
# instrumentation and the address and undefined-behaviour sanitizers, so the
# fuzzer sees into the whole program and every fault stops it; only the fuzz
# targets link libFuzzer's driver. Included from the top level before any
# target is defined.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "LOCUS_FUZZ needs clang and its libFuzzer runtime "
    "(Debian: clang, libclang-rt-14-dev); configure with the fuzz preset "
    "(cmake --preset fuzz) or -DCMAKE_CXX_COMPILER=clang++")
endif()
if(LOCUS_SANITIZE)
  message(FATAL_ERROR "LOCUS_FUZZ brings its own sanitizers; leave LOCUS_SANITIZE empty")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
  -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
