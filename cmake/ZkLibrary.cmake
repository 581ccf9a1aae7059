# Helpers that keep each library's CMakeLists.txt to a few lines.
#
# zk_library(NAME <target> [DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...])
#   Builds a static library from src/*.cpp of the calling folder, with include/ public and src/ private.
#   When tests/*.cpp exist, also builds <target>_tests (the library's tests, compiled with its folders
#   and links) linking the same library and zk_testkit. Test files that hold Golden tests are compiled
#   once into an object library that both the library's tests and the zk_golden_tests binary link (see
#   zk_add_golden_tests), so that the Release pass builds the goldens without the other tests.
#   With ZK_MERGED_TESTS <target>_tests is an object library, and the tests of the libraries of one
#   subsystem are linked into one GoogleTest binary (zk_add_test_groups); without it, it is that
#   binary itself. Where ZK_UNITY_TESTS is on too, the libraries of one binary share their test
#   batches (zk_shared_test_batches).
#   The allowed dependencies are written down in cmake/dependency-graph.txt (checked by
#   scripts/check-deps).

# Sources that cannot share a unity translation unit with their neighbours (for instance two files
# defining the same file-local helper) are listed in cmake/unity-excluded.txt, one path relative to the
# project root per line; they are compiled on their own.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/unity-excluded.txt ZK_UNITY_EXCLUDED REGEX "^[^#]")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/unity-excluded.txt)

# Whether a test file holds Golden tests: the determinism fixtures that the Release pass must also
# pass. They live in files named *golden_test.cpp, or in a suite or test whose name says Golden. The
# content is read when CMake configures; a build folder that has not configured since a Golden test
# was added to another file still compiles it into the library's test binary, and CI configures afresh.
function(zk_is_golden_test out file)
  get_filename_component(_name ${file} NAME)
  set(_golden FALSE)
  if(_name MATCHES "golden_test\\.cpp$")
    set(_golden TRUE)
  else()
    file(STRINGS ${file} _hits REGEX "^[ \t]*TEST(_F|_P)?\\([A-Za-z0-9_]*Golden|^[ \t]*TEST(_F|_P)?\\([A-Za-z0-9_]+, *[A-Za-z0-9_]*Golden")
    if(_hits)
      set(_golden TRUE)
    endif()
  endif()
  set(${out} ${_golden} PARENT_SCOPE)
endfunction()

