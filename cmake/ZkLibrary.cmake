# Helpers that keep each library's CMakeLists.txt to a few lines.
#
# zk_library(NAME <target> [DEPS ...] [PRIVATE_DEPS ...])
#   Builds a static library from src/*.cpp of the calling folder, with include/ public and src/ private.
#   When tests/*.cpp exist, also builds <target>_tests (one GoogleTest binary per library) linking the
#   same library and zk_testkit.
function(zk_library)
  cmake_parse_arguments(ZK "" "NAME" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${ZK_NAME} STATIC ${_srcs})
  target_include_directories(${ZK_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                        PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${ZK_NAME} PUBLIC ${ZK_DEPS} PRIVATE ${ZK_PRIVATE_DEPS})
  zk_register_library(${ZK_NAME})
  if(ZK_TESTS)
    file(GLOB_RECURSE _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(_tests)
      add_executable(${ZK_NAME}_tests ${_tests})
      target_include_directories(${ZK_NAME}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                                          ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      target_link_libraries(${ZK_NAME}_tests PRIVATE ${ZK_NAME} ${ZK_TEST_DEPS} zk_testkit
                                                     GTest::gtest GTest::gmock GTest::gtest_main)
      gtest_discover_tests(${ZK_NAME}_tests DISCOVERY_TIMEOUT 60
                           PROPERTIES ENVIRONMENT "ZK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    endif()
  endif()
endfunction()

# Every zk library registers itself here so that fuzz targets and benchmarks can link the lot.
function(zk_register_library name)
  set_property(GLOBAL APPEND PROPERTY ZK_ALL_LIBRARIES ${name})
endfunction()
