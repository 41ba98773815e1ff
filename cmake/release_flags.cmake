# What is handed out (LOCUS_RELEASE_FLAGS, which the release, web and
# windows presets set) is the same bytes from the same commit, wherever and
# whenever it is built: the compilers write the source folder's paths
# relative to it (the source locations of the runtime's fatal errors, and
# every build folder lies inside the source folder), and locus.exe's header
# carries no link time. The native program is hardened as Debian's own
# packages are. Included from the top level before any target is defined.
include_guard(GLOBAL)

option(LOCUS_RELEASE_FLAGS "Build as handed out: reproducibly, and hardened natively" OFF)
if(NOT LOCUS_RELEASE_FLAGS)
  return()
endif()

add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
elseif(NOT EMSCRIPTEN)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection)
  add_compile_definitions(_FORTIFY_SOURCE=2)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