function(zk_library)
  cmake_parse_arguments(ZK "" "NAME" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  # The Windows cross build makes only the libraries it covers (cmake/ZkWindows.cmake).
  if(ZK_PROFILE STREQUAL "windows" AND NOT ZK_NAME IN_LIST ZK_WINDOWS_LIBRARIES)
    return()
  endif()
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  zk_windows_exclusions(_srcs)
  add_library(${ZK_NAME} STATIC ${_srcs})
  target_include_directories(${ZK_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                        PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${ZK_NAME} PUBLIC ${ZK_DEPS} PRIVATE ${ZK_PRIVATE_DEPS})
  if(ZK_UNITY)
    set_target_properties(${ZK_NAME} PROPERTIES UNITY_BUILD ON)
    # Code compiled at the lower level costs mostly the parsing of its headers, which a batch does
    # once: its libraries are compiled in larger batches.
    zk_is_lower_level_code(_lower)
    if(_lower)
      set_target_properties(${ZK_NAME} PROPERTIES UNITY_BUILD_BATCH_SIZE ${ZK_LOWER_LEVEL_UNITY_BATCH})
    endif()
    zk_unity_exclusions(${_srcs})
  endif()
  zk_register_library(${ZK_NAME})
  zk_library_code(${ZK_NAME})
  if(ZK_TESTS)
    file(GLOB_RECURSE _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    zk_windows_exclusions(_tests)
    if(_tests)
      set(_golden)
      set(_other)
      foreach(_test ${_tests})
        zk_is_golden_test(_is_golden ${_test})
        if(_is_golden)
          list(APPEND _golden ${_test})
        else()
          list(APPEND _other ${_test})
        endif()
      endforeach()
      if(_golden)
        add_library(${ZK_NAME}_golden OBJECT ${_golden})
        set_target_properties(${ZK_NAME}_golden PROPERTIES ZK_TEST_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
        zk_test_settings(${ZK_NAME}_golden ${ZK_NAME} "${ZK_TEST_DEPS}")
        if(ZK_GOLDEN_PASS)
          target_compile_options(${ZK_NAME}_golden PRIVATE -O0)
        endif()
        # The Release pass builds the Golden tests of the simulation and of what drives it below the
        # desktop; the desktop's own Golden tests, which would pull in every page and the shell, run
        # in the ci profile and in the whole Release suite (scripts/test --release).
        zk_is_desktop_code(_desktop)
        if(NOT _desktop)
          set_property(GLOBAL APPEND PROPERTY ZK_GOLDEN_OBJECTS ${ZK_NAME}_golden)
        endif()
      endif()
      if(ZK_MERGED_TESTS AND _other)
        add_library(${ZK_NAME}_tests OBJECT ${_other})
        zk_test_group(_group)
        get_property(_groups GLOBAL PROPERTY ZK_TEST_GROUPS)
        if(NOT _group IN_LIST _groups)
          set_property(GLOBAL APPEND PROPERTY ZK_TEST_GROUPS ${_group})
        endif()
        set_property(GLOBAL APPEND PROPERTY ZK_TEST_GROUP_${_group} ${ZK_NAME}_tests)
        set_target_properties(${ZK_NAME}_tests PROPERTIES ZK_TEST_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
        if(_golden)
          set_target_properties(${ZK_NAME}_tests PROPERTIES ZK_GOLDEN_PART ${ZK_NAME}_golden)
        endif()
      else()
        if(_golden)
          list(APPEND _other $<TARGET_OBJECTS:${ZK_NAME}_golden>)
        endif()
        add_executable(${ZK_NAME}_tests ${_other})
        target_link_libraries(${ZK_NAME}_tests PRIVATE GTest::gtest_main)
        zk_add_test_shards(${ZK_NAME}_tests)
      endif()
      if(ZK_UNITY_TESTS)
        set_target_properties(${ZK_NAME}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZK_TEST_UNITY_BATCH})
        zk_unity_exclusions(${_tests})
      endif()
      zk_test_settings(${ZK_NAME}_tests ${ZK_NAME} "${ZK_TEST_DEPS}")
    endif()
  endif()
endfunction()

# A test binary runs as ZK_TEST_SHARDS ctest tests, each a GoogleTest shard of the binary's tests
# (GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX), so that ctest still spreads the work over the cores while
# a binary starts a few times instead of once per test: under the sanitizers a large test binary
# takes about half a second to start, which per test cost more than the tests themselves. A failing
# shard prints the failing tests by name; run one with `<binary> --gtest_filter=Suite.Name`. The shard
# runs through cmake/run-test-shard.sh, which runs it again only when the leak checker itself crashed.
# In a cross build the script runs the binary through the emulator (wine, in a private prefix under
# the build folder).
set(ZK_TEST_SHARDS 8 CACHE STRING "Number of ctest shards each test binary is split into")
function(zk_add_test_shards target)
  set(_emulator)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(_emulator ";ZK_TEST_EMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR};ZK_WINEPREFIX=${PROJECT_BINARY_DIR}/wine-prefix")
  endif()
  math(EXPR _last "${ZK_TEST_SHARDS} - 1")
  foreach(_shard RANGE 0 ${_last})
    add_test(NAME ${target}.shard${_shard} COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-test-shard.sh
             $<TARGET_FILE:${target}> --gtest_brief=1)
    set_tests_properties(${target}.shard${_shard} PROPERTIES ENVIRONMENT
                         "ZK_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTEST_TOTAL_SHARDS=${ZK_TEST_SHARDS};GTEST_SHARD_INDEX=${_shard}${_emulator}")
  endforeach()
endfunction()

# The shards of a test binary that talks over sockets get a wall-clock bound. WAITS_ON_THE_CLOCK marks
# a binary whose plays spend most of their time waiting for delayed datagrams rather than computing:
# its shards carry the label "waits-on-clock", and scripts/test runs them beside the others instead of
# in their slots.
function(zk_network_test_limits target)
  cmake_parse_arguments(PARSE_ARGV 1 _limits "WAITS_ON_THE_CLOCK" "" "")
  if(NOT ZK_TESTS OR NOT TARGET ${target})
    return()
  endif()
  # The tests of a library that zk_add_test_groups links into its subsystem's binary: the binary's
  # shards get the limits, and tests that wait on the clock get a binary of their own.
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "OBJECT_LIBRARY")
    if(_limits_WAITS_ON_THE_CLOCK)
      set_target_properties(${target} PROPERTIES ZK_NETWORK_LIMITS waits-on-clock)
    else()
      set_target_properties(${target} PROPERTIES ZK_NETWORK_LIMITS bounded)
    endif()
    return()
  endif()
  math(EXPR _last "${ZK_TEST_SHARDS} - 1")
  foreach(_shard RANGE 0 ${_last})
    if(_limits_WAITS_ON_THE_CLOCK)
      # Each of their plays has its own bound of a few minutes.
      set_tests_properties(${target}.shard${_shard} PROPERTIES TIMEOUT 900 LABELS waits-on-clock)
    else()
      set_tests_properties(${target}.shard${_shard} PROPERTIES TIMEOUT 420)
    endif()
  endforeach()
endfunction()

# Include folders, libraries and the shared precompiled header of one test target (settled with the
# libraries' in zk_finish_libraries, once every library it may link exists).
function(zk_test_settings target library test_deps)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${library} ${test_deps} zk_testkit GTest::gtest GTest::gmock)
  # The Golden pass compiles a compiled fixture library like the Golden test sources it serves, at
  # the level the shared precompiled header was made at.
  get_target_property(_type ${target} TYPE)
  if(ZK_GOLDEN_PASS AND _type STREQUAL "STATIC_LIBRARY")
    target_compile_options(${target} PRIVATE -O0)
  endif()
  set_property(GLOBAL APPEND PROPERTY ZK_TEST_TARGETS ${target})
endfunction()

# The project's heaviest headers, each parsed in many translation units above its library: with
# clang, a target whose own files include an entry's header, directly or through other headers,
# shares a precompiled header holding it beside the standard ones (each entry is `name|library|header`;
# the target must link the library). The desktop's state header alone takes longer to parse than most
# units take to compile, while a target that never includes it compiles faster with the smaller
# header. cmake/pch-anchors.py finds the files that reach each header when CMake configures. gcc's
# precompiled headers of these would be hundreds of megabytes each, so its builds keep the standard
# headers only.
set(ZK_PCH_ANCHORS
    "engine|zk_engine|zk/engine/match_engine.h"
    "presentation|zk_presentation|zk/presentation/match_frame.h"
    "match|zk_runtime|zk/runtime/match_runtime.h"
    "desktop|zk_shell|zk/shell/desktop_state.h"
    "harness|zk_ui_testkit|zk/ui_testkit/harness.h")

# Reads which files reach each anchor's header (ZK_PCH_REACH_<index>), once.
function(zk_pch_reach)
  get_property(_done GLOBAL PROPERTY ZK_PCH_REACH_DONE)
  if(_done)
    return()
  endif()
  set_property(GLOBAL PROPERTY ZK_PCH_REACH_DONE TRUE)
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(NOT Python3_Interpreter_FOUND OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  set(_headers)
  foreach(_anchor ${ZK_PCH_ANCHORS})
    string(REPLACE "|" ";" _fields "${_anchor}")
    list(GET _fields 2 _header)
    list(APPEND _headers ${_header})
  endforeach()
  set(_out ${PROJECT_BINARY_DIR}/zk-pch-reach.cmake)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/pch-anchors.py
                          ${PROJECT_SOURCE_DIR} ${_out} ${_headers}
                  RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(WARNING "cmake/pch-anchors.py failed: the targets keep the standard precompiled headers")
    return()
  endif()
  include(${_out})
  list(LENGTH ZK_PCH_ANCHORS _count)
  math(EXPR _last "${_count} - 1")
  foreach(_index RANGE ${_last})
    set_property(GLOBAL PROPERTY ZK_PCH_REACH_${_index} ${ZK_PCH_REACH_${_index}})
  endforeach()
  set_property(GLOBAL PROPERTY ZK_PCH_REACH_FOUND TRUE)
endfunction()

# The anchors (names, in `out`, and their libraries and headers, in `out`_LIBRARIES and
# `out`_HEADERS) that `target` links and that a file in `folders` (folders or files) reaches.
function(zk_pch_anchors out target folders)
  set(_names)
  set(_libraries)
  set(_headers)
  zk_pch_reach()
  get_property(_found GLOBAL PROPERTY ZK_PCH_REACH_FOUND)
  if(_found)
    set(_linked)
    zk_linked_libraries(_linked ${target})
    set(_files)
    foreach(_folder ${folders})
      if(IS_DIRECTORY ${_folder})
        file(GLOB_RECURSE _in ${_folder}/*.cpp ${_folder}/*.h)
        list(APPEND _files ${_in})
      else()
        list(APPEND _files ${_folder})
      endif()
    endforeach()
    # The highest layer the files reach, then every layer below it that the target links: fewer
    # distinct headers to precompile, each shared by more targets.
    set(_index 0)
    set(_highest -1)
    set(_harness FALSE)
    foreach(_anchor ${ZK_PCH_ANCHORS})
      string(REPLACE "|" ";" _fields "${_anchor}")
      list(GET _fields 0 _name)
      list(GET _fields 1 _library)
      get_property(_reach GLOBAL PROPERTY ZK_PCH_REACH_${_index})
      if(_library IN_LIST _linked)
        foreach(_file ${_files})
          if(_file IN_LIST _reach)
            if(_name STREQUAL "harness")
              set(_harness TRUE)
            else()
              set(_highest ${_index})
            endif()
            break()
          endif()
        endforeach()
      endif()
      math(EXPR _index "${_index} + 1")
    endforeach()
    set(_index 0)
    foreach(_anchor ${ZK_PCH_ANCHORS})
      string(REPLACE "|" ";" _fields "${_anchor}")
      list(GET _fields 0 _name)
      list(GET _fields 1 _library)
      list(GET _fields 2 _header)
      if(_library IN_LIST _linked AND ((_name STREQUAL "harness" AND _harness) OR
                                       (NOT _name STREQUAL "harness" AND _index LESS_EQUAL _highest)))
        list(APPEND _names ${_name})
        list(APPEND _libraries ${_library})
        list(APPEND _headers <${_header}>)
      endif()
      math(EXPR _index "${_index} + 1")
    endforeach()
  endif()
  set(${out} ${_names} PARENT_SCOPE)
  set(${out}_LIBRARIES ${_libraries} PARENT_SCOPE)
  set(${out}_HEADERS ${_headers} PARENT_SCOPE)
endfunction()

# Every test target shares a precompiled header of GoogleTest, the common standard headers and the
# heavy project headers of its anchors, compiled once per build for each set of anchors.
# The anchors are looked for in the target's tests/ folder, or in the folders given after `target`.
function(zk_test_precompiled_header target)
  set(_folders ${ARGN})
  if(NOT _folders)
    get_target_property(_dir ${target} SOURCE_DIR)
    set(_folders ${_dir}/tests)
  endif()
  zk_pch_anchors(_anchors ${target} "${_folders}")
  set(_pch zk_test_pch)
  foreach(_name ${_anchors})
    string(APPEND _pch _${_name})
  endforeach()
  if(NOT TARGET ${_pch})
    # A target of its own, so that reusing the header does not make every test wait for one test binary.
    set(_stub ${PROJECT_BINARY_DIR}/${_pch}.cpp)
    if(NOT EXISTS ${_stub})
      file(WRITE ${_stub} "// Compiles a shared precompiled header of the test targets.\n")
    endif()
    add_library(${_pch} OBJECT ${_stub})
    # The Golden pass compiles its test sources without optimisation, and a header precompiled at
    # another level is not used.
    if(ZK_GOLDEN_PASS)
      target_compile_options(${_pch} PRIVATE -O0)
    endif()
    target_link_libraries(${_pch} PRIVATE GTest::gtest GTest::gmock ${_anchors_LIBRARIES})
    target_precompile_headers(${_pch} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <algorithm> <array> <cstdint>
                              <cstring> <expected> <filesystem> <map> <memory> <optional> <span> <string>
                              <string_view> <vector> ${_anchors_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${_pch})
endfunction()

# zk_platform's operating-system backends are chosen at build time by their file names: a source of
# zk-platform/src named *_posix.cpp is compiled for POSIX systems only, one named *_windows.cpp for
# Windows only. The Windows build also leaves out the files named in cmake/windows-excluded.txt.
function(zk_windows_exclusions var)
  set(_kept)
  foreach(_file ${${var}})
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_file})
    if(WIN32 AND (_rel MATCHES "^zk-platform/src/[^/]*_posix\\.cpp$" OR _rel IN_LIST ZK_WINDOWS_EXCLUDED))
      continue()
    endif()
    if(NOT WIN32 AND _rel MATCHES "^zk-platform/src/[^/]*_windows\\.cpp$")
      continue()
    endif()
    list(APPEND _kept ${_file})
  endforeach()
  set(${var} ${_kept} PARENT_SCOPE)
endfunction()

# Takes the files named in cmake/unity-excluded.txt out of the unity batches.
function(zk_unity_exclusions)
  foreach(_file ${ARGN})
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_file})
    if(_rel IN_LIST ZK_UNITY_EXCLUDED)
      set_source_files_properties(${_file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Whether the calling folder belongs to the desktop: its pages, the shell and the match's desktop
# libraries.
function(zk_is_desktop_code out)
  set(_desktop FALSE)
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/zk-client/(desktop|shell)(/|$)")
    set(_desktop TRUE)
  endif()
  set(${out} ${_desktop} PARENT_SCOPE)
endfunction()

# Whether the calling folder holds page code: the desktop's pages and the shell, but not the match's
# own desktop libraries, which every frame of a hosted match runs through, nor the menu kit, whose
# shapes every frame of every modern page is painted with (the walks spend most of their time there).
function(zk_is_page_code out)
  set(_page FALSE)
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/zk-client/(desktop|shell)(/|$)" AND
     NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "/zk-client/desktop/match_" AND
     NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "/zk-client/desktop/menu$")
    set(_page TRUE)
  endif()
  set(${out} ${_page} PARENT_SCOPE)
endfunction()

# Whether the calling folder holds the simulation or what decides a match's course (its setup, terrain,
# missions, replays): the code the Golden tests' Release pass compiles as in Release. The rest (the
# desktop, the shell, drawing, sound, networking, the test kits) only drives or shows it.
function(zk_is_simulation_code out)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(_sim FALSE)
  if(_rel MATCHES "^(zk-app|zk-assets|zk-base|zk-formats|zk-replay|zk-sim|zk-terrain)(/|$)" OR
     _rel MATCHES "^zk-client/(action_replay|battle_setup|missions|round_series|terrain_generation|terrain_source)(/|$)")
    set(_sim TRUE)
  elseif(_rel MATCHES "^zk-client/hotseat_match(/|$)" AND
         NOT _rel MATCHES "^zk-client/hotseat_match/(resources|runtime/(match_view|presentation|view_assembly))(/|$)")
    set(_sim TRUE)
  endif()
  set(${out} ${_sim} PARENT_SCOPE)
endfunction()

# Whether the calling folder's library code is compiled at the profile's lower level: page code in the
# ci profile (ZK_CI_DESKTOP_OPTIMIZATION), everything but the simulation in the Golden tests' Release
# pass (-O0).
function(zk_is_lower_level_code out)
  if(ZK_GOLDEN_PASS)
    zk_is_simulation_code(_sim)
    if(_sim)
      set(${out} FALSE PARENT_SCOPE)
    else()
      set(${out} TRUE PARENT_SCOPE)
    endif()
  else()
    zk_is_page_code(_page)
    set(${out} ${_page} PARENT_SCOPE)
  endif()
endfunction()

# The optimisation the profile gives library code at the lower level (`lower`) or the other library
# code (test sources keep the profile's own level).
function(zk_code_options target lower)
  if(ZK_PROFILE STREQUAL "ci")
    if(lower)
      target_compile_options(${target} PRIVATE ${ZK_CI_DESKTOP_OPTIMIZATION} ${ZK_CI_DEBUG} ${ZK_CI_LIBRARY_CHECKS})
    else()
      target_compile_options(${target} PRIVATE ${ZK_CI_OPTIMIZATION} ${ZK_CI_DEBUG} ${ZK_CI_LIBRARY_CHECKS})
    endif()
  elseif(ZK_GOLDEN_PASS AND lower)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# A library's options, and its shared precompiled header, are settled once every fuzz target exists
# (zk_finish_libraries): until then the library only records its level.
function(zk_library_code target)
  zk_is_lower_level_code(_lower)
  zk_code_options(${target} ${_lower})
  set_target_properties(${target} PROPERTIES ZK_LOWER_LEVEL ${_lower})
endfunction()

# A fuzz target of the fuzzing build is compiled with libFuzzer's coverage hooks.
function(zk_fuzz_target_code target)
  zk_library_code(${target})
  if(ZK_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# The zk libraries that `target` links, directly or through other libraries, added to the list `out`.
function(zk_linked_libraries out target)
  set(_seen ${${out}})
  set(_todo ${target})
  get_property(_known GLOBAL PROPERTY ZK_ALL_LIBRARIES)
  while(_todo)
    list(POP_FRONT _todo _current)
    get_target_property(_links ${_current} LINK_LIBRARIES)
    get_target_property(_interface ${_current} INTERFACE_LINK_LIBRARIES)
    foreach(_link IN LISTS _links _interface)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _link "${_link}")
      if(_link IN_LIST _known AND NOT _link IN_LIST _seen)
        list(APPEND _seen ${_link})
        list(APPEND _todo ${_link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# Settles every library's remaining options once all targets exist. In the fuzzing build only the
# libraries some fuzz target links get libFuzzer's coverage hooks: the others are never fuzzed, and
# the hooks cost a sixth of their compile time. Every library then shares one of the precompiled
# headers of the standard headers most of them include, one per level and hook setting (a library's
# options must match its header's), each compiled once per build. Parsing those headers is a large
# part of compiling a library's unity batch.
function(zk_finish_libraries)
  get_property(_libraries GLOBAL PROPERTY ZK_ALL_LIBRARIES)
  set(_fuzzed)
  if(ZK_FUZZ)
    get_property(_targets GLOBAL PROPERTY ZK_FUZZ_TARGETS)
    foreach(_target ${_targets})
      zk_linked_libraries(_fuzzed ${_target})
    endforeach()
  endif()
  foreach(_library ${_libraries})
    set(_hooks FALSE)
    if(_library IN_LIST _fuzzed)
      set(_hooks TRUE)
      target_compile_options(${_library} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    if(ZK_PCH)
      get_target_property(_lower ${_library} ZK_LOWER_LEVEL)
      zk_shared_precompiled_header(${_library} ${_lower} ${_hooks})
    endif()
  endforeach()
  if(ZK_PCH)
    get_property(_tests GLOBAL PROPERTY ZK_TEST_TARGETS)
    foreach(_test ${_tests})
      zk_test_precompiled_header(${_test})
    endforeach()
    # A fuzz target is compiled as a library is (zk_fuzz_target_code), so it shares their headers.
    get_property(_targets GLOBAL PROPERTY ZK_FUZZ_TARGETS)
    foreach(_target ${_targets})
      get_target_property(_lower ${_target} ZK_LOWER_LEVEL)
      get_target_property(_sources ${_target} SOURCES)
      get_target_property(_dir ${_target} SOURCE_DIR)
      list(TRANSFORM _sources PREPEND ${_dir}/)
      zk_shared_precompiled_header(${_target} ${_lower} ${ZK_FUZZ} "${_sources}")
    endforeach()
    # A benchmark keeps the build's own level, which is the lower level's in the ci profile (when the
    # two are the same) and in the Golden pass (bench/CMakeLists.txt).
    set(_bench_lower FALSE)
    if(ZK_GOLDEN_PASS OR (ZK_PROFILE STREQUAL "ci" AND ZK_CI_DESKTOP_OPTIMIZATION STREQUAL ZK_CI_TEST_OPTIMIZATION))
      set(_bench_lower TRUE)
    endif()
    if(ZK_GOLDEN_PASS OR NOT ZK_PROFILE STREQUAL "ci" OR _bench_lower)
      get_property(_benches GLOBAL PROPERTY ZK_BENCH_TARGETS)
      foreach(_bench ${_benches})
        get_target_property(_sources ${_bench} SOURCES)
        zk_shared_precompiled_header(${_bench} ${_bench_lower} FALSE "${_sources}")
      endforeach()
    endif()
  endif()
endfunction()

# The shared precompiled header of a library (or of a program compiled like one): its level, its
# hooks, and the anchors its files reach (the library's src/ and include/, or the files given after
# `hooks`).
function(zk_shared_precompiled_header target lower hooks)
  set(_pch zk_library_pch)
  if(lower)
    set(_pch zk_lower_level_pch)
  endif()
  if(hooks)
    set(_pch ${_pch}_fuzzed)
  endif()
  set(_folders ${ARGN})
  if(NOT _folders)
    get_target_property(_dir ${target} SOURCE_DIR)
    set(_folders ${_dir}/src ${_dir}/include)
  endif()
  zk_pch_anchors(_anchors ${target} "${_folders}")
  foreach(_name ${_anchors})
    string(APPEND _pch _${_name})
  endforeach()
  if(NOT TARGET ${_pch})
    # A target of its own, so that reusing the header does not make every library wait for another.
    set(_stub ${PROJECT_BINARY_DIR}/${_pch}.cpp)
    if(NOT EXISTS ${_stub})
      file(WRITE ${_stub} "// Compiles a shared precompiled header of the libraries.\n")
    endif()
    add_library(${_pch} OBJECT ${_stub})
    zk_code_options(${_pch} ${lower})
    if(hooks)
      target_compile_options(${_pch} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    target_link_libraries(${_pch} PRIVATE ${_anchors_LIBRARIES})
    target_precompile_headers(${_pch} PRIVATE <algorithm> <array> <cstddef> <cstdint> <expected> <functional>
                              <limits> <memory> <optional> <span> <string> <string_view> <utility> <variant>
                              <vector> ${_anchors_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${_pch})
endfunction()

# Every zk library registers itself here, so that a target can be linked by the include paths it uses.
function(zk_register_library name)
  set_property(GLOBAL APPEND PROPERTY ZK_ALL_LIBRARIES ${name})
endfunction()

# The libraries that the source `file` includes ("zk/<leaf>/..." means zk_<leaf>), in `out`. CMake
# configures again when the file changes, so the list follows the includes.
function(zk_used_libraries out file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](zk/[A-Za-z0-9_]+/|openssl/)")
  get_property(_known GLOBAL PROPERTY ZK_ALL_LIBRARIES)
  set(_libs)
  foreach(_line ${_lines})
    if(_line MATCHES "openssl/")
      list(APPEND _libs OpenSSL::Crypto)
    elseif(_line MATCHES "zk/([A-Za-z0-9_]+)/")
      set(_lib zk_${CMAKE_MATCH_1})
      if(NOT _lib IN_LIST _known)
        message(FATAL_ERROR "${file}: includes zk/${CMAKE_MATCH_1}/, but there is no library ${_lib}")
      endif()
      list(APPEND _libs ${_lib})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _libs)
  set(${out} ${_libs} PARENT_SCOPE)
endfunction()

# Links `target` to exactly the libraries its source `file` includes, so that a fuzz target or a
# benchmark links only what it uses.
function(zk_link_used_libraries target file)
  zk_used_libraries(_libs ${file})
  target_link_libraries(${target} PRIVATE ${_libs})
endfunction()

# The one binary of every Golden test, for the Release pass: it links the Golden object libraries that
# zk_library made (each compiled with its own library's folders and dependencies). Not part of `all`;
# scripts/test builds it by name.
function(zk_add_golden_tests)
  get_property(_objects GLOBAL PROPERTY ZK_GOLDEN_OBJECTS)
  if(NOT _objects)
    return()
  endif()
  # The Golden pass builds little else, and its Golden files share batches as the ci profile's
  # tests do.
  if(ZK_GOLDEN_PASS)
    zk_shared_test_batches(_objects zk_golden_tests)
  endif()
  add_executable(zk_golden_tests EXCLUDE_FROM_ALL)
  target_link_libraries(zk_golden_tests PRIVATE ${_objects} GTest::gtest_main)
endfunction()

# The test group of the calling folder: the folder of its subsystem, which is the project's top folder
# (zk-sim, zk-platform, ...), a zk-client folder below it, or a folder below zk-client/desktop.
function(zk_test_group out)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(_depth 1)
  if(_rel MATCHES "^zk-client/desktop/")
    set(_depth 3)
  elseif(_rel MATCHES "^zk-client/")
    set(_depth 2)
  endif()
  string(REPLACE "/" ";" _parts "${_rel}")
  list(SUBLIST _parts 0 ${_depth} _parts)
  list(JOIN _parts "-" _group)
  set(${out} ${_group} PARENT_SCOPE)
endfunction()

# One GoogleTest binary per test group, named after the group's folder (zk-client-desktop-menu-tests),
# linking the tests of each of its libraries (each compiled with its own library's folders, options
# and links, or in batches shared with the others where ZK_UNITY_TESTS is on): a test binary links
# the large libraries of the desktop and the match once instead of once per library. A library whose tests wait on the clock keeps a binary of its own, named after its
# folder, so that its shards keep their label; the shards of a binary holding tests that talk over
# sockets get the network tests' bound.
function(zk_add_test_groups)
  get_property(_groups GLOBAL PROPERTY ZK_TEST_GROUPS)
  set(_binaries)
  foreach(_group ${_groups})
    get_property(_members GLOBAL PROPERTY ZK_TEST_GROUP_${_group})
    foreach(_member ${_members})
      get_target_property(_limits ${_member} ZK_NETWORK_LIMITS)
      set(_binary ${_group})
      if(_limits STREQUAL "waits-on-clock")
        get_target_property(_folder ${_member} ZK_TEST_FOLDER)
        file(RELATIVE_PATH _binary ${PROJECT_SOURCE_DIR} ${_folder})
        string(REPLACE "/" "-" _binary "${_binary}")
      endif()
      if(NOT _binary IN_LIST _binaries)
        list(APPEND _binaries ${_binary})
        set(_parts_${_binary})
        set(_limits_${_binary})
      endif()
      list(APPEND _parts_${_binary} ${_member})
      get_target_property(_golden ${_member} ZK_GOLDEN_PART)
      if(_golden)
        list(APPEND _parts_${_binary} ${_golden})
      endif()
      if(_limits)
        set(_limits_${_binary} ${_limits})
      endif()
    endforeach()
  endforeach()
  foreach(_binary ${_binaries})
    set(_target ${_binary}-tests)
    if(ZK_UNITY_TESTS)
      zk_shared_test_batches(_parts_${_binary} ${_target})
    endif()
    add_executable(${_target})
    target_link_libraries(${_target} PRIVATE ${_parts_${_binary}} GTest::gtest_main)
    zk_add_test_shards(${_target})
    if(_limits_${_binary} STREQUAL "waits-on-clock")
      zk_network_test_limits(${_target} WAITS_ON_THE_CLOCK)
    elseif(_limits_${_binary})
      zk_network_test_limits(${_target})
    endif()
  endforeach()
endfunction()

# The header files (paths relative to the folder) that a quoted include could find in each of the
# include folders of test target `part` (`out`: "relative|folder" entries).
function(zk_private_headers out part)
  get_target_property(_folders ${part} INCLUDE_DIRECTORIES)
  set(_entries)
  foreach(_folder ${_folders})
    if(IS_DIRECTORY ${_folder})
      file(GLOB_RECURSE _headers RELATIVE ${_folder} ${_folder}/*.h)
      foreach(_header ${_headers})
        list(APPEND _entries "${_header}|${_folder}")
      endforeach()
    endif()
  endforeach()
  set(${out} ${_entries} PARENT_SCOPE)
endfunction()

# Compiles the tests of the libraries linked into test binary `binary` (the list `parts_var`, which
# this replaces with the object libraries to link) in unity batches they share, instead of batches per
# library: at -O0 half of a test batch's compile is the code generated for the inline functions and
# templates of the headers it includes, which a shared batch generates once for many libraries'
# tests. A shared batch is compiled with the include folders of all its libraries' tests and links
# what each of them links. So that a quoted include still finds the header its own library means, the
# tests of a library whose include folders hold a header under the same relative path as another
# folder of a batch go to another batch; tests with definitions of their own keep their own batches,
# and only tests with the same options beyond the folders' share one. The Golden parts join the
# batches too (the Release pass's zk_golden_tests, not part of `all` here, still builds them apart).
function(zk_shared_test_batches parts_var binary)
  set(_parts ${${parts_var}})
  set(_kept)
  set(_sets 0)
  # The options every folder has (a shared batch is compiled with the top folder's).
  get_directory_property(_top_options DIRECTORY ${PROJECT_SOURCE_DIR} COMPILE_OPTIONS)
  list(LENGTH _top_options _top_count)
  foreach(_part ${_parts})
    get_target_property(_test_folder ${_part} ZK_TEST_FOLDER)
    get_target_property(_options ${_part} COMPILE_OPTIONS)
    get_target_property(_definitions ${_part} COMPILE_DEFINITIONS)
    # The part's own options: those after the top folder's.
    list(SUBLIST _options 0 ${_top_count} _inherited)
    if(NOT _test_folder OR _definitions OR NOT _inherited STREQUAL _top_options)
      list(APPEND _kept ${_part})
      continue()
    endif()
    set(_own)
    list(LENGTH _options _count)
    if(_count GREATER _top_count)
      list(SUBLIST _options ${_top_count} -1 _own)
    endif()
    zk_private_headers(_headers ${_part})
    # The first batch set whose folders agree with this part's.
    set(_chosen -1)
    if(_sets GREATER 0)
      math(EXPR _last "${_sets} - 1")
      foreach(_index RANGE ${_last})
        set(_clash FALSE)
        if(NOT "${_own}" STREQUAL "${_own_${_index}}")
          set(_clash TRUE)
        endif()
        foreach(_entry ${_headers})
          string(REPLACE "|" ";" _fields "${_entry}")
          list(GET _fields 0 _header)
          list(GET _fields 1 _folder)
          if(DEFINED _owner_${_index}_${_header} AND NOT _owner_${_index}_${_header} STREQUAL _folder)
            set(_clash TRUE)
            break()
          endif()
        endforeach()
        if(NOT _clash)
          set(_chosen ${_index})
          break()
        endif()
      endforeach()
    endif()
    if(_chosen EQUAL -1)
      set(_chosen ${_sets})
      math(EXPR _sets "${_sets} + 1")
      set(_members_${_chosen})
      set(_own_${_chosen} "${_own}")
    endif()
    foreach(_entry ${_headers})
      string(REPLACE "|" ";" _fields "${_entry}")
      list(GET _fields 0 _header)
      list(GET _fields 1 _folder)
      set(_owner_${_chosen}_${_header} ${_folder})
    endforeach()
    list(APPEND _members_${_chosen} ${_part})
  endforeach()
  if(_sets GREATER 0)
    math(EXPR _last "${_sets} - 1")
    foreach(_index RANGE ${_last})
      list(LENGTH _members_${_index} _count)
      if(_count EQUAL 1)
        list(APPEND _kept ${_members_${_index}})
        continue()
      endif()
      set(_batches ${binary}-batches${_index})
      set(_sources)
      set(_folders)
      set(_links)
      set(_test_folders)
      foreach(_member ${_members_${_index}})
        get_target_property(_dir ${_member} SOURCE_DIR)
        get_target_property(_member_sources ${_member} SOURCES)
        foreach(_source ${_member_sources})
          if(NOT IS_ABSOLUTE ${_source})
            set(_source ${_dir}/${_source})
          endif()
          list(APPEND _sources ${_source})
        endforeach()
        get_target_property(_member_folders ${_member} INCLUDE_DIRECTORIES)
        list(APPEND _folders ${_member_folders})
        get_target_property(_member_links ${_member} LINK_LIBRARIES)
        list(APPEND _links ${_member_links})
        list(APPEND _test_folders ${_dir}/tests)
        # The library's own object library stays declared, with nothing built from it.
        set_target_properties(${_member} PROPERTIES EXCLUDE_FROM_ALL ON)
      endforeach()
      list(REMOVE_DUPLICATES _folders)
      list(REMOVE_DUPLICATES _links)
      add_library(${_batches} OBJECT ${_sources})
      target_include_directories(${_batches} PRIVATE ${_folders})
      target_compile_options(${_batches} PRIVATE ${_own_${_index}})
      target_link_libraries(${_batches} PRIVATE ${_links})
      set_target_properties(${_batches} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZK_TEST_UNITY_BATCH})
      zk_unity_exclusions(${_sources})
      if(ZK_PCH)
        zk_test_precompiled_header(${_batches} ${_test_folders})
      endif()
      list(APPEND _kept ${_batches})
    endforeach()
  endif()
  set(${parts_var} ${_kept} PARENT_SCOPE)
endfunction()
