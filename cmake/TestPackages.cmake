# Whether the tests and the benchmarks are built, from what is installed.
# The programs need only the "run" group of tools/install-deps.sh; the tests
# and benchmarks need the "release" and "test" groups as well. Each finder
# below appends to `missing` the packages it looks for and does not find;
# the folders that use them find them again under the same cache names.

# cable_find_test_needs(): what configuring the tests needs.
function(cable_find_test_needs)
  if(CABLE_GTEST_FROM_SOURCE)
    if(NOT EXISTS ${CABLE_GTEST_SOURCE_DIR}/CMakeLists.txt)
      list(APPEND missing "googletest")
    endif()
  else()
    find_package(GTest QUIET)
    if(NOT GTest_FOUND)
      list(APPEND missing "libgtest-dev libgmock-dev")
    endif()
  endif()
  # The exact reference of the computation's tests, on the machine's own
  # target (cross builds cannot link the host's library and leave it out).
  if(NOT CMAKE_CROSSCOMPILING)
    find_path(CABLE_MPFR_INCLUDE mpfr.h)
    if(NOT CABLE_MPFR_INCLUDE)
      list(APPEND missing "libmpfr-dev")
    endif()
  endif()
  if(CABLE_BUILD_GUI AND NOT WIN32)
    find_program(CABLE_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
    find_program(CABLE_DBUS_RUN_SESSION dbus-run-session)
    foreach(need CABLE_SYSTEM_PYTHON:python3 CABLE_DBUS_RUN_SESSION:dbus-daemon)
      string(REPLACE ":" ";" need ${need})
      list(GET need 0 variable)
      list(GET need 1 package)
      if(NOT ${variable})
        list(APPEND missing ${package})
      endif()
    endforeach()
  endif()
  set(missing ${missing} PARENT_SCOPE)
endfunction()

# cable_find_benchmark_needs(): what configuring the benchmarks needs.
function(cable_find_benchmark_needs)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    list(APPEND missing "libbenchmark-dev")
  endif()
  set(missing ${missing} PARENT_SCOPE)
endfunction()

# cable_resolve_part(PART WHAT FINDER): sets the variable PART to ON or OFF.
# OFF stays OFF. ON with something missing is an error naming the packages;
# AUTO (or empty) becomes ON when nothing is missing, and OFF with a message
# naming the packages otherwise.
function(cable_resolve_part part what finder)
  set(setting "${${part}}")
  if(setting STREQUAL "")
    set(setting AUTO)
  endif()
  string(TOUPPER "${setting}" setting)
  if(NOT setting MATCHES "^(ON|OFF|AUTO)$")
    message(FATAL_ERROR "${part} is '${${part}}': it takes ON, OFF or AUTO")
  endif()
  if(setting STREQUAL "OFF")
    set(${part} OFF PARENT_SCOPE)
    return()
  endif()
  set(missing "")
  cmake_language(CALL ${finder})
  if(NOT missing)
    set(${part} ON PARENT_SCOPE)
    return()
  endif()
  list(JOIN missing " " missing)
  set(advice "sh tools/install-deps.sh release test installs them")
  if(setting STREQUAL "ON")
    message(FATAL_ERROR "The ${what} need packages that are not installed: ${missing}; ${advice}.")
  endif()
  message(NOTICE "The ${what} are not built: they need ${missing}, not installed (${advice}).")
  set(${part} OFF PARENT_SCOPE)
endfunction()
