# Standard and Qt headers that nearly every file reads, parsed once per target
# instead of once per file. Only headers outside the tree: the generated
# header then reads the same in every clone, and the compiler cache serves it.
set(VELTRIX_COMMON_HEADERS
  <algorithm> <functional> <map> <memory> <optional> <set> <string>
  <string_view> <variant> <vector> <QByteArray> <QJsonValue> <QString>)
# gmock too: read after a file's "using namespace veltrix" (its neighbour in a
# batch), its unqualified "testing" would be ambiguous with veltrix::testing.
set(VELTRIX_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h> <QFile> <QTemporaryDir>)
# What the application's files read besides: Qt's objects and painting, and
# in its views and their tests Qt's widgets.
set(VELTRIX_UI_MODEL_HEADERS
  <filesystem> <QDateTime> <QImage> <QJsonArray> <QJsonObject> <QObject> <QPainter> <QPointer> <QTimer>)
set(VELTRIX_UI_HEADERS ${VELTRIX_UI_MODEL_HEADERS} <QWidget>)
option(VELTRIX_PCH "Precompile the common headers of each library and test" ON)
# One header a group: the first target of the group makes it and the others
# reuse it. The targets of a group differ only in Qt's module macros and
# include folders, which these headers do not read; were they to matter, the
# compiler would refuse the header (-Winvalid-pch, an error under -Werror).
function(veltrix_precompile name group)
  if(NOT VELTRIX_PCH)
    return()
  endif()
  get_property(_maker GLOBAL PROPERTY VELTRIX_PCH_${group})
  if(_maker)
    target_precompile_headers(${name} REUSE_FROM ${_maker})
  else()
    target_precompile_headers(${name} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY VELTRIX_PCH_${group} ${name})
  endif()
endfunction()

# A batch of sources compiles as one file: the headers, and the inline and
# template code they bring, are parsed and generated once a batch instead of
# once a file. A file that cannot share a batch (its file-scope names clash
# with a neighbour's) sets SKIP_UNITY_BUILD_INCLUSION.
option(VELTRIX_UNITY "Compile the sources of the tests and libraries in batches" ON)
# Sixteen test files a batch: most of a test file's compile is the headers it
# reads, which a batch parses once.
set(VELTRIX_TEST_BATCH 16 CACHE STRING "Test files compiled together as one")
set(VELTRIX_LIBRARY_BATCH 8 CACHE STRING "Library files compiled together as one")
function(veltrix_unity name batch)
  if(VELTRIX_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    # GCC warns of a type that derives from one in an anonymous namespace
    # unless it is in the main file (a test on a fixture); a batch includes
    # each file exactly once, as if it were the main file.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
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
    veltrix_precompile(${name} library ${VELTRIX_COMMON_HEADERS})
    veltrix_moc_sees_new_files(${name})
    veltrix_unity(${name} ${VELTRIX_LIBRARY_BATCH})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# A test that runs programs of the build (`programs`: executables, or a
# custom target that names its output in VELTRIX_OUTPUT) needs them built
# before it links, not before it compiles: a target dependency would hold
# every object of the test back until those programs are linked, and on two
# cores the test's compiles would then queue behind them. Ninja builds a file
# named as a link input from any folder; other generators keep the target
# dependency.
function(veltrix_runs name)
  foreach(_program IN LISTS ARGN)
    if(NOT TARGET ${_program})
      continue()
    endif()
    get_target_property(_type ${_program} TYPE)
    if(_type STREQUAL "EXECUTABLE")
      set(_file $<TARGET_FILE:${_program}>)
    else()
      get_target_property(_file ${_program} VELTRIX_OUTPUT)
    endif()
    if(CMAKE_GENERATOR MATCHES "Ninja" AND _file)
      set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${_file})
    else()
      add_dependencies(${name} ${_program})
    endif()
  endforeach()
endfunction()

# One test binary per folder of tests/, sharing the main that creates the
# Qt application object.
function(veltrix_test name)
  cmake_parse_arguments(A "" "DIR;GROUP" "DEPS;HEADERS" ${ARGN})
  file(GLOB_RECURSE _cpp CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  file(GLOB_RECURSE _h CONFIGURE_DEPENDS ${A_DIR}/*.h)
  if(NOT _cpp)
    return()
  endif()
  add_executable(${name} ${_cpp} ${_h})
  veltrix_moc_sees_new_files(${name})
  target_link_libraries(${name} PRIVATE veltrix_testmain ${A_DEPS})
  # A test whose files read heavier headers (HEADERS) has a header of its own,
  # or its GROUP's.
  if(A_HEADERS)
    if(NOT A_GROUP)
      set(A_GROUP test-${name})
    endif()
    veltrix_precompile(${name} ${A_GROUP} ${VELTRIX_COMMON_HEADERS} ${VELTRIX_TEST_HEADERS} ${A_HEADERS})
  else()
    veltrix_precompile(${name} test ${VELTRIX_COMMON_HEADERS} ${VELTRIX_TEST_HEADERS})
  endif()
  # Test code gains nothing from optimisation, and code generation is most of
  # a test batch's compile; the code under test keeps its own flags.
  target_compile_options(${name} PRIVATE -O0)
  veltrix_unity(${name} ${VELTRIX_TEST_BATCH})
  # Every test runs between the sweep of what earlier runs left and the
  # check of what this one leaves (tests/CMakeLists.txt).
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" FIXTURES_REQUIRED test_run)
endfunction()
