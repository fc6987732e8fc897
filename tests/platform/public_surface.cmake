# What the headers declare as a library's binary interface, for the export
# checks of the DLLs (check_dll_exports.cmake) and of the ELF libraries
# (check_elf_exports.cmake). Included, not run.
#
# read_public_surface(HEADERS_DIR) sets, in the caller's scope:
#   public_classes     the classes and records of the public headers
#   marked_VIDEODVD    the functions the public headers mark QUARN_VIDEODVD_API
#   marked_DATADISC    the same for QUARN_DATADISC_API
# read_platform_surface(HEADER) sets marked_PLATFORM: the functions of the
# platform header marked QUARN_PLATFORM_API.
# public_export(NAME LIBRARY OUT) sets OUT to TRUE when the demangled export NAME
# is one of those functions of LIBRARY (VIDEODVD, DATADISC or PLATFORM).

# The name of each function that `text` marks with QUARN_<library>_API.
function(read_marked text library out_var)
  string(REGEX MATCHALL "\n[ \t]*QUARN_${library}_API[^(;#\n]*[ \t*&](operator=|[A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(" marks "${text}")
  set(names "")
  foreach(mark IN LISTS marks)
    string(REGEX REPLACE "^.*[ \t*&](operator=|[A-Za-z_][A-Za-z0-9_]*)[ \t]*\\($" "\\1" name "${mark}")
    list(APPEND names "${name}")
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

function(read_public_surface headers_dir)
  file(GLOB public_headers "${headers_dir}/*.h")
  set(classes "")
  set(videodvd "")
  set(datadisc "")
  foreach(header IN LISTS public_headers)
    file(READ "${header}" text)
    string(REGEX MATCHALL "(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t\n]*[:{]" decls "${text}")
    foreach(decl IN LISTS decls)
      string(REGEX REPLACE "^(class|struct)[ \t]+([A-Za-z_][A-Za-z0-9_]*).*$" "\\2" name "${decl}")
      list(APPEND classes "${name}")
    endforeach()
    read_marked("${text}" VIDEODVD names)
    list(APPEND videodvd ${names})
    read_marked("${text}" DATADISC names)
    list(APPEND datadisc ${names})
  endforeach()
  list(REMOVE_DUPLICATES classes)
  list(REMOVE_DUPLICATES videodvd)
  list(REMOVE_DUPLICATES datadisc)
  set(public_classes "${classes}" PARENT_SCOPE)
  set(marked_VIDEODVD "${videodvd}" PARENT_SCOPE)
  set(marked_DATADISC "${datadisc}" PARENT_SCOPE)
endfunction()

function(read_platform_surface header)
  file(READ "${header}" text)
  read_marked("${text}" PLATFORM names)
  set(marked_PLATFORM "${names}" PARENT_SCOPE)
endfunction()

# A name's demangled form may carry ABI tags before its parameters
# ("GetTempPath[abi:cxx11](unsigned int)").
set(abi_tags "(\\[abi:[A-Za-z0-9_]+\\])*\\(")

# Demangles the symbol names of the list `mangled` with CXXFILT (through a file
# named after `stem`) into the list `out_var`.
function(demangle_names mangled stem out_var)
  set(demangled "")
  if(mangled)
    string(REPLACE ";" "\n" names "${mangled}")
    set(names_file "${CMAKE_CURRENT_BINARY_DIR}/${stem}.exports.txt")
    file(WRITE "${names_file}" "${names}\n")
    execute_process(COMMAND "${CXXFILT}" INPUT_FILE "${names_file}" OUTPUT_VARIABLE plain RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${CXXFILT} failed: ${rc}")
    endif()
    string(STRIP "${plain}" plain)
    # List separators inside demangled names would split them.
    string(REPLACE ";" "," plain "${plain}")
    string(REPLACE "\n" ";" demangled "${plain}")
  endif()
  set(${out_var} "${demangled}" PARENT_SCOPE)
endfunction()

function(public_export name library out_var)
  set(owned FALSE)
  if(library STREQUAL "PLATFORM")
    foreach(function IN LISTS marked_PLATFORM)
      if(name MATCHES "^quarn::platform::${function}${abi_tags}")
        set(owned TRUE)
      endif()
    endforeach()
  else()
    # Free in quarn::burner or a member of a public class.
    foreach(function IN LISTS marked_${library})
      if(name MATCHES "^quarn::burner::${function}${abi_tags}")
        set(owned TRUE)
      endif()
      foreach(class IN LISTS public_classes)
        if(name MATCHES "^quarn::burner::${class}::${function}${abi_tags}")
          set(owned TRUE)
        endif()
      endforeach()
    endforeach()
  endif()
  set(${out_var} ${owned} PARENT_SCOPE)
endfunction()
