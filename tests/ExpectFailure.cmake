# cmake -DEXPECT=<regex> [-DSTATUS=<status>] -P ExpectFailure.cmake -- <program> <argument>...
# Passes when the program fails: it exits with a status other than 0, or with
# STATUS when given, and its output matches the expression. CTest's own
# PASS_REGULAR_EXPRESSION would pass on the text alone, whatever the status.
# Without the "--" before them, CMake would read the program's arguments such
# as -D or -P as its own, and run a script that a second -P names.
cmake_minimum_required(VERSION 3.25)
set(command)
set(past FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(past)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL CMAKE_SCRIPT_MODE_FILE)
    set(past TRUE)
  endif()
endforeach()
list(POP_FRONT command separator)
if(NOT separator STREQUAL "--")
  set(command)
endif()
if(NOT command OR NOT DEFINED EXPECT)
  message(FATAL_ERROR
          "usage: cmake -DEXPECT=<regex> [-DSTATUS=<status>] -P ${CMAKE_SCRIPT_MODE_FILE} -- <program> <argument>...")
endif()

execute_process(COMMAND ${command} OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
message("${output}")
if(DEFINED STATUS)
  if(NOT result EQUAL STATUS)
    message(FATAL_ERROR "The program exited with ${result}; it should have exited with ${STATUS}.")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "The program exited with 0; it should have failed.")
endif()
if(NOT output MATCHES "${EXPECT}")
  message(FATAL_ERROR "The program failed (${result}), but its output does not match: ${EXPECT}")
endif()
message(STATUS "Ended as it should (${result}).")
