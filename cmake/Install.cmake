# What `cmake --install` puts into a prefix, and the packages made of it.
#
#   lib/ (bin/ for DLLs)   the three shared libraries; quarn_platform has no
#                          headers and no link name: programs reach it only
#                          through the other two
#   include/quarn/burner/  the public headers
#   lib/cmake/videodvd/    the CMake package: videodvd::videodvd, videodvd::datadisc
#   lib/pkgconfig/         quarn-videodvd.pc, quarn-datadisc.pc
#   bin/videodvd           the tool, and share/man/man1/videodvd.1 when help2man is there,
#                          share/bash-completion/completions/videodvd (not on Windows)
#
# Install components: runtime (the libraries), dev (headers, link names, import
# libraries, CMake package, pkg-config files), tool. CPack makes one Debian
# package of each.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VIDEODVD_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/videodvd)

set_target_properties(quarn_videodvd PROPERTIES EXPORT_NAME videodvd)
set_target_properties(quarn_datadisc PROPERTIES EXPORT_NAME datadisc)
set_target_properties(quarn_platform PROPERTIES EXPORT_NAME platform)
# Programs in the build tree may use the names an installed package gives.
add_library(videodvd::videodvd ALIAS quarn_videodvd)
add_library(videodvd::datadisc ALIAS quarn_datadisc)

install(TARGETS quarn_videodvd quarn_datadisc EXPORT videodvdTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The platform library is in the export set only so that a program's link finds
# it as the other two libraries' dependency; it has no link name of its own.
install(TARGETS quarn_platform EXPORT videodvdTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_SKIP
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/quarn DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT dev FILES_MATCHING PATTERN "*.h")

install(EXPORT videodvdTargets NAMESPACE videodvd:: DESTINATION ${VIDEODVD_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/videodvdConfig.cmake.in
  ${PROJECT_BINARY_DIR}/videodvdConfig.cmake INSTALL_DESTINATION ${VIDEODVD_CMAKE_DIR})
# SameMajorVersion: the rule of cmake/SharedLibraries.cmake, by which the major
# version changes exactly when the binary interface breaks.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/videodvdConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/videodvdConfig.cmake ${PROJECT_BINARY_DIR}/videodvdConfigVersion.cmake
  DESTINATION ${VIDEODVD_CMAKE_DIR} COMPONENT dev)

# The pkg-config files name their prefix relative to their own folder, so that an
# installed tree still works after it is moved or unpacked elsewhere.
file(RELATIVE_PATH VIDEODVD_PC_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" VIDEODVD_PC_PREFIX "${VIDEODVD_PC_PREFIX}")
foreach(pc IN ITEMS quarn-videodvd quarn-datadisc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endforeach()

if(TARGET videodvd)
  if(NOT WIN32 AND NOT APPLE)
    file(RELATIVE_PATH tool_to_libraries "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${CMAKE_INSTALL_LIBDIR}")
    set_target_properties(videodvd PROPERTIES INSTALL_RPATH "$ORIGIN/${tool_to_libraries}")
  endif()
  install(TARGETS videodvd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  if(NOT WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/videodvd.bash
      DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME videodvd COMPONENT tool)
  endif()

  # The manual page is the tool's own --help and --version, and each command's
  # --help (tools/man/include.sh), so it cannot drift from them; a cross build
  # cannot run the tool and goes without.
  find_program(VIDEODVD_HELP2MAN help2man)
  if(CMAKE_CROSSCOMPILING)
    message(STATUS "The manual page videodvd.1 is not made: a cross build cannot run the tool")
  elseif(NOT VIDEODVD_HELP2MAN)
    message(WARNING "help2man not found: the manual page videodvd.1 is not made, and neither "
      "cmake --install nor the Debian package has it (install help2man and configure again)")
  else()
    set(videodvd_man_include ${PROJECT_BINARY_DIR}/videodvd.1.include)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/videodvd.1
      COMMAND sh ${PROJECT_SOURCE_DIR}/tools/man/include.sh $<TARGET_FILE:videodvd> ${videodvd_man_include}
      COMMAND ${VIDEODVD_HELP2MAN} --no-info --no-discard-stderr
        "--name=lay out DVD-Video folders and write their disc images" --include=${videodvd_man_include}
        --output=${PROJECT_BINARY_DIR}/videodvd.1 $<TARGET_FILE:videodvd>
      DEPENDS videodvd ${PROJECT_SOURCE_DIR}/tools/man/include.sh VERBATIM)
    add_custom_target(videodvd_man ALL DEPENDS ${PROJECT_BINARY_DIR}/videodvd.1)
    # The tool's suite reads the page it makes.
    if(TARGET test_tools)
      add_dependencies(test_tools videodvd_man)
      target_compile_definitions(test_tools PRIVATE VIDEODVD_MAN_PAGE="${PROJECT_BINARY_DIR}/videodvd.1")
    endif()
    install(FILES ${PROJECT_BINARY_DIR}/videodvd.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  endif()
endif()

# ---------------------------------------------------------------------------
# Debian packages (cpack -G DEB in the build folder): libquarn-videodvdN (the
# libraries), libquarn-videodvd-dev and videodvd (the tool). Their library
# dependencies come from dpkg-shlibdeps; the runtime package declares its own
# shared libraries (shlibs) so that packages built on it depend on it.
set(CPACK_PACKAGE_NAME videodvd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "videodvd maintainers <maintainers@videodvd.invalid>")
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)
set(CPACK_COMPONENTS_ALL runtime dev tool)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tool's libraries are not installed packages yet when it is packaged:
# dpkg-shlibdeps finds them in the build folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_SECTION libs)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libquarn-videodvd${VIDEODVD_SOVERSION})
# Any later release of the same SOVERSION will do for a program built now.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The first line of each description is the package's summary.
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "DVD-Video layout libraries
quarn_videodvd reads the information files of a VIDEO_TS folder and puts
its files in disc order, with the filler sectors that make each file start
where the information files name it. quarn_datadisc holds the node tree and
writes it into a UDF and ISO 9660 disc image.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libquarn-videodvd-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION "DVD-Video layout libraries: development files
The public headers, the CMake package (find_package(videodvd) gives
videodvd::videodvd and videodvd::datadisc) and the pkg-config files
quarn-videodvd and quarn-datadisc.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME videodvd)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOL_DESCRIPTION "Checks DVD-Video folders and writes their disc images
videodvd check, plan, map and image: is a VIDEO_TS folder valid DVD-Video,
where does each file start on the disc, a picture of the layout, and the
disc image itself.")

include(CPack)
