# Copies each of FILES from FROM to TO whole: to a new file beside its place
# first, then renamed over it, so that a server serving TO while the site is
# built sends the old file or the new one, never part of one:
#   cmake -DFROM=DIR -DTO=SITE_DIR -DFILES=locus.js;locus.wasm -P place_whole.cmake
foreach(variable FROM TO FILES)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "place_whole.cmake needs -D${variable}=...")
  endif()
endforeach()

foreach(file IN LISTS FILES)
  get_filename_component(folder ${TO}/${file} DIRECTORY)
  get_filename_component(name ${file} NAME)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${FROM}/${file} ${folder}/.${name}.tmp)
  file(RENAME ${folder}/.${name}.tmp ${TO}/${file})
endforeach()
