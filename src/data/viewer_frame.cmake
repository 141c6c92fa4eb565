# The viewer's frame picture: viewer_frame.screen compiled by tools/screen_image_compiler.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/viewer_frame.cpp
  COMMAND screen_image_compiler ${CMAKE_CURRENT_SOURCE_DIR}/viewer_frame.screen
          ${CMAKE_CURRENT_BINARY_DIR}/viewer_frame.cpp kViewerFrameImage
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/viewer_frame.screen screen_image_compiler
  COMMENT "Compiling the viewer frame picture")
list(APPEND KVT8_DATA_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/viewer_frame.cpp)
