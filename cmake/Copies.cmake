# The block copy's builds, registered on quillarn_core: included by CMakeLists.txt once the
# target exists. It sets QUILLARN_COPIES, the builds' names, widest first.
include_guard(GLOBAL)

# The block copy: one algorithm (sys/copy/MaskCopy.h), built for each instruction set that has
# primitives of its own; the widest build the processor runs is chosen at run time. A processor
# family is a folder sys/copy/FAMILY/ whose Builds.cmake declares its builds, widest first, by
#   quillarn_copy(NAME SOURCE [FLAGS flag...] [RUNS expression] [INCLUDE header...])
# the one place that says what a build needs: the build NAME, whose file SOURCE is compiled with
# FLAGS, and runs where the C++ expression RUNS (true by default) is true, which Dispatch.cpp
# evaluates with the headers INCLUDE names. The portable build comes last.
set(QUILLARN_COPIES "")
set(QUILLARN_COPY_ENTRIES "")
set(QUILLARN_COPY_HEADERS "")
function(quillarn_copy name source)
  cmake_parse_arguments(PARSE_ARGV 2 COPY "" "RUNS" "FLAGS;INCLUDE")
  if(NOT DEFINED COPY_RUNS)
    set(COPY_RUNS true)
  endif()
  target_sources(quillarn_core PRIVATE ${source})
  set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "${COPY_FLAGS}"
                              COMPILE_DEFINITIONS QUILLARN_COPY_BUILD=${name})
  set(headers "${QUILLARN_COPY_HEADERS}")
  foreach(header IN LISTS COPY_INCLUDE)
    string(APPEND headers "#include <${header}>\n")
  endforeach()
  set(QUILLARN_COPY_HEADERS "${headers}" PARENT_SCOPE)
  set(QUILLARN_COPIES ${QUILLARN_COPIES} ${name} PARENT_SCOPE)
  set(QUILLARN_COPY_ENTRIES "${QUILLARN_COPY_ENTRIES}QUILLARN_COPY_ENTRY(${name}, ${COPY_RUNS})\n"
      PARENT_SCOPE)
endfunction()
# A family's builds are chosen by what the compiler targets, asked of its predefined macros, not by
# the processor's name, which differs from one build system to another (debhelper calls armel
# and armhf alike armv7l): quillarn_targets(VARIABLE CONDITION) sets VARIABLE where the
# preprocessor's CONDITION holds.
include(CheckCXXSourceCompiles)
function(quillarn_targets result condition)
  check_cxx_source_compiles("#if !(${condition})\n#error\n#endif\nint main() { return 0; }"
                            ${result})
endfunction()
file(GLOB QUILLARN_COPY_FAMILIES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/sys/copy/*/Builds.cmake")
list(SORT QUILLARN_COPY_FAMILIES)
foreach(family IN LISTS QUILLARN_COPY_FAMILIES)
  include(${family})
endforeach()
quillarn_copy(portable sys/copy/Portable.cpp)
# The list for the code (sys/copy/Dispatch.cpp), and for the benchmark and CI, one name a line.
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/copy/Builds.inc"
     CONTENT "// The copy's builds, the widest first: written by cmake/Copies.cmake.\n${QUILLARN_COPY_ENTRIES}")
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/copy/BuildHeaders.inc"
     CONTENT "// The headers of the builds' checks: written by cmake/Copies.cmake.\n${QUILLARN_COPY_HEADERS}")
list(JOIN QUILLARN_COPIES "\n" QUILLARN_COPIES_TEXT)
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/copy-builds.txt" CONTENT "${QUILLARN_COPIES_TEXT}\n")

# QUILLARN_COPY forces one build, for the benchmark and the tests: the tool then uses it whatever
# the processor, which must be able to run it.
set(QUILLARN_COPY auto CACHE STRING
    "The block copy's build: auto (the widest the processor runs) or one build's name")
set_property(CACHE QUILLARN_COPY PROPERTY STRINGS auto ${QUILLARN_COPIES})
if(NOT QUILLARN_COPY STREQUAL "auto")
  if(NOT QUILLARN_COPY IN_LIST QUILLARN_COPIES)
    message(FATAL_ERROR "QUILLARN_COPY: '${QUILLARN_COPY}' is no build of the copy for this "
                        "processor; it has: auto ${QUILLARN_COPIES}")
  endif()
  target_compile_definitions(quillarn_core PUBLIC QUILLARN_COPY="${QUILLARN_COPY}")
endif()
