# Each source folder is one library; its link list is the only allowed
# dependency direction. Sources are globbed so that adding a file never
# needs an edit here; a folder without sources yet is an INTERFACE library.
# Code for one operating system lives in its own subfolder (posix/, win32/)
# and is built only for that system.
if(WIN32)
  set(IMPORTER_OS_FOLDER win32)
else()
  set(IMPORTER_OS_FOLDER posix)
endif()

function(folder_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/${IMPORTER_OS_FOLDER}/*.cpp")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One GoogleTest executable per test folder, registered with CTest.
# POSIX_ONLY names the folder's files that need POSIX (fork, permission bits,
# pxlib, Wine's registry file) and are left out of a Windows build;
# WINDOWS_ONLY those that test Windows' own calls.
function(folder_tests target)
  cmake_parse_arguments(ARG "" "" "DEPS;POSIX_ONLY;WINDOWS_ONLY" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(WIN32)
    set(left_out ${ARG_POSIX_ONLY})
  else()
    set(left_out ${ARG_WINDOWS_ONLY})
  endif()
  foreach(file IN LISTS left_out)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} test_support GTest::gtest_main GTest::gmock)
  # Fixtures spell out only the fields a case needs; the rest stay blank.
  if(NOT MSVC)
    target_compile_options(${target} PRIVATE -Wno-missing-field-initializers)
  endif()
  if(CMAKE_CROSSCOMPILING)
    # One test per program: each start of a program under Wine costs a
    # second, which hundreds of single-case runs would multiply.
    add_test(NAME ${target} COMMAND ${target})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
