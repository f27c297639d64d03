# A cross build cannot use the host's GoogleTest libraries: build Debian's
# googletest sources with the cross compiler. They name their targets as
# find_package(GTest) does on the host (GTest::gtest, GTest::gmock, ...).
set(IMPORTER_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
    "GoogleTest sources for a cross build (Debian package googletest)")
if(NOT EXISTS "${IMPORTER_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "No GoogleTest sources in ${IMPORTER_GOOGLETEST_SOURCE_DIR} "
                      "(apt-get install googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory("${IMPORTER_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest"
                 EXCLUDE_FROM_ALL SYSTEM)
