# Where CMakePresets.json builds each preset. The tests of one build look
# into the builds of others (the shipped check into what is handed out, the
# web and Wine tests into the test variants), and find them here, so that
# the presets' file alone names their folders.

# locus_preset_binary_dir(VAR PRESET): sets VAR to the folder of PRESET's
# build: its binaryDir, or that of the preset it inherits (the first one,
# where it inherits several), with ${sourceDir} and ${presetName} put in.
function(locus_preset_binary_dir var preset)
  set(presets_file ${PROJECT_SOURCE_DIR}/CMakePresets.json)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${presets_file})
  file(READ ${presets_file} json)
  string(JSON count LENGTH "${json}" configurePresets)
  math(EXPR last "${count} - 1")
  set(name ${preset})
  while(TRUE)
    set(index "")
    foreach(i RANGE ${last})
      string(JSON this GET "${json}" configurePresets ${i} name)
      if(this STREQUAL name)
        set(index ${i})
        break()
      endif()
    endforeach()
    if(index STREQUAL "")
      message(FATAL_ERROR "${presets_file} has no configure preset ${name}")
    endif()
    string(JSON dir ERROR_VARIABLE no_dir GET "${json}" configurePresets ${index} binaryDir)
    if(NOT no_dir)
      break()
    endif()
    string(JSON parent_type ERROR_VARIABLE no_parent TYPE "${json}" configurePresets ${index}
      inherits)
    if(no_parent)
      message(FATAL_ERROR "${presets_file} gives the preset ${preset} no binaryDir")
    elseif(parent_type STREQUAL ARRAY)
      string(JSON name GET "${json}" configurePresets ${index} inherits 0)
    else()
      string(JSON name GET "${json}" configurePresets ${index} inherits)
    endif()
  endwhile()
  string(REPLACE "\${sourceDir}" "${PROJECT_SOURCE_DIR}" dir "${dir}")
  string(REPLACE "\${presetName}" "${preset}" dir "${dir}")
  if(dir MATCHES "\\$")
    message(FATAL_ERROR "The binaryDir of the preset ${preset} takes a macro other than "
      "\${sourceDir} and \${presetName}: ${dir}")
  endif()
  set(${var} ${dir} PARENT_SCOPE)
endfunction()
