# Installation in two components, and the packages made from them:
#   Runtime      the commands, their manual pages, the licence and changelog;
#   Development  the static library, its headers, a CMake package config
#                (find_package(zrdconv)) and a pkg-config file (zrdconv.pc).
# The DEB packages follow the components (zrdconv, zrdconv-dev); the TGZ
# holds both; the Windows ZIP holds what a Windows user runs and reads.

set(zrdconv_commands)
if(ZRDCONV_BUILD_PROGRAMS)
  set(zrdconv_commands ZRDCONV ZRDPATCH ZRDGEN ZRDEXPORT)
endif()
set(zrdconv_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/zrdconv)
set(zrdconv_dev_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/zrdconv-dev)

find_program(ZRDCONV_GZIP gzip)
find_program(ZRDCONV_GROFF groff)

if(WIN32)
  # A flat folder: the executables beside a README of their own (the
  # project's README.md is about building on Linux), the licence and the
  # manual pages as HTML, since Windows has no man.
  install(TARGETS ${zrdconv_commands} RUNTIME DESTINATION . COMPONENT Runtime)
  # Its paragraph on the map editor only when the ZIP holds the page,
  # which is decided when the ZIP is made (below).
  install(CODE "set(zrdconv_readme \"${PROJECT_SOURCE_DIR}/cmake/windows/README.txt\")
set(zrdconv_page \"${ZRDCONV_PAGE}\")
set(zrdconv_readme_copy \"${PROJECT_BINARY_DIR}/README.txt\")" COMPONENT Runtime)
  install(SCRIPT cmake/windows/install_readme.cmake COMPONENT Runtime)
  set(zrdconv_page_dir .)
  set(zrdconv_page_component Runtime)  # the ZIP holds what a Windows user runs
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT Runtime)
  # The executables hold libpng and zlib: their licences come with them.
  install(FILES ${zrdconv_png_dir}/LICENSE DESTINATION . RENAME LICENSE-libpng.txt COMPONENT Runtime)
  install(FILES ${zrdconv_zlib_dir}/LICENSE DESTINATION . RENAME LICENSE-zlib.txt COMPONENT Runtime)
  if(NOT ZRDCONV_GROFF)
    message(FATAL_ERROR "The Windows package needs groff for the HTML manual pages: install groff")
  endif()
  foreach(command IN LISTS zrdconv_commands)
    set(html ${PROJECT_BINARY_DIR}/${command}.html)
    add_custom_command(OUTPUT ${html}
      COMMAND ${ZRDCONV_GROFF} -man -Thtml -P-l ${PROJECT_SOURCE_DIR}/man/${command}.1 > ${html}.new
      # groff dates the page when it makes it; the date would change every
      # build of the package.
      COMMAND sed -e "/^<!-- CreationDate: .* -->$/d" ${html}.new > ${html}
      DEPENDS ${PROJECT_SOURCE_DIR}/man/${command}.1 VERBATIM)
    add_custom_target(${command}_html ALL DEPENDS ${html})
    install(FILES ${html} DESTINATION . COMPONENT Runtime)
  endforeach()
else()
  install(TARGETS ${zrdconv_commands} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
  set(zrdconv_page_dir ${CMAKE_INSTALL_DATADIR}/zrdconv)
  set(zrdconv_page_component Page)  # in the TGZ; the DEBs stay as they are
  # Manual pages and the changelog compressed, as Debian wants them; gzip
  # -n leaves out the time stamp, so the packages are reproducible.
  if(NOT ZRDCONV_GZIP)
    message(FATAL_ERROR "Installing needs gzip for the manual pages: install gzip or pass -DZRDCONV_INSTALL=OFF")
  endif()
  configure_file(cmake/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
  set(compressed ${PROJECT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
    COMMAND ${ZRDCONV_GZIP} -9nc ${PROJECT_BINARY_DIR}/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/changelog VERBATIM)
  foreach(command IN LISTS zrdconv_commands)
    set(page ${PROJECT_BINARY_DIR}/${command}.1.gz)
    add_custom_command(OUTPUT ${page}
      COMMAND ${ZRDCONV_GZIP} -9nc ${PROJECT_SOURCE_DIR}/man/${command}.1 > ${page}
      DEPENDS ${PROJECT_SOURCE_DIR}/man/${command}.1 VERBATIM)
    list(APPEND compressed ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
  endforeach()
  add_custom_target(zrdconv_compressed_docs ALL DEPENDS ${compressed})
  foreach(component_dir IN ITEMS "Runtime;${zrdconv_doc_dir}" "Development;${zrdconv_dev_doc_dir}")
    list(GET component_dir 0 component)
    list(GET component_dir 1 dir)
    install(FILES LICENSE DESTINATION ${dir} RENAME copyright COMPONENT ${component})
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${dir} COMPONENT ${component})
  endforeach()
endif()

# The map editor's page, when it has been built (.ci/web): whether it is
# there is told when installing or packaging, not when configuring, since
# the README builds the page after this folder is configured.
install(FILES ${ZRDCONV_PAGE} DESTINATION ${zrdconv_page_dir} COMPONENT ${zrdconv_page_component} OPTIONAL)

# The library for other programs.
include(CMakePackageConfigHelpers)
set(zrdconv_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zrdconv)
install(TARGETS zrdconv_library EXPORT zrdconvTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(FILES ${ZRDCONV_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zrdconv COMPONENT Development)
install(EXPORT zrdconvTargets NAMESPACE zrdconv:: DESTINATION ${zrdconv_cmake_dir} COMPONENT Development)
configure_package_config_file(cmake/zrdconvConfig.cmake.in ${PROJECT_BINARY_DIR}/zrdconvConfig.cmake
  INSTALL_DESTINATION ${zrdconv_cmake_dir})
# Any 1.x accepts a request for 1.y with y <= x.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zrdconvConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zrdconvConfig.cmake ${PROJECT_BINARY_DIR}/zrdconvConfigVersion.cmake
  DESTINATION ${zrdconv_cmake_dir} COMPONENT Development)
# zrdconv.pc finds its prefix from its own place, so an unpacked archive
# works wherever it lies.
file(RELATIVE_PATH zrdconv_pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
# The library is static only, so its users link libpng too: the system's,
# or the one built here from Debian's sources, installed beside it.
set(ZRDCONV_PC_REQUIRES "Requires: libpng")
set(ZRDCONV_PC_BUNDLED "")
if(ZRDCONV_BUNDLED_PNG)
  set(ZRDCONV_PC_REQUIRES "")
  set(ZRDCONV_PC_BUNDLED " -lzrdconv-png -lzrdconv-zlib")
  install(TARGETS zrdconv_png zrdconv_zlib EXPORT zrdconvTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
endif()
configure_file(cmake/zrdconv.pc.in ${PROJECT_BINARY_DIR}/zrdconv.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zrdconv.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)

if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CPACK_PACKAGE_NAME zrdconv)
set(CPACK_ZRDCONV_SOURCE_DATE_EPOCH ${ZRDCONV_SOURCE_DATE_EPOCH})
set(CPACK_PACKAGE_VENDOR "ZRDCONV developers")
# The project has no mail host: this address is a placeholder.
set(CPACK_PACKAGE_CONTACT "ZRDCONV developers <zrdconv@localhost>")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_options.cmake)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64")
  set(CPACK_GENERATOR ZIP)
  # Only what a Windows user runs and reads.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Runtime;/")
else()
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
endif()

# Debian: one package per component, each described in full.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME zrdconv)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME zrdconv-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# Each description's first line is its package's synopsis.
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "convert terrain maps (.ZRD) to grayscale BMP pictures and back
ZRDCONV turns a terrain map file, a 128 x 64 grid of heights 0 to 31 with
a sea level, into an 8-bit grayscale BMP picture in which brighter means
higher. It can lower the terrain to the sea level first, and reports the
gray value of the sea level.
.
ZRDPATCH puts the heights of an edited picture (BMP, PNG, PGM or PPM)
back into a map, so that any paint program becomes a map editor. ZRDGEN
makes a new map, generated terrain from a seed (the same bytes on every
platform, with an exact land share and an optional mirror) or flat land.
ZRDEXPORT shows the land: a PNG picture in the terrain colours, a binary
STL solid to 3D-print, or a binary glTF model for viewers, the same bytes
on every platform. The commands replace their output files safely.")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "terrain map and picture library of ZRDCONV (development files)
A small static C++17 library for programs that read terrain map files
(.ZRD), draw them as gray rasters, encode grayscale BMP pictures in memory
or to a file, read BMP, PNG and PNM pictures back into map heights, and
replace files safely. It comes with a CMake package (find_package(zrdconv))
and a pkg-config file (zrdconv.pc).")
if(NOT ZRDCONV_BUNDLED_PNG)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libpng-dev")  # the library's users link libpng
endif()
if(ZRDCONV_STATIC)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "")
else()
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
