# Where everything goes on `cmake --install`, laid out as Debian lays out games:
# the programs in games/, their data in share/games/kvt8/. The front ends find the
# articles at ../share/games/kvt8/magazine from their own folder, so this layout is
# fixed relative to the prefix; only the prefix moves.
include(GNUInstallDirs)

set(KVT8_INSTALL_GAMESDIR games)
set(KVT8_INSTALL_MAGAZINEDIR ${CMAKE_INSTALL_DATAROOTDIR}/games/kvt8/magazine)
set(KVT8_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kvt8)
set(KVT8_INSTALL_MAN6DIR ${CMAKE_INSTALL_DATAROOTDIR}/man/man6)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(kvt8_readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(staged_dir ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS kvt8 RUNTIME DESTINATION ${KVT8_INSTALL_GAMESDIR})
if(TARGET kvt8-window)
  install(TARGETS kvt8-window RUNTIME DESTINATION ${KVT8_INSTALL_GAMESDIR})
endif()

# The articles: the whole folder, since their names hold '#', which a CMake list of
# unquoted names cannot.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/magazine/ DESTINATION ${KVT8_INSTALL_MAGAZINEDIR}
  FILE_PERMISSIONS ${kvt8_readable})

# Compressed files are made at build time, with no time stamp in them (gzip -n), so
# the same sources give the same package.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
function(kvt8_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${GZIP_EXECUTABLE} -9nc ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${output}")
endfunction()

# The manual page, for both programs; kvt8-window's is a link to it.
configure_file(${packaging_dir}/kvt8.6 ${staged_dir}/kvt8.6 @ONLY)
kvt8_gzip(${staged_dir}/kvt8.6 ${staged_dir}/kvt8.6.gz)
kvt8_gzip(${packaging_dir}/changelog ${staged_dir}/changelog.gz)
add_custom_target(kvt8_packaging_files ALL DEPENDS ${staged_dir}/kvt8.6.gz ${staged_dir}/changelog.gz)
install(FILES ${staged_dir}/kvt8.6.gz DESTINATION ${KVT8_INSTALL_MAN6DIR} PERMISSIONS ${kvt8_readable})

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${packaging_dir}/copyright ${staged_dir}/changelog.gz
  DESTINATION ${KVT8_INSTALL_DOCDIR} PERMISSIONS ${kvt8_readable})

# The icon: the big red "8" of the logo screen (cells 50 to 63 of rows 5 to 19), made
# by tools/icon_maker in the hicolor sizes. Built always, so the build tries the
# tool; installed beside the desktop entry.
set(KVT8_ICON_SIZES 48 64 128 256)
set(kvt8_icons "")
foreach(size ${KVT8_ICON_SIZES})
  set(icon ${staged_dir}/icons/${size}x${size}/kvt8.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${staged_dir}/icons/${size}x${size}
    COMMAND icon_maker --crop 50,5,14,15 --size ${size} ${icon}
    DEPENDS icon_maker
    COMMENT "Drawing the ${size}x${size} icon")
  list(APPEND kvt8_icons ${icon})
endforeach()
add_custom_target(kvt8_icons ALL DEPENDS ${kvt8_icons})

if(TARGET kvt8-window)
  foreach(size ${KVT8_ICON_SIZES})
    install(FILES ${staged_dir}/icons/${size}x${size}/kvt8.png PERMISSIONS ${kvt8_readable}
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  file(CREATE_LINK kvt8.6.gz ${staged_dir}/kvt8-window.6.gz SYMBOLIC)
  install(FILES ${staged_dir}/kvt8-window.6.gz DESTINATION ${KVT8_INSTALL_MAN6DIR})
  install(FILES ${packaging_dir}/kvt8.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications
    PERMISSIONS ${kvt8_readable})
endif()
