# A deliverable shared library exports only its C interface: every symbol
# is hidden, and a linker version script keeps global just the names that
# start with the library's prefix (template and inline code from headers
# would otherwise leak weak symbols into the dynamic table).
function(ordwin_exported_library target prefix)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  # Written only when its text changes: the library links again whenever
  # the map is newer, so a plain write would relink it (and all that links
  # it) after every configure.
  file(CONFIGURE OUTPUT ${map} CONTENT "{\n  global: ${prefix}*;\n  local: *;\n};\n" @ONLY)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE "-Wl,--version-script=${map}")
  # clang links a sanitizer's runtime statically into the executables only,
  # so the libraries of its sanitizer builds leave those symbols open.
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (ORDWIN_TSAN OR ORDWIN_SANITIZE)))
    target_link_options(${target} PRIVATE "-Wl,--no-undefined")
  endif()
endfunction()
