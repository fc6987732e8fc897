# Fails when an #include runs against the layering of the code:
#
#   platform <- io <- fileaccess <- ifo <- layout <- verify <- burn
#   include, platform <- datadisc/tree <- datadisc/format
#                     <- datadisc/writer, datadisc/reader <- datadisc/facade
#   tools on top, through the public headers only
#
# A folder may include its own headers and those of the folders below it that
# it needs, and only platform/ includes an operating system's headers. The
# writer and the reader of the data disc never include each other; every file
# of datadisc/ lies in one of its parts. A file is checked as part of the
# deepest listed folder that holds it. Run as
#   cmake -DSOURCE_DIR=<root> -P check_includes.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# folder -> the include prefixes it may use
set(allowed_include/quarn/burner "quarn/burner")
set(allowed_platform "platform")
set(allowed_io "io;platform")
set(allowed_fileaccess "fileaccess;io;quarn/burner")
set(allowed_ifo "ifo;fileaccess;io;quarn/burner")
set(allowed_layout "layout;ifo;fileaccess;io;quarn/burner")
set(allowed_verify "verify;layout;ifo;fileaccess;io;quarn/burner")
set(allowed_burn "burn;verify;layout;ifo;fileaccess;io;platform;quarn/burner")
set(allowed_datadisc/tree "datadisc/tree;platform;quarn/burner")
set(allowed_datadisc/format "datadisc/format;datadisc/tree;quarn/burner")
set(allowed_datadisc/writer "datadisc/writer;datadisc/format;datadisc/tree;platform;quarn/burner")
set(allowed_datadisc/reader "datadisc/reader;datadisc/format;datadisc/tree;platform;quarn/burner")
set(allowed_datadisc/facade "datadisc/facade;datadisc/writer;datadisc/reader;datadisc/tree;quarn/burner")
set(allowed_tools "tools;quarn/burner")
set(datadisc_parts datadisc/tree datadisc/format datadisc/writer datadisc/reader datadisc/facade)
set(folders include/quarn/burner platform io fileaccess ifo layout verify burn datadisc ${datadisc_parts} tools)
# Folders whose files all belong to a folder below them.
set(parts_only datadisc)
# Headers of an operating system (or of a standard library part that reaches
# it behind the platform layer's back); the libraries see them only in platform/.
set(os_headers_regex "^(windows|winbase|shellapi|shlwapi|io|direct|unistd|fcntl|dirent|langinfo|strings|pthread|dlfcn|filesystem)(\\.h)?$|^sys/")
set(library_folders include/quarn/burner io fileaccess ifo layout verify burn datadisc ${datadisc_parts})

set(violations "")
set(files_checked 0)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${source}")
    # A file in a listed folder below this one is checked with that folder.
    set(deeper FALSE)
    foreach(other IN LISTS folders)
      string(LENGTH "${folder}/" folder_length)
      string(SUBSTRING "${other}/" 0 ${folder_length} other_head)
      string(LENGTH "${other}/" other_length)
      string(SUBSTRING "${relative}" 0 ${other_length} relative_head)
      if(NOT other STREQUAL folder AND other_head STREQUAL "${folder}/" AND relative_head STREQUAL "${other}/")
        set(deeper TRUE)
      endif()
    endforeach()
    if(deeper)
      continue()
    endif()
    math(EXPR files_checked "${files_checked} + 1")
    list(FIND parts_only "${folder}" is_parts_only)
    if(NOT is_parts_only EQUAL -1)
      list(APPEND violations "${relative}: lies in ${folder}/ but in none of its parts")
      continue()
    endif()
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(target "${CMAKE_MATCH_1}")
        set(ok FALSE)
        foreach(prefix IN LISTS allowed_${folder})
          string(LENGTH "${prefix}/" prefix_length)
          string(SUBSTRING "${target}" 0 ${prefix_length} head)
          if(head STREQUAL "${prefix}/")
            set(ok TRUE)
          endif()
        endforeach()
        if(NOT ok)
          list(APPEND violations "${relative}: #include \"${target}\" (${folder}/ may include: ${allowed_${folder}})")
        endif()
      elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
        set(target "${CMAKE_MATCH_1}")
        list(FIND library_folders "${folder}" is_library)
        if(NOT is_library EQUAL -1 AND target MATCHES "${os_headers_regex}")
          list(APPEND violations "${relative}: #include <${target}> (only platform/ reaches the system)")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(files_checked EQUAL 0)
  message(FATAL_ERROR "no source file found below ${SOURCE_DIR}")
endif()
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "includes against the layering:\n  ${text}")
endif()
message(STATUS "${files_checked} files: every #include follows the layering")
