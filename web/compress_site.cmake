# Writes a gzip and, where brotli is given, a brotli copy of each file of
# the site beside it (FILE.gz, FILE.br), at the highest levels and without
# names or times in them, so that the same build writes the same bytes:
#   cmake -DSITE_DIR=DIR -DFILES=index.html;locus.wasm;... -DGZIP=gzip
#         [-DBROTLI=brotli] -P compress_site.cmake
# A server that has these sends them with their Content-Encoding instead of
# the file (web/serve_site.py); the service worker's hashes are of the files
# themselves, which is what a browser makes of either.
foreach(variable SITE_DIR FILES GZIP)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "compress_site.cmake needs -D${variable}=...")
  endif()
endforeach()

# Each copy is written beside its place and renamed over it, so that a
# server that serves the site meanwhile sends a whole copy, old or new.
foreach(file IN LISTS FILES)
  set(plain ${SITE_DIR}/${file})
  get_filename_component(folder ${plain} DIRECTORY)
  get_filename_component(name ${plain} NAME)
  set(temporary ${folder}/.${name}.compressed.tmp)
  execute_process(COMMAND ${GZIP} -9 -n -c ${plain} OUTPUT_FILE ${temporary} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE ${temporary})
    message(FATAL_ERROR "gzip ${plain}: ${status}")
  endif()
  file(RENAME ${temporary} ${plain}.gz)
  if(BROTLI)
    execute_process(COMMAND ${BROTLI} -q 11 -c ${plain} OUTPUT_FILE ${temporary} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      file(REMOVE ${temporary})
      message(FATAL_ERROR "brotli ${plain}: ${status}")
    endif()
    file(RENAME ${temporary} ${plain}.br)
  endif()
endforeach()
