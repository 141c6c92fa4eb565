# The web build: Debian's emscripten, called through the wrappers beside this file.
# Programs built here run under node: Node 20 refuses emcmake's own emulator flag, and
# its experimental fetch must be off for emscripten's loader to read the .wasm from disk.
set(CMAKE_C_COMPILER ${CMAKE_CURRENT_LIST_DIR}/emcc CACHE FILEPATH "emcc through its wrapper")
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/em++ CACHE FILEPATH "em++ through its wrapper")
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/node --no-experimental-fetch
  CACHE STRING "node for the programs built to wasm")
# Nothing of the host's libraries may reach the wasm build.
set(ENV{PKG_CONFIG_LIBDIR} "")
set(ENV{PKG_CONFIG_PATH} "")
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
