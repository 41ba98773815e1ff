# Our own targets build with every warning as an error; third-party headers
# come in as SYSTEM includes, so their warnings never stop the build.
function(locus_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Werror)
endfunction()
