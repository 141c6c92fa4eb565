# The logo picture shown under the menus: main_screen.screen compiled by tools/screen_image_compiler.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/main_screen.cpp
  COMMAND screen_image_compiler ${CMAKE_CURRENT_SOURCE_DIR}/main_screen.screen
          ${CMAKE_CURRENT_BINARY_DIR}/main_screen.cpp kMainScreenImage
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/main_screen.screen screen_image_compiler
  COMMENT "Compiling the main screen picture")
list(APPEND KVT8_DATA_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/main_screen.cpp)
