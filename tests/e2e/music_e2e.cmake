# The end-to-end test of kvt8's sound, through SDL's disk audio driver. Included
# once the whole project has been read (from src/frontends/sound), since it needs
# the kvt8 executable and the pty harness of this folder.
if(NOT TARGET PkgConfig::VTERM)
  return()
endif()
add_executable(kvt8_music_e2e ${PROJECT_SOURCE_DIR}/tests/e2e/music_sound.e2e.cpp)
target_include_directories(kvt8_music_e2e PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(kvt8_music_e2e PRIVATE kvt8_options PkgConfig::VTERM GTest::gtest_main)
target_compile_definitions(kvt8_music_e2e PRIVATE
  KVT8_EXECUTABLE="$<TARGET_FILE:kvt8>" KVT8_MAGAZINE_DIR="${PROJECT_SOURCE_DIR}/magazine")
add_dependencies(kvt8_music_e2e kvt8)
gtest_discover_tests(kvt8_music_e2e DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60 LABELS e2e)
