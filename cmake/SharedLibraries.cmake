# The three shared libraries as a program sees them: their versions, names and
# exported symbols.
#
# Binary interface rule: the libraries' SOVERSION is the project's major
# version, and the major version is raised exactly when the binary interface
# breaks (a virtual function moved or removed, a record's layout or an exported
# function's signature changed). Additions that keep the interface (new
# operations after the given ones in a virtual table, new exported functions)
# raise the minor version. A program linked against any x.y.z therefore runs
# with every later x.*; the CMake package's version file says the same
# (SameMajorVersion).
set(VIDEODVD_SOVERSION ${PROJECT_VERSION_MAJOR})
set(VIDEODVD_SHARED_LIBRARIES quarn_platform quarn_datadisc quarn_videodvd)
set_target_properties(${VIDEODVD_SHARED_LIBRARIES} PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${VIDEODVD_SOVERSION})

# The public headers are C++17; a program that links either library compiles as such.
target_compile_features(quarn_datadisc INTERFACE cxx_std_17)
target_compile_features(quarn_videodvd INTERFACE cxx_std_17)

# videodvd_export_only(TARGET MAP): link the ELF shared library TARGET with the
# version script MAP (cmake/exports-*.map), which keeps the standard library's
# template instantiations out of its dynamic symbol table. Visibility decides the
# rest; tests/platform/check_elf_exports.cmake checks the outcome.
function(videodvd_export_only target map)
  if(WIN32 OR APPLE)
    return()
  endif()
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map}")
endfunction()
videodvd_export_only(quarn_platform ${PROJECT_SOURCE_DIR}/cmake/exports-platform.map)
videodvd_export_only(quarn_datadisc ${PROJECT_SOURCE_DIR}/cmake/exports-burner.map)
videodvd_export_only(quarn_videodvd ${PROJECT_SOURCE_DIR}/cmake/exports-burner.map)

# An installed library finds quarn_platform beside itself, wherever the prefix
# was copied to; the linker follows the same path when a program links against
# the installed libraries without naming quarn_platform.
if(NOT WIN32 AND NOT APPLE)
  set_target_properties(${VIDEODVD_SHARED_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()
