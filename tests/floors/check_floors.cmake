# Checks that dependencies run one way, from the bottom floor up:
#
#   textio  <-  records  <-  formats  <-  inputs, generator  <-  reports  <-  app  <-  tools  <-  tools/python
#
# A file may include headers of its own folder and of lower floors (the
# file formats, formats/, sit on textio and records only); inputs
# and generator share a floor and do not include each other. The companion
# tools under tools/ sit on top and may include every floor (and their own
# tool), and no floor includes them. The Python module (tools/python)
# sits above the other tools: it may include theirs, and none includes it. Each library's CMakeLists.txt links
# exactly the libraries of the floors its files include.
#
# kova-stats (tools/stats) is built in wings that run one way too:
#
#   base  <-  series  <-  analysis  <-  simulation  <-  figures  <-  commands
#
# Every source of kova-stats sits in a wing, and a wing includes headers of
# its own and of the wings before it only.
#
#   cmake -DSOURCE_DIR=<tree> -P check_floors.cmake
#
# Prints one line per rule broken and fails when there is any.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_floors: give -DSOURCE_DIR=<source tree>")
endif()

set(floors textio records formats inputs generator reports app)
set(rank_textio 0)
set(rank_records 1)
set(rank_formats 2)
set(rank_inputs 3)
set(rank_generator 3)
set(rank_reports 4)
set(rank_app 5)
set(rank_tools 6)

set(problems "")

set(stats_wings base series analysis simulation figures commands)
string(REPLACE ";" ", " stats_wings_text "${stats_wings}")

# The wing of a kova-stats path (tools/stats/WING/...), or "" outside one.
function(stats_wing path out)
  set(wing "")
  if(path MATCHES "^tools/stats/([^/]+)/")
    list(FIND stats_wings "${CMAKE_MATCH_1}" rank)
    if(rank GREATER_EQUAL 0)
      set(wing "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out} "${wing}" PARENT_SCOPE)
endfunction()

# An include of `header` by `source`, both of kova-stats, that runs back
# along the wings or names a header in no wing.
function(check_wing_include source header)
  stats_wing("${source}" from)
  stats_wing("${header}" to)
  if(to STREQUAL "")
    set(problems ${problems} "${source} includes ${header}, a kova-stats header in no wing" PARENT_SCOPE)
    return()
  endif()
  list(FIND stats_wings "${from}" from_rank)
  list(FIND stats_wings "${to}" to_rank)
  if(to_rank GREATER from_rank)
    set(problems ${problems} "${source} includes ${header}: the ${from} wing may not include the ${to} wing"
        PARENT_SCOPE)
  endif()
endfunction()

# The floors (and tools) a file of `folder` may include.
function(allowed_include folder target out)
  if(target STREQUAL folder)
    set(${out} TRUE PARENT_SCOPE)
  elseif(NOT DEFINED rank_${target})
    set(${out} TRUE PARENT_SCOPE)  # a header outside the floors (a system or library header in quotes)
  elseif(target STREQUAL "tools")
    set(${out} FALSE PARENT_SCOPE)
  elseif(rank_${target} LESS rank_${folder})
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

foreach(folder IN LISTS floors ITEMS tools)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${folder})
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  list(SORT sources)
  set(included_floors_${folder} "")
  foreach(source IN LISTS sources)
    if(source MATCHES "^tools/stats/")
      stats_wing("${source}" wing)
      if(wing STREQUAL "")
        list(APPEND problems "${source} is in no wing of kova-stats (${stats_wings_text})")
        continue()
      endif()
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      string(REGEX MATCH "^[^/]+" target "${header}")
      if(folder STREQUAL "tools")
        # A tool may include every floor, and its own tool's headers only.
        string(REGEX MATCH "^tools/[^/]+" own "${source}")
        if(target STREQUAL "tools" AND NOT header MATCHES "^${own}/" AND NOT own STREQUAL "tools/python")
          list(APPEND problems "${source} includes ${header}, a header of another tool")
        elseif(own STREQUAL "tools/stats" AND header MATCHES "^tools/stats/")
          check_wing_include("${source}" "${header}")
        endif()
        continue()
      endif()
      allowed_include(${folder} "${target}" ok)
      if(NOT ok)
        list(APPEND problems "${source} includes ${header}: ${folder}/ may not include ${target}/")
      elseif(NOT target STREQUAL folder AND DEFINED rank_${target})
        list(APPEND included_floors_${folder} kova_${target})
      endif()
    endforeach()
  endforeach()

  # The library of the folder links exactly the floors it includes.
  if(folder STREQUAL "tools" OR NOT EXISTS ${SOURCE_DIR}/${folder}/CMakeLists.txt)
    continue()
  endif()
  file(READ ${SOURCE_DIR}/${folder}/CMakeLists.txt cmake_text)
  string(REGEX MATCHALL "target_link_libraries\\([ \t\r\n]*kova_${folder}[ \t\r\n][^)]*\\)" link_calls "${cmake_text}")
  set(linked "")
  foreach(call IN LISTS link_calls)
    string(REGEX MATCHALL "kova_[a-z_]+" names "${call}")
    list(REMOVE_AT names 0)
    list(APPEND linked ${names})
  endforeach()
  list(REMOVE_ITEM linked kova_flags)
  list(REMOVE_DUPLICATES linked)
  list(REMOVE_DUPLICATES included_floors_${folder})
  foreach(library IN LISTS linked)
    string(REGEX REPLACE "^kova_" "" target "${library}")
    allowed_include(${folder} "${target}" ok)
    if(NOT ok OR target STREQUAL folder)
      list(APPEND problems "${folder}/CMakeLists.txt: kova_${folder} links ${library}, not a lower floor")
    elseif(NOT library IN_LIST included_floors_${folder})
      list(APPEND problems "${folder}/CMakeLists.txt: kova_${folder} links ${library} but includes nothing of ${target}/")
    endif()
  endforeach()
  foreach(library IN LISTS included_floors_${folder})
    if(NOT library IN_LIST linked)
      string(REGEX REPLACE "^kova_" "" target "${library}")
      list(APPEND problems "${folder}/CMakeLists.txt: kova_${folder} includes ${target}/ but does not link ${library}")
    endif()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems count)
  foreach(problem IN LISTS problems)
    message(STATUS "floor order: ${problem}")
  endforeach()
  message(FATAL_ERROR "floor order: ${count} dependencies run against the floors")
endif()
message(STATUS "floor order: every include and link runs down the floors")
