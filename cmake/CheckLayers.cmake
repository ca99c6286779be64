# Fails when a file includes a header from a layer above its own:
#   cmake -DROOT=<source dir> -P cmake/CheckLayers.cmake
# Top level: apps -> frontend -> game -> platform (tests/ and bench/ may include anything).
# Inside platform/, a folder includes only folders on rows above its own; folders on one row
# are independent of each other. A new platform folder needs a row here.
set(platform_rows
  "math"                            # the ground floor: glm and std only
  "core io"                         # object model on math; io stands on std only
  "app settings scene physics"
  "input audio render anim"
  "ui camera timeline ik"           # ui stands on input, never the other way round
  "fpc ads"
)
set(top_layers platform game frontend apps)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source dir> -P CheckLayers.cmake")
endif()

set(row 0)
foreach(r IN LISTS platform_rows)
  string(REPLACE " " ";" folders "${r}")
  foreach(f IN LISTS folders)
    if(NOT f STREQUAL "")
      set(platform_row_${f} ${row})
    endif()
  endforeach()
  math(EXPR row "${row} + 1")
endforeach()
set(i 0)
foreach(l IN LISTS top_layers)
  set(top_rank_${l} ${i})
  math(EXPR i "${i} + 1")
endforeach()

set(problems "")
file(GLOB platform_dirs LIST_DIRECTORIES true RELATIVE ${ROOT}/platform ${ROOT}/platform/*)
foreach(d IN LISTS platform_dirs)
  if(IS_DIRECTORY ${ROOT}/platform/${d} AND NOT DEFINED platform_row_${d})
    list(APPEND problems "platform/${d}/ has no row in cmake/CheckLayers.cmake")
  endif()
endforeach()

set(globs "")
foreach(l IN LISTS top_layers)
  list(APPEND globs ${ROOT}/${l}/*.h ${ROOT}/${l}/*.cpp)
endforeach()
file(GLOB_RECURSE files RELATIVE ${ROOT} ${globs})
list(SORT files)
foreach(file IN LISTS files)
  string(REGEX MATCH "^([a-z]+)/([a-z_0-9]+)/" _ "${file}")
  set(from_top ${CMAKE_MATCH_1})
  set(from_dir ${CMAKE_MATCH_2})
  if(from_top STREQUAL "")
    string(REGEX MATCH "^([a-z]+)/" _ "${file}")
    set(from_top ${CMAKE_MATCH_1})
  endif()
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(n 0)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "\"(platform|game|frontend|apps)/([^\"]*)\"")
      continue()
    endif()
    set(to_top ${CMAKE_MATCH_1})
    set(to_rest ${CMAKE_MATCH_2})
    string(REGEX MATCH "^[^\"]*\"([^\"]*)\"" _ "${line}")
    set(header ${CMAKE_MATCH_1})
    if(top_rank_${to_top} GREATER top_rank_${from_top})
      list(APPEND problems "${file}: includes ${header}, but ${from_top}/ may not include ${to_top}/")
      continue()
    endif()
    if(from_top STREQUAL "platform" AND to_top STREQUAL "platform")
      string(REGEX MATCH "^([a-z_0-9]+)/" _ "${to_rest}")
      set(to_dir ${CMAKE_MATCH_1})
      if(to_dir STREQUAL "" OR to_dir STREQUAL from_dir OR NOT DEFINED platform_row_${from_dir})
        continue()
      endif()
      if(NOT DEFINED platform_row_${to_dir})
        continue()  # reported above as a folder without a row
      endif()
      if(NOT platform_row_${to_dir} LESS platform_row_${from_dir})
        list(APPEND problems
          "${file}: includes ${header}, but platform/${from_dir}/ may include only folders on rows above its own")
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  foreach(p IN LISTS problems)
    message(NOTICE "${p}")
  endforeach()
  list(LENGTH problems count)
  message(FATAL_ERROR "${count} include(s) against the layer order (rows in cmake/CheckLayers.cmake)")
endif()
