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
  # The suites' own helpers, "tests/AREA/..." (tests sit above everything they test).
  tarnwick_include_root(${name} tests)
  target_compile_definitions(${name} PRIVATE
    TARNWICK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TARNWICK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  tarnwick_discover_tests(${name})
endfunction()

# --- Include roots -----------------------------------------------------------------------------
# Sources include each other root-relative ("platform/types.h", "lumora/decoders/xbm_decoder.h").
# Each target sees only the folders of the targets it links: its own folder is linked into a root
# of its own under the build tree, which becomes the target's include folder, so an include that
# crosses the layering (platform reaching into lumora, a library into the desktop backend) fails
# to compile.

# tarnwick_include_root(TARGET FOLDER [EXCLUDE SUBFOLDER...]): FOLDER (relative to the source
# root), without the subfolders named, becomes reachable as "FOLDER/..." to TARGET and to what
# links it.
function(tarnwick_include_root target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  set(source ${CMAKE_SOURCE_DIR}/${folder})
  if(arg_EXCLUDE)
    file(MAKE_DIRECTORY ${root}/${folder})
    file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*)
    list(REMOVE_ITEM entries ${arg_EXCLUDE})
    foreach(entry IN LISTS entries)
      file(CREATE_LINK ${source}/${entry} ${root}/${folder}/${entry} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  endif()
  set_target_properties(${target} PROPERTIES TARNWICK_FOLDER ${folder} TARNWICK_EXCLUDE "${arg_EXCLUDE}")
endfunction()

# tarnwick_add_component(FOLDER): adds the component's CMakeLists.txt; each of its targets that
# names no include root of its own gets FOLDER's.
function(tarnwick_add_component folder)
  add_subdirectory(${folder})
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(root ${target} TARNWICK_FOLDER)
    if(NOT root AND type MATCHES "LIBRARY$|^EXECUTABLE$")
      tarnwick_include_root(${target} ${folder})
    endif()
  endforeach()
endfunction()

# --- Installing --------------------------------------------------------------------------------
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Installed headers keep their root-relative names under one folder: a program puts
# PREFIX/include/tarnwick on its include path (the packages do) and writes
# #include "lumora/framework/image_stream.h", as the sources do.
set(TARNWICK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/tarnwick)

# Installed programs find the libraries from wherever the prefix is: an RPATH relative to the
# program's own folder, for any CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_LIBDIR.
file(RELATIVE_PATH TARNWICK_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set(CMAKE_INSTALL_RPATH "$ORIGIN/${TARNWICK_BIN_TO_LIB}")

# _tarnwick_header_closure(VAR ROOT FOLDER EXCLUDED HEADER...): the HEADERs (spelled relative to
# the folder ROOT) and every header they include, directly or through each other, that is in ROOT's
# FOLDER outside its EXCLUDED subfolders (with FOLDER empty: anywhere in ROOT). CMake runs again
# when one of them changes, so a new include is installed too.
function(_tarnwick_header_closure var root folder excluded)
  set(todo ${ARGN})
  set(found)
  while(todo)
    list(POP_FRONT todo header)
    if(header IN_LIST found)
      continue()
    endif()
    list(APPEND found ${header})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${root}/${header})
    file(STRINGS ${root}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" included "${line}")
      if(folder)
        set(inside FALSE)
        if(included MATCHES "^${folder}/")
          set(inside TRUE)
        endif()
        foreach(sub IN LISTS excluded)
          if(included MATCHES "^${folder}/${sub}/")
            set(inside FALSE)
          endif()
        endforeach()
      elseif(EXISTS ${root}/${included})
        set(inside TRUE)
      else()
        set(inside FALSE)
      endif()
      if(inside)
        list(APPEND todo ${included})
      endif()
    endforeach()
  endwhile()
  list(SORT found)
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# tarnwick_install_library(TARGET [EXPORT PACKAGE] [HEADERS HEADER...] [HEADERS_MARKED MACRO]
#                          [HEADER_ROOT FOLDER]):
# installs the library into CMAKE_INSTALL_LIBDIR as part of PACKAGE's export set (Lumora unless
# told), with its public headers: the HEADERs (root-relative), the headers of its folder that
# mention MACRO (its export macro), and what those include from its folder. They go to
# include/tarnwick/ under their root-relative names. Headers that keep a folder of their own,
# already spelled "tarnwick/NAME.h" below FOLDER (HEADER_ROOT), go to include/ under that spelling
# instead, with what they include from FOLDER. The file keeps its plain name (no soname version):
# modules are found by it (LEAD50N.DLL -> liblead50n.so) and GetModuleFileName answers it.
# Packages are made by tarnwick_install_package.
function(tarnwick_install_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXPORT;HEADERS_MARKED;HEADER_ROOT" "HEADERS")
  if(NOT arg_EXPORT)
    set(arg_EXPORT Lumora)
  endif()
  get_target_property(folder ${target} TARNWICK_FOLDER)
  get_target_property(excluded ${target} TARNWICK_EXCLUDE)
  if(NOT folder)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(excluded)
  endif()
  set(root ${CMAKE_SOURCE_DIR})
  set(destination ${TARNWICK_INSTALL_INCLUDEDIR})
  if(arg_HEADER_ROOT)
    set(root ${CMAKE_SOURCE_DIR}/${arg_HEADER_ROOT})
    set(destination ${CMAKE_INSTALL_INCLUDEDIR})
    set(folder "")
  endif()

  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    # Beside the other libraries: their own folder is enough.
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
  install(TARGETS ${target} EXPORT ${arg_EXPORT}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${destination})
  set_property(GLOBAL APPEND PROPERTY TARNWICK_PACKAGES ${arg_EXPORT})

  set(entries ${arg_HEADERS})
  if(arg_HEADERS_MARKED)
    file(GLOB_RECURSE candidates CONFIGURE_DEPENDS RELATIVE ${root} ${root}/${folder}/*.h)
    foreach(candidate IN LISTS candidates)
      file(STRINGS ${root}/${candidate} marked REGEX "${arg_HEADERS_MARKED}" LIMIT_COUNT 1)
      if(marked)
        list(APPEND entries ${candidate})
      endif()
    endforeach()
  endif()
  if(NOT entries)
    return()
  endif()
  _tarnwick_header_closure(headers ${root} "${folder}" "${excluded}" ${entries})
  foreach(header IN LISTS headers)
    get_filename_component(dir ${header} DIRECTORY)
    install(FILES ${root}/${header} DESTINATION ${destination}/${dir})
  endforeach()
endfunction()

# tarnwick_install_package(PACKAGE [PKGCONFIG NAME TEMPLATE]...): the CMake package of PACKAGE's
# export set (find_package(PACKAGE CONFIG) gives PACKAGE::target for each library), and pkg-config
# files made from TEMPLATEs for the prefix given when installing.
function(tarnwick_install_package package)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PKGCONFIG")
  set(destination ${CMAKE_INSTALL_LIBDIR}/cmake/${package})
  install(EXPORT ${package}Targets NAMESPACE ${package}:: DESTINATION ${destination})
  set(TARNWICK_PACKAGE ${package})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/PackageConfig.cmake.in
    ${CMAKE_BINARY_DIR}/packages/${package}Config.cmake INSTALL_DESTINATION ${destination})
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/packages/${package}ConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/packages/${package}Config.cmake
                ${CMAKE_BINARY_DIR}/packages/${package}ConfigVersion.cmake
          DESTINATION ${destination})
  # The folders as pkg-config variables: below ${prefix} unless given absolute.
  set(PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
  set(PC_INCLUDEDIR ${TARNWICK_INSTALL_INCLUDEDIR})
  foreach(var PC_LIBDIR PC_INCLUDEDIR)
    if(NOT IS_ABSOLUTE "${${var}}")
      set(${var} "\\\${prefix}/${${var}}")
    endif()
  endforeach()
  # The prefix is the one given when installing (cmake --install --prefix), so the files are made
  # then; each is made in the build tree and then installed, so that the manifest lists it.
  while(arg_PKGCONFIG)
    list(POP_FRONT arg_PKGCONFIG name template)
    set(made ${CMAKE_BINARY_DIR}/packages/${name}.pc)
    install(CODE "
      set(PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
      set(PC_LIBDIR \"${PC_LIBDIR}\")
      set(PC_INCLUDEDIR \"${PC_INCLUDEDIR}\")
      set(PC_VERSION \"${PROJECT_VERSION}\")
      configure_file(\"${template}\" \"${made}\" @ONLY)")
    install(FILES ${made} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  endwhile()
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

# tarnwick_runtime_library(TARGET PREFIX IMPORTED): for a library that TARGET's code opens with
# dlopen when it first needs it instead of linking it, the compile definitions PREFIX_SONAME (the
# name an installed program finds it by) and PREFIX_PATH (that name in the folder the build found
# the library in), read from the IMPORTED target's file.
function(tarnwick_runtime_library target prefix imported)
  get_target_property(file ${imported} LOCATION)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  string(REGEX MATCH "SONAME[ \t]+([^ \t\r\n]+)" found "${dump}")
  if(failed OR NOT found)
    message(FATAL_ERROR "no soname in ${file} (read with ${CMAKE_OBJDUMP} -p)")
  endif()
  set(soname ${CMAKE_MATCH_1})
  get_filename_component(resolved ${file} REALPATH)
  get_filename_component(folder ${resolved} DIRECTORY)
  target_compile_definitions(${target} PRIVATE
    ${prefix}_SONAME="${soname}" ${prefix}_PATH="${folder}/${soname}")
endfunction()

# tarnwick_without_exceptions(TARGET...): the program's own code throws and catches nothing (failures
# are status returns), so these targets are built without exception support: no landing pads and
# no unwind tables, which otherwise take a good part of the pages each process maps of them. An
# exception from the C++ library (none is caught anywhere) still ends the process, as before.
function(tarnwick_without_exceptions)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-asynchronous-unwind-tables>)
  endforeach()
endfunction()
