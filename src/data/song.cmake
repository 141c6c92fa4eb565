# The background song: song.score compiled by tools/song_compiler into a D00 module.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/song_module.cpp
  COMMAND song_compiler ${CMAKE_CURRENT_SOURCE_DIR}/song.score
          ${CMAKE_CURRENT_BINARY_DIR}/song_module.cpp
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/song.score song_compiler
  COMMENT "Compiling the background song")
list(APPEND KVT8_DATA_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/song_module.cpp)
