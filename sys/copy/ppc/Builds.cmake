# The POWER family: VSX with POWER8's vector instructions, ppc64el's baseline, so its build needs
# no flag and runs wherever the binary does.
quillarn_targets(QUILLARN_TARGETS_VSX
                 "defined(__powerpc64__) && defined(__VSX__) && defined(__POWER8_VECTOR__)")
if(QUILLARN_TARGETS_VSX)
  quillarn_copy(vsx ${CMAKE_CURRENT_LIST_DIR}/Vsx.cpp)
endif()
