# Small helpers shared by every subsystem's CMakeLists.

# Scripts run at build time (stub finishing, icon, test archives) use the
# system interpreter: a per-user one on PATH may come and go.
find_program(PYTHON3 NAMES python3 HINTS /usr/bin REQUIRED)

# Adds each folder's CMakeLists.txt, in the order given. A folder without
# one is a damaged or partial checkout: configuring stops and names it,
# rather than building a tree with a subsystem silently left out.
function(tolvex_subdirectories)
  foreach(dir ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt is missing: "
        "the tree is incomplete (a partial checkout?); every folder listed in ${CMAKE_CURRENT_LIST_FILE} belongs to it")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# Collects the .cpp files below DIR for this build. Two kinds of file belong
# to one build only, and their place says so:
#  - the two halves of a platform seam are twins named *_win32.cpp and
#    *_posix.cpp (the same interface, one file per platform);
#  - a file that exists for one build only, with no twin, lives in a folder
#    named win32/ (Windows only) or host/ (host only).
function(tolvex_sources out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(WIN32)
    list(FILTER all EXCLUDE REGEX "_posix\\.cpp$")
    list(FILTER all EXCLUDE REGEX "/host/[^/]*$")
  else()
    list(FILTER all EXCLUDE REGEX "_win32\\.cpp$")
    list(FILTER all EXCLUDE REGEX "/win32/[^/]*$")
  endif()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# One test program per subsystem, registered as one test: every Wine launch
# costs start-up time, so cases are not discovered one by one.
#
# SECONDS, for the programs that run longest, is about how long one runs
# under Wine: ctest starts the costliest first, so a long one does not
# start last and keep the run waiting on it alone.
#
# BROWSER_CASES is a gtest filter naming the cases that drive Wine's shell
# folder browser, which now and then drops a selection it was given while it
# still fills its tree. They run as a second test, <name>_browser, labelled
# "browser": tools/test.sh gives that label alone a second run, so any other
# failure, intermittent or not, stays a failure.
#
# WINDOWLESS_CASES is a gtest filter naming the cases of a window-driving
# program that show no window and drive none (a long quiet build, say): they
# run as a second test, <name>_windowless, beside the others instead of
# holding a desktop for their whole time.
#
# A program in which a case skipped itself (GTEST_SKIP, say for a missing
# build of the other kind) and none failed exits with TOLVEX_SKIP_STATUS
# (tests/support/skip_status.cpp), which ctest shows as "Skipped", not
# "Passed"; tools/test.sh fails on any skipped test.
#
# Under Wine the programs run side by side (tools/test.sh: ctest -j), but
# only one at a time may show windows on a desktop: they would share its
# focus and its keyboard. Every win32 test program takes a desktop of its
# own (tools/wine-run finds a free one among those tools/test.sh starts and
# holds its lock) unless it is marked WINDOWLESS (it shows no window and
# drives none).
set(TOLVEX_SKIP_STATUS 77)
# Every test file reads the test framework's header first, and reading it
# was the larger part of compiling most of them: it is precompiled once per
# build, with the test programs' common flags, and every test program reuses
# it (a program's own definitions leave the header alone). The same target
# compiles skip_status.cpp once for all of them.
#
# In the win32 build and the sanitized host build the tests' own code is
# compiled unoptimised (-O0): optimising it took half (-Os) to two thirds
# (-O2 under the sanitizers) of compiling each test file, and their time is
# spent in what they test, the product's libraries, which keep their flags
# (the tests read their files in one call, tests/support/file_bytes.h). The
# win32 programs that drive windows read a second precompiled header that
# also holds the system headers they read (windows.h, commctrl.h, shlobj.h),
# about half of compiling each of their files; the portable libraries' test
# programs keep the framework's alone (windows.h defines names such as `far`
# that portable code may use).
function(tolvex_test_common common headers)
  if(TARGET ${common})
    return()
  endif()
  add_library(${common} OBJECT ${PROJECT_SOURCE_DIR}/tests/support/skip_status.cpp)
  target_link_libraries(${common} PRIVATE gtest)
  target_precompile_headers(${common} PRIVATE ${headers})
  target_compile_options(${common} PRIVATE ${TOLVEX_NO_FUZZ_HOOKS} ${ARGN})
  target_compile_definitions(${common} PRIVATE TOLVEX_SKIP_STATUS=${TOLVEX_SKIP_STATUS})
endfunction()

function(tolvex_test name)
  cmake_parse_arguments(T "WINDOWLESS" "BROWSER_CASES;WINDOWLESS_CASES;SECONDS" "SOURCES;LIBS" ${ARGN})
  set(common tolvex_test_common)
  set(headers <gtest/gtest.h>)
  set(optimisation)
  if(WIN32 OR TOLVEX_SANITIZE)
    set(optimisation -O0)
  endif()
  if(WIN32 AND NOT T_WINDOWLESS)
    set(common tolvex_test_common_windows)
    list(APPEND headers <windows.h> <commctrl.h> <shlobj.h>)
  endif()
  tolvex_test_common(${common} "${headers}" ${optimisation})
  add_executable(${name} ${T_SOURCES} $<TARGET_OBJECTS:${common}>)
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main)
  target_precompile_headers(${name} REUSE_FROM ${common})
  target_compile_options(${name} PRIVATE ${TOLVEX_NO_FUZZ_HOOKS} ${optimisation})
  target_compile_definitions(${name} PRIVATE
    TOLVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TOLVEX_BINARY_DIR="${PROJECT_BINARY_DIR}"
    TOLVEX_SKIP_STATUS=${TOLVEX_SKIP_STATUS})
  # The cases of the program's own test: all but those run apart.
  set(apart)
  foreach(cases ${T_BROWSER_CASES} ${T_WINDOWLESS_CASES})
    string(APPEND apart ":${cases}")
  endforeach()
  if(apart)
    string(SUBSTRING "${apart}" 1 -1 apart)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 --gtest_filter=-${apart})
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  endif()
  foreach(kind browser windowless)
    string(TOUPPER ${kind} upper)
    if(T_${upper}_CASES)
      add_test(NAME ${name}_${kind} COMMAND ${name} --gtest_brief=1 --gtest_filter=${T_${upper}_CASES})
      # A filter that no longer names any case must not pass quietly.
      set_tests_properties(${name}_${kind} PROPERTIES TIMEOUT 600
        FAIL_REGULAR_EXPRESSION "PASSED  \\] 0 tests" SKIP_RETURN_CODE ${TOLVEX_SKIP_STATUS})
    endif()
  endforeach()
  if(T_BROWSER_CASES)
    set_tests_properties(${name}_browser PROPERTIES LABELS browser)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE ${TOLVEX_SKIP_STATUS})
  if(T_SECONDS)
    set_tests_properties(${name} PROPERTIES COST ${T_SECONDS})
  endif()
  if(WIN32 AND NOT T_WINDOWLESS)
    set(tests ${name})
    if(T_BROWSER_CASES)
      list(APPEND tests ${name}_browser)
    endif()
    set_tests_properties(${tests} PROPERTIES ENVIRONMENT TOLVEX_DESKTOP=1)
  endif()
