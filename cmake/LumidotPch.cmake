# Precompiled headers. The Qt and GoogleTest headers make up most of what
# the compiler reads for each source file; each set below is compiled once
# per build folder by a holder target and reused by every target of its
# kind (lumidot_use_pch). A precompiled header must be made with the same
# code-generation options as its users: the plain and the Qt sets differ in
# -fPIC (Qt's targets ask for it), and every target of a build folder has
# the same sanitizer options.
option(LUMIDOT_PRECOMPILE_HEADERS "Precompile the Qt and GoogleTest headers" ON)

# lumidot_pch_holder(NAME HEADER LIBS...): the holder of one set.
function(lumidot_pch_holder name header)
  if(NOT LUMIDOT_PRECOMPILE_HEADERS)
    return()
  endif()
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/holder.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch)
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${header})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# lumidot_use_pch(TARGET HOLDER): TARGET's sources start from HOLDER's set.
function(lumidot_use_pch target holder)
  if(LUMIDOT_PRECOMPILE_HEADERS AND TARGET ${holder})
    target_precompile_headers(${target} REUSE_FROM ${holder})
  endif()
endfunction()
