# The web build (EMSCRIPTEN): the portable core, the compiled-in data and the web front
# end compiled to wasm. The native-only parts (GTest, benchmark, SDL2, libvterm,
# libpng, the terminal and window front ends) stay out of it.
include(ExternalProject)

# C++ exceptions as JavaScript exceptions: they work together with ASYNCIFY, which the
# page needs to give the browser its event loop back while the program waits.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# No threads in the page: the sound card is driven from the program's thread.
add_library(Threads::Threads INTERFACE IMPORTED)
include(${CMAKE_CURRENT_LIST_DIR}/WasmAdplug.cmake)

# The generators src/data runs, by the names of their folders in tools/.
set(KVT8_WEB_GENERATORS menu_tree_compiler exit_text_compiler screen_image_compiler
  viewer_layout_compiler song_compiler)
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/generators ${CMAKE_BINARY_DIR}/generators)

# The VGA font compiler, built natively (it needs FreeType) and known here by its own name,
# so a custom command can run `vga_font_compiler` in either build.
set(host_tools_dir ${CMAKE_BINARY_DIR}/host-tools)
ExternalProject_Add(kvt8_host_tools
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/host_tools
  BINARY_DIR ${host_tools_dir}
  CMAKE_ARGS -DKVT8_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_COMPILER=c++ -DCMAKE_TOOLCHAIN_FILE= -DKVT8_WERROR=${KVT8_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${host_tools_dir}/vga_font_compiler/vga_font_compiler)
add_executable(vga_font_compiler IMPORTED GLOBAL)
set_target_properties(vga_font_compiler PROPERTIES
  IMPORTED_LOCATION ${host_tools_dir}/vga_font_compiler/vga_font_compiler
  CROSSCOMPILING_EMULATOR "")
add_dependencies(vga_font_compiler kvt8_host_tools)

enable_testing()
set(KVT8_WEB_FRONTENDS kit vga web)
add_subdirectory(src)
add_subdirectory(tests/web)
