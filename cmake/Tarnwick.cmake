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

# tarnwick_discover_tests(TARGET): registers a GoogleTest executable's cases with CTest under
# their GoogleTest names. CMake's "pretty" values would append each parameter's printed bytes
# (pointers included) to the names, so that they change from run to run.
function(tarnwick_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "TARNWICK_SOURCE_DIR=${CMAKE_SOURCE_DIR};TARNWICK_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# tarnwick_test_suite(NAME DIR LIBS... [EXCLUDE SUBDIR...]): one GoogleTest executable from every
# *_test.cpp under DIR (with any helper .cpp files there) but those under DIR/SUBDIR, registered
# with CTest.
function(tarnwick_test_suite name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  foreach(excluded IN LISTS arg_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${excluded}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${arg_UNPARSED_ARGUMENTS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TARNWICK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TARNWICK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  tarnwick_discover_tests(${name})
endfunction()
