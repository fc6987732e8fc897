# Checks the binary interface of one ELF shared library of the project:
# - its SONAME is lib<name>.so.<SOVERSION>;
# - it exports exactly the functions its headers mark with its export macro
#   (QUARN_VIDEODVD_API, QUARN_DATADISC_API in the public headers; for the platform
#   library QUARN_PLATFORM_API in platform/Platform.h, all in quarn::platform): every
#   one of them, and no other symbol, whether an internal function given default
#   visibility or a standard-library template instantiated in the library;
# - it needs only the system's C and C++ run-time libraries and the project's
#   libraries below it.
#
#   cmake -DOBJDUMP=... -DNM=... -DCXXFILT=... -DLIBRARY=... -DSURFACE=VIDEODVD|DATADISC|PLATFORM
#         -DSOVERSION=... -DPUBLIC_HEADERS=... -DPLATFORM_HEADER=... -P check_elf_exports.cmake

foreach(var OBJDUMP NM CXXFILT LIBRARY SURFACE SOVERSION PUBLIC_HEADERS PLATFORM_HEADER)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/public_surface.cmake")
read_public_surface("${PUBLIC_HEADERS}")
read_platform_surface("${PLATFORM_HEADER}")
message(STATUS "marked for ${SURFACE}: ${marked_${SURFACE}}")

get_filename_component(library_file "${LIBRARY}" NAME)
set(problems "")

execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed: ${rc}")
endif()
string(REGEX REPLACE "^(lib[^.]+\\.so)(\\..*)?$" "\\1" link_name "${library_file}")
set(expected_soname "${link_name}.${SOVERSION}")
if(dump MATCHES "\n[ \t]*SONAME[ \t]+([^\n]+)")
  string(STRIP "${CMAKE_MATCH_1}" soname)
  message(STATUS "${library_file}: SONAME ${soname}")
  if(NOT soname STREQUAL expected_soname)
    list(APPEND problems "SONAME is ${soname}, not ${expected_soname}")
  endif()
else()
  list(APPEND problems "no SONAME")
endif()

# The C and C++ run-time libraries, the sanitizers' in a sanitizer build, and the
# project's own libraries below this one.
set(allowed_needed "^libc\\.so\\." "^libm\\.so\\." "^libstdc\\+\\+\\.so\\." "^libgcc_s\\.so\\."
  "^ld-linux[-a-z0-9_]*\\.so\\." "^libasan\\.so\\." "^libubsan\\.so\\.")
if(SURFACE STREQUAL "VIDEODVD")
  # and the burning library, where the build burns.
  list(APPEND allowed_needed "^libquarn_datadisc\\.so\\.${SOVERSION}$" "^libquarn_platform\\.so\\.${SOVERSION}$"
    "^libburn\\.so\\.4$")
elseif(SURFACE STREQUAL "DATADISC")
  list(APPEND allowed_needed "^libquarn_platform\\.so\\.${SOVERSION}$")
endif()
string(REGEX MATCHALL "\n[ \t]*NEEDED[ \t]+[^\n]+" needed_rows "${dump}")
foreach(row IN LISTS needed_rows)
  string(REGEX REPLACE "^\n[ \t]*NEEDED[ \t]+" "" needed "${row}")
  string(STRIP "${needed}" needed)
  message(STATUS "${library_file}: NEEDED ${needed}")
  set(known FALSE)
  foreach(pattern IN LISTS allowed_needed)
    if(needed MATCHES "${pattern}")
      set(known TRUE)
    endif()
  endforeach()
  if(NOT known)
    list(APPEND problems "needs a library it should not: ${needed}")
  endif()
endforeach()

# The defined symbols of the dynamic symbol table, demangled: "name type value size".
execute_process(COMMAND "${NM}" -D --defined-only -P "${LIBRARY}" OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${LIBRARY} failed: ${rc}")
endif()
string(REGEX MATCHALL "[^\n]+" rows "${table}")
set(mangled "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE " .*$" "" name "${row}")
  list(APPEND mangled "${name}")
endforeach()
demangle_names("${mangled}" "${library_file}" exports)
message(STATUS "${library_file} exports:")
foreach(name IN LISTS exports)
  message(STATUS "  ${name}")
  public_export("${name}" ${SURFACE} owned)
  if(NOT owned)
    list(APPEND problems "export outside the public surface: ${name}")
  endif()
endforeach()

foreach(function IN LISTS marked_${SURFACE})
  set(found FALSE)
  foreach(name IN LISTS exports)
    if(SURFACE STREQUAL "PLATFORM")
      set(pattern "^quarn::platform::${function}${abi_tags}")
    else()
      set(pattern "^quarn::burner::([A-Za-z_][A-Za-z0-9_]*::)?${function}${abi_tags}")
    endif()
    if(name MATCHES "${pattern}")
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    list(APPEND problems "marked in the headers but not exported: ${function}")
  endif()
endforeach()
if(NOT marked_${SURFACE})
  list(APPEND problems "the headers mark no function for ${SURFACE}")
endif()

# One line per problem, unwrapped, so that a test can look for it.
foreach(problem IN LISTS problems)
  message("${library_file}: ${problem}")
endforeach()
list(LENGTH problems problem_count)
if(problem_count GREATER 0)
  message(FATAL_ERROR "${library_file}: ${problem_count} problem(s) with its binary interface")
endif()
