# Standard and Qt headers that nearly every file reads, parsed once per target
# instead of once per file. Only headers outside the tree: the generated
# header then reads the same in every clone, and the compiler cache serves it.
set(VELTRIX_COMMON_HEADERS
  <algorithm> <functional> <map> <memory> <optional> <set> <string>
  <string_view> <variant> <vector> <QByteArray> <QJsonValue> <QString>)
set(VELTRIX_TEST_HEADERS <gtest/gtest.h> <QFile> <QTemporaryDir>)
option(VELTRIX_PCH "Precompile the common headers of each library and test" ON)
function(veltrix_precompile name)
  if(VELTRIX_PCH)
    target_precompile_headers(${name} PRIVATE ${ARGN})
  endif()
endfunction()

# Moc's step is rerun only when a file it read last time changes, so a header
# added to a target since (the globs below pick it up) would go unscanned and
# the link would miss its meta-object code. When a target's file list differs
# from the last configuration's, its moc step is made to run again.
function(veltrix_moc_sees_new_files name)
  get_target_property(_sources ${name} SOURCES)
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt)
  string(JOIN "\n" _now ${_sources})
  set(_before "")
  if(EXISTS ${_list})
    file(READ ${_list} _before)
  endif()
  if(NOT _now STREQUAL _before)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
    file(WRITE ${_list} "${_now}")
  endif()
endfunction()

# Every library is the set of sources in its folder, so adding a file needs no
# build edit. A folder without sources yet becomes an interface target.
function(veltrix_library name)
  cmake_parse_arguments(A "" "" "DIR;DEPS" ${ARGN})
  set(_cpp)
  set(_h)
  foreach(_d IN LISTS A_DIR)
    file(GLOB_RECURSE _c CONFIGURE_DEPENDS ${_d}/*.cpp)
    file(GLOB_RECURSE _hh CONFIGURE_DEPENDS ${_d}/*.h)
    list(APPEND _cpp ${_c})
    list(APPEND _h ${_hh})
  endforeach()
  if(_cpp)
    add_library(${name} STATIC ${_cpp} ${_h})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    veltrix_precompile(${name} ${VELTRIX_COMMON_HEADERS})
    veltrix_moc_sees_new_files(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# One test binary per folder of tests/, sharing the main that creates the
# Qt application object.
function(veltrix_test name)
  cmake_parse_arguments(A "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE _cpp CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  file(GLOB_RECURSE _h CONFIGURE_DEPENDS ${A_DIR}/*.h)
  if(NOT _cpp)
    return()
  endif()
  add_executable(${name} ${_cpp} ${_h})
  veltrix_moc_sees_new_files(${name})
  target_link_libraries(${name} PRIVATE veltrix_testmain ${A_DEPS})
  veltrix_precompile(${name} ${VELTRIX_COMMON_HEADERS} ${VELTRIX_TEST_HEADERS})
  # Test code gains nothing from full optimisation and compiles a seventh
  # faster without it; the code under test keeps its own flags.
  target_compile_options(${name} PRIVATE -O1)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
