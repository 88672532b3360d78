# The entries of cmake/architectures, for the toolchain file and the packages.
#
#   quillarn_architecture(COLUMN VALUE)   finds the entry whose COLUMN (debian or triplet) is
#                                         VALUE and sets, in the caller's scope,
#                                         QUILLARN_ARCH_FOUND (TRUE or FALSE) and, when found,
#                                         QUILLARN_ARCH_DEBIAN, _TRIPLET, _QEMU, _RPM and _CPU
#                                         (empty for "-") and _MODELS (a list)
#   QUILLARN_ARCHITECTURES                the Debian names, in the list's order
include_guard(GLOBAL)

set(QUILLARN_ARCHITECTURES_FILE "${CMAKE_CURRENT_LIST_DIR}/architectures")
file(STRINGS "${QUILLARN_ARCHITECTURES_FILE}" QUILLARN_ARCHITECTURE_LINES REGEX "^[a-z0-9]")
set(QUILLARN_ARCHITECTURES "")
foreach(line IN LISTS QUILLARN_ARCHITECTURE_LINES)
  string(REGEX MATCH "^[^ \t]+" name "${line}")
  list(APPEND QUILLARN_ARCHITECTURES ${name})
endforeach()

function(quillarn_architecture column value)
  set(columns debian triplet qemu rpm cpu)
  list(FIND columns ${column} at)
  if(at LESS 0 OR at GREATER 1)
    message(FATAL_ERROR "quillarn_architecture: no column '${column}' to look up (debian, triplet)")
  endif()
  foreach(line IN LISTS QUILLARN_ARCHITECTURE_LINES)
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(GET fields ${at} field)
    if(NOT field STREQUAL value)
      continue()
    endif()
    list(LENGTH fields count)
    if(count LESS 5)
      message(FATAL_ERROR "cmake/architectures: the entry '${line}' has fewer than 5 columns")
    endif()
    foreach(name IN LISTS columns)
      list(POP_FRONT fields field)
      if(field STREQUAL "-")
        set(field "")
      endif()
      string(TOUPPER ${name} upper)
      set(QUILLARN_ARCH_${upper} "${field}" PARENT_SCOPE)
    endforeach()
    set(QUILLARN_ARCH_MODELS "${fields}" PARENT_SCOPE)
    set(QUILLARN_ARCH_FOUND TRUE PARENT_SCOPE)
    return()
  endforeach()
  set(QUILLARN_ARCH_FOUND FALSE PARENT_SCOPE)
endfunction()
