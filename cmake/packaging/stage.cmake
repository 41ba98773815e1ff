# Runs in CPack after the install into its staging folder and before the
# package is made (CPACK_PRE_BUILD_SCRIPTS): makes the tree as Debian's
# policy wants it and the same on every build. The guide becomes its page
# (below). The man page and the
# changelog are compressed by gzip -9n (no name or time in them); the
# program, which CPack stripped, loses the compilers' version notes (the
# .comment section, as Debian's own packages do); files
# are 0644 and folders 0755 (the program 0755); and every time stamp is
# SOURCE_DATE_EPOCH's, which the package's archives keep.
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT IS_DIRECTORY "${stage}")
  message(FATAL_ERROR "stage.cmake: no staging folder \"${stage}\"")
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  message(FATAL_ERROR "stage.cmake: set SOURCE_DATE_EPOCH (./dev.sh release takes the commit's)")
endif()

# The package carries the guide as the Windows zip does: one page with its
# pictures inside, naming the version it ships with, in place of the
# Markdown source that `cmake --install` puts there (whose pictures and
# links lie in the source tree).
file(GLOB_RECURSE guides "${stage}/*/share/doc/*/guide.ja.md")
foreach(guide IN LISTS guides)
  get_filename_component(folder "${guide}" DIRECTORY)
  execute_process(
    COMMAND /usr/bin/python3 "${CPACK_LOCUS_RELEASE_FILES}" guide "${CPACK_LOCUS_GUIDE}"
      "${folder}/guide.ja.html" "${CPACK_PACKAGE_VERSION}"
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${guide}")
endforeach()

file(GLOB_RECURSE to_compress "${stage}/*/share/man/*.[0-9]" "${stage}/*/share/doc/*/changelog")
foreach(file IN LISTS to_compress)
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

execute_process(
  COMMAND find "${stage}" -type d -exec chmod 0755 {} +
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND find "${stage}" -type f -exec chmod 0644 {} +
  COMMAND_ERROR_IS_FATAL ANY)
file(GLOB programs "${stage}/*/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND objcopy --remove-section=.comment "${program}" COMMAND_ERROR_IS_FATAL ANY)
  file(CHMOD "${program}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
execute_process(
  COMMAND find "${stage}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
  COMMAND_ERROR_IS_FATAL ANY)