endfunction()

# What every shipped program (the builder, both stubs) has in common: it
# carries the application manifest (ui/program.manifest, through
# ui/program_manifest.rc), without which Windows may start a program named
# like an installer elevated, and a version resource (made from
# ui/program_version.rc.in with DESCRIPTION), and once linked it passes
# three checks, which fail the build naming what broke them:
#  - it imports only the system's known DLLs, which Windows never takes from
#    the program's own folder (tools/check_imports.py holds the list);
#  - its manifest is there and says what it must (tools/check_manifest.py);
#  - its version resource carries the project's version (tools/check_version.py).
function(tolvex_program target description)
  set(rc ${PROJECT_SOURCE_DIR}/ui/program_manifest.rc)
  set(TOLVEX_PROGRAM_NAME ${target})
  set(TOLVEX_PROGRAM_DESCRIPTION ${description})
  set(version_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/ui/program_version.rc.in ${version_rc} @ONLY)
  target_sources(${target} PRIVATE ${rc} ${version_rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/ui/program.manifest)
  set_source_files_properties(${version_rc} PROPERTIES OBJECT_DEPENDS ${PROJECT_BINARY_DIR}/generated/tolvex_version.h)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${PYTHON3} ${PROJECT_SOURCE_DIR}/tools/check_imports.py $<TARGET_FILE:${target}>
    COMMAND ${PYTHON3} ${PROJECT_SOURCE_DIR}/tools/check_manifest.py $<TARGET_FILE:${target}>
    COMMAND ${PYTHON3} ${PROJECT_SOURCE_DIR}/tools/check_version.py ${PROJECT_VERSION} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
