# Checks that the page's icons in web/icons are what tools/icon_gen draws
# now, so that a change of the program's icon cannot leave the page's behind:
#   cmake -DICON_GEN=icon_gen -DICONS=web/icons -DWORK_DIR=DIR -P icons_check.cmake
foreach(variable ICON_GEN ICONS WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "icons_check.cmake needs -D${variable}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# One icon: its file in web/icons, the file that icon_gen writes for it and
# icon_gen's arguments.
function(check_icon icon drawn)
  execute_process(COMMAND ${ICON_GEN} ${ARGN} RESULT_VARIABLE status)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ICONS}/${icon} ${drawn} RESULT_VARIABLE differs)
  if(NOT status EQUAL 0 OR NOT differs EQUAL 0)
    list(JOIN ARGN " " arguments)
    message(SEND_ERROR "web/icons/${icon} is not what icon_gen ${arguments} draws")
  endif()
endfunction()

check_icon(locus-192.png ${WORK_DIR}/192x192/apps/locus.png ${WORK_DIR} 192)
check_icon(locus-512.png ${WORK_DIR}/512x512/apps/locus.png ${WORK_DIR} 512)
check_icon(locus-180.png ${WORK_DIR}/touch.png --on-black ${WORK_DIR}/touch.png 180 180)
check_icon(locus-maskable-512.png ${WORK_DIR}/maskable.png --on-black ${WORK_DIR}/maskable.png 512 410)
