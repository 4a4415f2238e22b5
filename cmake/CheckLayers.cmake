# Fails when a file of the engine includes a header of a layer above its own.
# The engine's folders, lowest first; a file may include its own folder and
# the folders below it:
#   texts <- channels <- values <- interpreter <- statements <- language <- host <- dialogs
# usage: cmake -DROOT=<folder holding engine/> [-DALLOWED=<file>] -P CheckLayers.cmake
# ALLOWED lists includes that still run against the layers, one
# "<file> -> <header>" a line; they pass until they are mended, new ones fail.
set(layers texts channels values interpreter statements language host dialogs)

if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()
set(allowed "")
if(ALLOWED)
  file(STRINGS "${ALLOWED}" allowed REGEX "->")
endif()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/engine/*.h" "${ROOT}/engine/*.cpp" "${ROOT}/engine/*.y"
     "${ROOT}/engine/*.l")
set(violations 0)
foreach(source ${sources})
  string(REGEX MATCH "^engine/([^/]+)/" _ "${source}")
  set(ownLayer "${CMAKE_MATCH_1}")
  list(FIND layers "${ownLayer}" own)
  if(own EQUAL -1)
    continue()
  endif()
  file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line ${includes})
    string(REGEX MATCH "\"(([^\"/]+)/[^\"]*)\"" _ "${line}")
    set(header "${CMAKE_MATCH_1}")
    set(targetLayer "${CMAKE_MATCH_2}")
    list(FIND layers "${targetLayer}" target)
    if(target GREATER own)
      list(FIND allowed "${source} -> ${header}" known)
      if(known EQUAL -1)
        message(SEND_ERROR "${source} includes ${header}: ${targetLayer} is above ${ownLayer}")
        math(EXPR violations "${violations} + 1")
      endif()
    endif()
  endforeach()
endforeach()
if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) against the engine's layers")
endif()
