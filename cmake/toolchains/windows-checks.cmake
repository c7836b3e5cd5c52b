# Included after each project() command (CMAKE_PROJECT_INCLUDE) by the
# Windows presets: turns CTest on at the top of the build for the checks of
# the Windows executables (CABLE_WINDOWS_CHECKS), while the unit tests
# (CABLE_BUILD_TESTS), which are written for the Linux host, stay off.
if(CABLE_WINDOWS_CHECKS AND CMAKE_CURRENT_SOURCE_DIR STREQUAL CMAKE_SOURCE_DIR)
  enable_testing()
endif()
