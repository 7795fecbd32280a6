# One static library per module folder under src/. Sources are picked up from the folder;
# files ending in _win.cpp or _mac.cpp are compiled only on that platform, because the Linux
# build cannot reach Windows COM or macOS osascript; files ending in _posix.cpp everywhere else.
function(tabulon_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive-)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                              -Wold-style-cast -Wcast-align -Woverloaded-virtual
                                              -Wconversion -Wsign-conversion -Wnull-dereference)
  endif()
endfunction()

function(tabulon_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(WIN32)
    list(FILTER _sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER _sources EXCLUDE REGEX "_win\\.cpp$")
  endif()
  if(NOT APPLE)
    list(FILTER _sources EXCLUDE REGEX "_mac\\.cpp$")
  endif()
  if(NOT _sources)
    return()
  endif()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tabulon_warnings(${name})
endfunction()

# One GoogleTest executable per test folder; every test runs headless with its own HOME.
function(tabulon_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tabulon_testsupport GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    TABULON_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    TABULON_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  tabulon_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
