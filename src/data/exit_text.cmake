# The credits text printed at exit: exit_text.txt encoded by tools/exit_text_compiler.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/exit_text.cpp
  COMMAND exit_text_compiler ${CMAKE_CURRENT_SOURCE_DIR}/exit_text.txt
          ${CMAKE_CURRENT_BINARY_DIR}/exit_text.cpp
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/exit_text.txt exit_text_compiler
  COMMENT "Encoding the credits text")
list(APPEND KVT8_DATA_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/exit_text.cpp)
