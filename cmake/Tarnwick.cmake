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

# tarnwick_man_page(NAME SECTION): the manual page docs/man/NAME.SECTION.scd, made with scdoc at
# build time into build/man/manSECTION/ and installed with the programs. Without scdoc the page
# is neither made nor installed.
find_program(SCDOC_PROGRAM scdoc)
function(tarnwick_man_page name section)
  if(NOT SCDOC_PROGRAM)
    message(STATUS "scdoc not found: the manual page ${name}(${section}) is not made")
    return()
  endif()
  include(GNUInstallDirs)
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${name}.${section}.scd)
  set(folder ${CMAKE_BINARY_DIR}/man/man${section})
  add_custom_command(OUTPUT ${folder}/${name}.${section}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND sh -c "\"$0\" < \"$1\" > \"$2\"" ${SCDOC_PROGRAM} ${source} ${folder}/${name}.${section}
    DEPENDS ${source}
    COMMENT "Making the manual page ${name}(${section})"
    VERBATIM)
  add_custom_target(man_${name} ALL DEPENDS ${folder}/${name}.${section})
  install(FILES ${folder}/${name}.${section} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
