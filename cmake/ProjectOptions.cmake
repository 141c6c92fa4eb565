# Compiler settings every project target shares: warnings, and the sanitizer build.
add_library(kvt8_options INTERFACE)
target_compile_options(kvt8_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow
  -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast
  -Woverloaded-virtual -Wimplicit-fallthrough)
if(KVT8_WERROR)
  target_compile_options(kvt8_options INTERFACE -Werror)
endif()
if(KVT8_SANITIZE)
  target_compile_options(kvt8_options INTERFACE -fsanitize=address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(kvt8_options INTERFACE -fsanitize=address,undefined)
endif()
