# The Debian package, built by CPack from the install rules (cmake/Install.cmake):
# `cpack` in the build folder, or ./package, writes kvt8_<version>_<arch>.deb there.
# Its dependencies come from the binaries through dpkg-shlibdeps.

# The package's changelog names its version; it must be the project's.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog kvt8_changelog_top LIMIT_COUNT 1)
if(NOT kvt8_changelog_top MATCHES "^kvt8 \\(${PROJECT_VERSION}\\) ")
  message(WARNING "packaging/changelog does not start with an entry for ${PROJECT_VERSION}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvt8)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_PACKAGE_CONTACT "the kvt8 developers <kvt8@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader of issue #8 of the KVT disk magazine")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "The reader program of one issue of an electronic magazine, as it ran on the\n"
  "80x25 colour text screen: the logo picture with a framed main menu, cascading\n"
  "submenus of articles, a full-screen article viewer, background FM music on an\n"
  "emulated OPL2 chip, and a block-graphics credits text at exit.\n"
  "\n"
  "kvt8 runs in a terminal; kvt8-window shows the same reader in a window as a\n"
  "VGA text screen. The issue's 31 articles come with it.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sound output loads these at run time; without them the reader runs silent.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpulse0, libsdl2-2.0-0")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Only the install rules' own folders, not every parent of them, with 0755 and root.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
