# AdPlug and libbinio compiled to wasm from Debian's own source packages. The sources
# are fetched and unpacked once into <build>/deps (fetch_debian_source.sh) and their
# objects stay in this build tree, so later builds reuse both. The result stands in for
# the native PkgConfig::ADPLUG target, so the core includes <adplug/...> as it does
# natively.
# AdPlug has OPL emulators written in C.
enable_language(C)
set(KVT8_WASM_DEPS_DIR ${CMAKE_BINARY_DIR}/deps)
file(GLOB adplug_tree ${KVT8_WASM_DEPS_DIR}/src/adplug-*/src/adplug.cpp)
file(GLOB binio_tree ${KVT8_WASM_DEPS_DIR}/src/libbinio-*/src/binio.h.in)
if(NOT adplug_tree OR NOT binio_tree)
  message(STATUS "Fetching Debian's adplug and libbinio sources into ${KVT8_WASM_DEPS_DIR}")
  execute_process(
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/fetch_debian_source.sh ${KVT8_WASM_DEPS_DIR} adplug libbinio
    RESULT_VARIABLE fetch_result)
  if(NOT fetch_result EQUAL 0)
    message(FATAL_ERROR "Could not fetch Debian's adplug and libbinio sources with apt-get "
      "source (needs dpkg-dev and the Debian archive)")
  endif()
  file(GLOB adplug_tree ${KVT8_WASM_DEPS_DIR}/src/adplug-*/src/adplug.cpp)
  file(GLOB binio_tree ${KVT8_WASM_DEPS_DIR}/src/libbinio-*/src/binio.h.in)
endif()
list(GET adplug_tree 0 adplug_tree)
list(GET binio_tree 0 binio_tree)
get_filename_component(adplug_src ${adplug_tree} DIRECTORY)
get_filename_component(binio_src ${binio_tree} DIRECTORY)

# The headers as the system installs them: <adplug/*.h>, and libbinio's folder on the
# include path (AdPlug's headers include <binio.h>).
set(wasm_include ${KVT8_WASM_DEPS_DIR}/include)
file(GLOB adplug_headers ${adplug_src}/*.h)
file(COPY ${adplug_headers} DESTINATION ${wasm_include}/adplug)
file(GLOB binio_headers ${binio_src}/*.h)
file(COPY ${binio_headers} DESTINATION ${wasm_include}/libbinio)
# binio.h as its configure writes it for a C++ with strings, iostreams, an ISO
# library, long long and long double: what Debian's libbinio-dev has.
file(READ ${binio_src}/binio.h.in binio_h)
foreach(pair "ENABLE_STRING=1" "ENABLE_IOSTREAM=1" "ISO_STDLIB=1" "WITH_MATH=1"
             "TYPE_INT=long long" "TYPE_FLOAT=long double")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 key)
  list(GET pair 1 value)
  string(REPLACE "@${key}@" "${value}" binio_h "${binio_h}")
endforeach()
file(CONFIGURE OUTPUT ${wasm_include}/libbinio/binio.h CONTENT "${binio_h}" @ONLY)

add_library(kvt8_wasm_binio STATIC
  ${binio_src}/binio.cpp ${binio_src}/binfile.cpp ${binio_src}/binstr.cpp ${binio_src}/binwrap.cpp)
target_include_directories(kvt8_wasm_binio SYSTEM PUBLIC ${wasm_include}/libbinio)

# AdPlug's library sources, as its Makefile.am lists them.
file(READ ${adplug_src}/../Makefile.am adplug_makefile)
string(REGEX MATCH "src_libadplug_la_SOURCES[ \t]*=([^\n]*\\\\\n)*[^\n]*" adplug_list "${adplug_makefile}")
string(REGEX MATCHALL "src/[A-Za-z0-9_]+\\.c(pp)?" adplug_files "${adplug_list}")
list(TRANSFORM adplug_files PREPEND ${adplug_src}/../)
if(NOT adplug_files)
  message(FATAL_ERROR "No AdPlug sources listed in ${adplug_src}/../Makefile.am")
endif()
# Without the registry of players: see adplug_without_registry.cpp.
list(FILTER adplug_files EXCLUDE REGEX "/src/adplug\\.cpp$")
add_library(kvt8_wasm_adplug STATIC ${adplug_files}
  ${CMAKE_CURRENT_LIST_DIR}/adplug_without_registry.cpp)
target_include_directories(kvt8_wasm_adplug PRIVATE ${adplug_src})
# As its Makefile.am builds it: stricmp is the C library's strcasecmp.
target_compile_definitions(kvt8_wasm_adplug PRIVATE stricmp=strcasecmp)
target_include_directories(kvt8_wasm_adplug SYSTEM PUBLIC ${wasm_include})
target_link_libraries(kvt8_wasm_adplug PUBLIC kvt8_wasm_binio)
# Third-party code: its own warnings are not ours to fix. It is written for the C++
# of its day (`register` variables), as Debian's g++ still takes it.
foreach(lib kvt8_wasm_binio kvt8_wasm_adplug)
  target_compile_options(${lib} PRIVATE -w -O3)
  set_target_properties(${lib} PROPERTIES CXX_STANDARD 14 CXX_EXTENSIONS ON)
endforeach()

add_library(PkgConfig::ADPLUG INTERFACE IMPORTED)
target_link_libraries(PkgConfig::ADPLUG INTERFACE kvt8_wasm_adplug)

# The page's song module (src/frontends/web/song) builds the few sources its D00 player
# on Nuked OPL3 needs once more, without exceptions: it runs on the page's audio
# thread without emscripten's JavaScript runtime, which exceptions would call through.
# Same sources, same -O3: the same samples as the library above and the native one.
set(song_adplug_files d00.cpp player.cpp nemuopl.cpp nukedopl.c fprovide.cpp debug.c)
list(TRANSFORM song_adplug_files PREPEND ${adplug_src}/)
add_library(kvt8_wasm_song_adplug STATIC ${song_adplug_files}
  ${binio_src}/binio.cpp ${binio_src}/binstr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adplug_without_registry.cpp)
target_include_directories(kvt8_wasm_song_adplug PRIVATE ${adplug_src})
target_include_directories(kvt8_wasm_song_adplug SYSTEM PUBLIC ${wasm_include}
  ${wasm_include}/libbinio)
target_compile_definitions(kvt8_wasm_song_adplug PRIVATE stricmp=strcasecmp)
target_compile_options(kvt8_wasm_song_adplug PRIVATE -w -O3 -fno-exceptions)
set_target_properties(kvt8_wasm_song_adplug PROPERTIES CXX_STANDARD 14 CXX_EXTENSIONS ON)
