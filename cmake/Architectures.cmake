# The entries of cmake/architectures, as cmake/read-architectures reads and checks them, for the
# toolchain file and the packages.
#
#   quillarn_architecture(COLUMN VALUE)   finds the entry whose COLUMN (debian or triplet) is
#                                         VALUE and sets, in the caller's scope,
#                                         QUILLARN_ARCH_FOUND (TRUE or FALSE) and, when found,
#                                         QUILLARN_ARCH_DEBIAN, _KIND, _TRIPLET, _QEMU, _RPM and
#                                         _CPU (empty for "-"), _MODELS (a list) and _PORT (TRUE
#                                         for a port, which has no package)
#   QUILLARN_ARCHITECTURES                the Debian names, in the list's order
include_guard(GLOBAL)

execute_process(COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/read-architectures"
                OUTPUT_VARIABLE QUILLARN_ARCHITECTURE_LINES ERROR_VARIABLE QUILLARN_ARCHITECTURE_ERROR
                RESULT_VARIABLE QUILLARN_ARCHITECTURE_STATUS)
if(NOT QUILLARN_ARCHITECTURE_STATUS EQUAL 0)
  message(FATAL_ERROR "cmake/read-architectures did not read the list (status "
                      "${QUILLARN_ARCHITECTURE_STATUS}): ${QUILLARN_ARCHITECTURE_ERROR}")
endif()
string(REGEX REPLACE "\n$" "" QUILLARN_ARCHITECTURE_LINES "${QUILLARN_ARCHITECTURE_LINES}")
string(REPLACE "\n" ";" QUILLARN_ARCHITECTURE_LINES "${QUILLARN_ARCHITECTURE_LINES}")
set(QUILLARN_ARCHITECTURES "")
foreach(line IN LISTS QUILLARN_ARCHITECTURE_LINES)
  string(REGEX MATCH "^[^|]+" name "${line}")
  list(APPEND QUILLARN_ARCHITECTURES ${name})
endforeach()

function(quillarn_architecture column value)
  # The reader's fields, in its order.
  set(columns debian kind triplet qemu rpm cpu models)
  list(FIND columns "${column}" at)
  if(NOT column MATCHES "^(debian|triplet)$")
    message(FATAL_ERROR "quillarn_architecture: no column '${column}' to look up (debian, triplet)")
  endif()
  math(EXPR at "${at} + 1")
  foreach(line IN LISTS QUILLARN_ARCHITECTURE_LINES)
    if(NOT line MATCHES "^([^|]*)\\|([^|]*)\\|([^|]*)\\|([^|]*)\\|([^|]*)\\|([^|]*)\\|([^|]*)$")
      message(FATAL_ERROR "cmake/read-architectures gave the line '${line}', not 7 fields")
    endif()
    if(NOT CMAKE_MATCH_${at} STREQUAL value)
      continue()
    endif()
    set(n 0)
    foreach(name IN LISTS columns)
      math(EXPR n "${n} + 1")
      string(TOUPPER ${name} upper)
      set(QUILLARN_ARCH_${upper} "${CMAKE_MATCH_${n}}" PARENT_SCOPE)
    endforeach()
    string(REPLACE " " ";" models "${CMAKE_MATCH_7}")
    set(QUILLARN_ARCH_MODELS "${models}" PARENT_SCOPE)
    if(CMAKE_MATCH_2 STREQUAL "port")
      set(QUILLARN_ARCH_PORT TRUE PARENT_SCOPE)
    else()
      set(QUILLARN_ARCH_PORT FALSE PARENT_SCOPE)
    endif()
    set(QUILLARN_ARCH_FOUND TRUE PARENT_SCOPE)
    return()
  endforeach()
  set(QUILLARN_ARCH_FOUND FALSE PARENT_SCOPE)
endfunction()
