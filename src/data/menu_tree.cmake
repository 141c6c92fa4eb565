# The menu tree: menu_tree.menu packed by tools/menu_tree_compiler.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/menu_tree.cpp
  COMMAND menu_tree_compiler ${CMAKE_CURRENT_SOURCE_DIR}/menu_tree.menu
          ${CMAKE_CURRENT_BINARY_DIR}/menu_tree.cpp
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/menu_tree.menu menu_tree_compiler
  COMMENT "Packing the menu tree")
list(APPEND KVT8_DATA_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/menu_tree.cpp)
