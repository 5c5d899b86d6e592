# A program whose test functions are split over several CTest entries by name
# (varo_add_test's FUNCTIONS, varo_add_test_part, a display test's arguments)
# runs only what those entries name: a function added to it and named in no
# entry would never run, and no run would say so. <folder>.listed compares
# what each such program of the folder has with what the folder's entries
# name, and fails on every function, or row of a function named by its rows,
# that no entry runs, and on a test program that none runs at all.
#
# Included at the end of tests/CMakeLists.txt, this file registers one such
# entry a folder; run by CMake as a script, with the folder's CTest file and
# its test programs, it is the check itself.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  varo_test_folders(${CMAKE_CURRENT_SOURCE_DIR} directories)
  foreach(directory ${directories})
    varo_folder_programs(${directory} targets)
    set(programs)
    foreach(target ${targets})
      get_target_property(libraries ${target} LINK_LIBRARIES)
      if(Qt5::Test IN_LIST libraries)
        list(APPEND programs "$<TARGET_FILE:${target}>")
      endif()
    endforeach()
    if(programs)
      file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${directory})
      get_property(binary DIRECTORY ${directory} PROPERTY BINARY_DIR)
      # A list would come apart into arguments of the command.
      list(JOIN programs "|" programs)
      add_test(NAME ${folder}.listed
               COMMAND ${CMAKE_COMMAND} -DTESTS_FILE=${binary}/CTestTestfile.cmake "-DPROGRAMS=${programs}"
                       -P ${CMAKE_CURRENT_LIST_FILE})
      varo_limit_test(${folder}.listed)
    endif()
  endforeach()
  return()
endif()

cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" programs "${PROGRAMS}")

# The entries as CTest reads them: each program's arguments, one string of
# them an entry, "-" for an entry that runs the whole program.
function(add_test name)
  set(arguments ${ARGN})
  foreach(program ${programs})
    list(FIND arguments "${program}" at)
    if(at LESS 0)
      continue()
    endif()
    list(SUBLIST arguments ${at} -1 named)
    list(POP_FRONT named)
    # An entry that lists, or asks for help, runs no function, whatever it
    # names (so also the test main, tests/TestMain.h).
    if("-functions" IN_LIST named OR "-datatags" IN_LIST named OR "-help" IN_LIST named OR "-h" IN_LIST named)
      continue()
    endif()
    # Qt Test's options, and the values of those that take one, name no
    # function: the same list as the test main's, in tests/TestMain.h.
    set(functions)
    set(skip FALSE)
    foreach(argument ${named})
      if(skip)
        set(skip FALSE)
      elseif(argument MATCHES
             "^-(o|maxwarnings|eventdelay|keydelay|mousedelay|perfcounter|iterations|median|minimumvalue|minimumtotal|platform)$")
        set(skip TRUE)
      elseif(NOT argument MATCHES "^-")
        list(APPEND functions "${argument}")
      endif()
    endforeach()
    if(NOT functions)
      set(functions "-")
    endif()
    string(MAKE_C_IDENTIFIER "${program}" key)
    set_property(GLOBAL APPEND PROPERTY "entries_${key}" "${name}")
    set_property(GLOBAL APPEND PROPERTY "named_${key}" ${functions})
  endforeach()
endfunction()
macro(set_tests_properties)
endmacro()
macro(subdirs)
endmacro()
include(${TESTS_FILE})

set(missing)
foreach(program ${programs})
  string(MAKE_C_IDENTIFIER "${program}" key)
  get_property(named GLOBAL PROPERTY "named_${key}")
  # Also what would hide every entry from this check.
  if(NOT named)
    list(APPEND missing "${program}: no entry runs it")
    continue()
  endif()
  if("-" IN_LIST named)
    continue()
  endif()
  execute_process(COMMAND ${program} -functions OUTPUT_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} -functions failed (${result}):\n${output}")
  endif()
  # One "name()" a line; anything else the program prints is no function.
  string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${output}")
  list(TRANSFORM functions REPLACE "^\n?([A-Za-z0-9_]*)\\(\\)$" "\\1")
  if(NOT functions)
    message(FATAL_ERROR "${program} -functions listed no function:\n${output}")
  endif()
  set(tags)
  foreach(function ${functions})
    if(function IN_LIST named)
      continue()
    endif()
    # Named only by rows, if at all: every row must be.
    set(rows ${named})
    list(FILTER rows INCLUDE REGEX "^${function}:")
    if(NOT rows)
      list(APPEND missing "${program}: ${function}")
      continue()
    endif()
    if(NOT tags)
      execute_process(COMMAND ${program} -datatags OUTPUT_VARIABLE tags RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR "${program} -datatags failed (${result}):\n${tags}")
      endif()
      string(REPLACE ";" "\\;" tags "${tags}")
      string(REPLACE "\n" ";" tags "${tags}")
    endif()
    foreach(line ${tags})
      # "<class> <function> <row>"
      if(line MATCHES "^[^ ]+ ${function} (.+)$")
        set(row "${function}:${CMAKE_MATCH_1}")
        if(NOT row IN_LIST rows)
          list(APPEND missing "${program}: ${row}")
        endif()
      endif()
    endforeach()
  endforeach()
  get_property(entries GLOBAL PROPERTY "entries_${key}")
  list(LENGTH functions count)
  message(STATUS "${program}: ${count} functions over ${entries}")
endforeach()

if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "Tests that no CTest entry runs:\n  ${missing}")
endif()
