# Writes the site's service worker from its template, with every file of the
# site, its SHA-256 and the build's version made from them:
#   cmake -DSITE_DIR=DIR -DTEMPLATE=sw.js.in -DOUTPUT=DIR/sw.js
#         -DFILES=index.html;page.js;... [-DLATER=glyphs.bin;...] -P make_service_worker.cmake
# The files LATER names are kept when the page first fetches them, not at
# the install.
# The page itself is also kept as the folder's address (./), which serves
# index.html.
foreach(variable SITE_DIR TEMPLATE OUTPUT FILES)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_service_worker.cmake needs -D${variable}=...")
  endif()
endforeach()

set(entries)
set(hashes)
foreach(file IN LISTS FILES)
  file(SHA256 ${SITE_DIR}/${file} hash)
  set(later "")
  list(FIND LATER "${file}" later_at)
  if(NOT later_at EQUAL -1)
    set(later ", \"later\": true")
  endif()
  list(APPEND entries "  { \"path\": \"${file}\", \"sha256\": \"${hash}\"${later} }")
  string(APPEND hashes "${file}:${hash}\n")
  if(file STREQUAL "index.html")
    list(APPEND entries "  { \"path\": \"./\", \"sha256\": \"${hash}\" }")
  endif()
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 LOCUS_SITE_VERSION)
list(JOIN entries ",\n" joined)
set(LOCUS_SITE_FILES "[\n${joined}\n]")
# Written beside its place and renamed over it, as every file of the site.
get_filename_component(output_folder ${OUTPUT} DIRECTORY)
get_filename_component(output_name ${OUTPUT} NAME)
configure_file(${TEMPLATE} ${output_folder}/.${output_name}.tmp @ONLY)
file(RENAME ${output_folder}/.${output_name}.tmp ${OUTPUT})
