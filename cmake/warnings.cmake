# The warnings our own targets build with. They are errors only with
# LOCUS_WERROR=ON, which every preset and CI switch on: a plain configure with
# another compiler, whose new warnings nobody has seen yet, still builds.
# Third-party headers come in as SYSTEM includes, so their warnings never show.
option(LOCUS_WERROR "Treat the warnings of our own targets as errors" OFF)

function(locus_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion)
  if(LOCUS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
