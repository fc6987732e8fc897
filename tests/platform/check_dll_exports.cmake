# Checks the binary interface of the two Windows DLLs with objdump -p:
# - each exports its factories and (the video-disc DLL) the copy assignments of the
#   shared records;
# - nothing else: every export is a function that the public headers mark with the
#   library's export macro, and every function so marked is exported;
# - the platform DLL exports exactly the functions that platform/Platform.h marks
#   QUARN_PLATFORM_API;
# - each imports only system DLLs (and the video-disc DLL the data-disc DLL), so no
#   compiler run-time DLL has to travel with them.
#
#   cmake -DOBJDUMP=... -DCXXFILT=... -DVIDEODVD_DLL=... -DDATADISC_DLL=... -DPLATFORM_DLL=...
#         -DPUBLIC_HEADERS=... -DPLATFORM_HEADER=... -P check_dll_exports.cmake

foreach(var OBJDUMP CXXFILT VIDEODVD_DLL DATADISC_DLL PLATFORM_DLL PUBLIC_HEADERS PLATFORM_HEADER)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(failures "")

include("${CMAKE_CURRENT_LIST_DIR}/public_surface.cmake")
read_public_surface("${PUBLIC_HEADERS}")
read_platform_surface("${PLATFORM_HEADER}")
message(STATUS "public classes: ${public_classes}")
message(STATUS "marked for quarn_videodvd: ${marked_VIDEODVD}")
message(STATUS "marked for quarn_datadisc: ${marked_DATADISC}")
message(STATUS "marked for quarn_platform: ${marked_PLATFORM}")

# Reads the export names (demangled) and the imported DLL names of `dll`.
function(read_dll dll exports_var imports_var)
  execute_process(COMMAND "${OBJDUMP}" -p "${dll}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${dll} failed: ${rc}")
  endif()
  # The name table follows "[Ordinal/Name Pointer] Table" and lists "[ n] name".
  string(FIND "${dump}" "[Ordinal/Name Pointer] Table" start)
  set(mangled "")
  if(start GREATER -1)
    string(SUBSTRING "${dump}" ${start} -1 table)
    string(REGEX MATCHALL "\n[ \t]*\\[[ 0-9]+\\] [^\n]+" rows "${table}")
    foreach(row IN LISTS rows)
      string(REGEX REPLACE "^\n[ \t]*\\[[ 0-9]+\\] " "" name "${row}")
      list(APPEND mangled "${name}")
    endforeach()
  endif()
  get_filename_component(dll_name "${dll}" NAME)
  demangle_names("${mangled}" "${dll_name}" demangled)
  string(REGEX MATCHALL "DLL Name: [^\n]+" dll_rows "${dump}")
  set(imports "")
  foreach(row IN LISTS dll_rows)
    string(REGEX REPLACE "^DLL Name: " "" name "${row}")
    string(STRIP "${name}" name)
    list(APPEND imports "${name}")
  endforeach()
  set(${exports_var} "${demangled}" PARENT_SCOPE)
  set(${imports_var} "${imports}" PARENT_SCOPE)
endfunction()

# Fails unless `exports` holds every name of `required`, and nothing outside the public classes.
function(check_dll dll library exports imports required allowed_imports)
  get_filename_component(dll_name "${dll}" NAME)
  message(STATUS "${dll_name} exports:")
  foreach(name IN LISTS exports)
    message(STATUS "  ${name}")
  endforeach()
  message(STATUS "${dll_name} imports: ${imports}")
  set(problems "")
  foreach(name IN LISTS required)
    list(FIND exports "${name}" at)
    if(at EQUAL -1)
      list(APPEND problems "missing export: ${name}")
    endif()
  endforeach()
  # An export is public when it is a function the headers mark for this library,
  # free in quarn::burner or a member of a public class.
  foreach(name IN LISTS exports)
    public_export("${name}" ${library} owned)
    if(NOT owned)
      list(APPEND problems "export outside the public surface: ${name}")
    endif()
  endforeach()
  # Every function the headers mark for this library is there.
  foreach(function IN LISTS marked_${library})
    set(found FALSE)
    foreach(name IN LISTS exports)
      if(library STREQUAL "PLATFORM" AND name MATCHES "^quarn::platform::${function}${abi_tags}")
        set(found TRUE)
      elseif(name MATCHES "^quarn::burner::([A-Za-z_][A-Za-z0-9_]*::)?${function}\\(")
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      list(APPEND problems "marked in the public headers but not exported: ${function}")
    endif()
  endforeach()
  foreach(name IN LISTS imports)
    string(TOLOWER "${name}" lower)
    set(known FALSE)
    foreach(pattern IN LISTS allowed_imports)
      if(lower MATCHES "${pattern}")
        set(known TRUE)
      endif()
    endforeach()
    if(NOT known)
      list(APPEND problems "import of a non-system DLL: ${name}")
    endif()
  endforeach()
  foreach(problem IN LISTS problems)
    message(SEND_ERROR "${dll_name}: ${problem}")
  endforeach()
endfunction()

set(system_dlls "^kernel32\\.dll$" "^msvcrt\\.dll$" "^ucrtbase\\.dll$" "^api-ms-win-.*\\.dll$" "^user32\\.dll$"
  "^advapi32\\.dll$" "^ntdll\\.dll$" "^shell32\\.dll$" "^ole32\\.dll$")

set(records LBA MSF TOCTRACK RAWTOCTRACK READTRACKINFO READTRACKINFOEX Library)
set(videodvd_required "quarn::burner::Library::CreateVideoDVD()" "quarn::burner::Library::CreateImageVerify()")
foreach(record IN LISTS records)
  list(APPEND videodvd_required "quarn::burner::${record}::operator=(quarn::burner::${record} const&)")
endforeach()
# "^name\.dll$" for the DLL at `path`.
function(dll_pattern path out_var)
  get_filename_component(name "${path}" NAME)
  string(TOLOWER "${name}" name)
  string(REPLACE "." "\\." pattern "^${name}$")
  set(${out_var} "${pattern}" PARENT_SCOPE)
endfunction()
dll_pattern("${DATADISC_DLL}" datadisc_pattern)
dll_pattern("${PLATFORM_DLL}" platform_pattern)

read_dll("${VIDEODVD_DLL}" videodvd_exports videodvd_imports)
check_dll("${VIDEODVD_DLL}" VIDEODVD "${videodvd_exports}" "${videodvd_imports}" "${videodvd_required}"
  "${system_dlls};${datadisc_pattern};${platform_pattern}")

set(datadisc_required "quarn::burner::Library::CreateDataDisc()" "quarn::burner::Library::CreateDataFile()"
  "quarn::burner::Library::CreateDiscImage()")
read_dll("${DATADISC_DLL}" datadisc_exports datadisc_imports)
check_dll("${DATADISC_DLL}" DATADISC "${datadisc_exports}" "${datadisc_imports}" "${datadisc_required}"
  "${system_dlls};${platform_pattern}")

# The platform DLL: its interface is all it exports, and it reaches nothing but the system.
read_dll("${PLATFORM_DLL}" platform_exports platform_imports)
check_dll("${PLATFORM_DLL}" PLATFORM "${platform_exports}" "${platform_imports}" "" "${system_dlls}")
