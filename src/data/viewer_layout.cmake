# The viewer's layout record: viewer_layout.txt compiled by tools/viewer_layout_compiler.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/viewer_layout.cpp
  COMMAND viewer_layout_compiler ${CMAKE_CURRENT_SOURCE_DIR}/viewer_layout.txt
          ${CMAKE_CURRENT_BINARY_DIR}/viewer_layout.cpp
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/viewer_layout.txt viewer_layout_compiler
  COMMENT "Compiling the viewer layout")
list(APPEND KVT8_DATA_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/viewer_layout.cpp)
