# Helpers shared by the component CMakeLists files.

# tarnwick_sources(VAR DIR...): the .cpp files under the given folders, so that a new file pair
# needs no CMake edit.
function(tarnwick_sources var)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# tarnwick_test_suite(NAME DIR LIBS...): one GoogleTest executable from every *_test.cpp under
# DIR (with any helper .cpp files there), registered with CTest.
function(tarnwick_test_suite name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TARNWICK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TARNWICK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TARNWICK_SOURCE_DIR=${CMAKE_SOURCE_DIR};TARNWICK_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
