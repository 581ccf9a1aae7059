# The Windows x64 cross build (scripts/setup windows): which libraries it builds and the packages it
# builds them with.
#
# It covers every library whose line in cmake/dependency-graph.txt reaches neither zk_ui nor zk_render
# nor a package that has no mingw-w64 build on Debian, computed from that file so that a new library
# or a new arrow changes the set by itself. The packages with a mingw-w64 build are fmt (used
# header-only), zlib and the thread library; zk_base's private OpenSSL and ICU have Windows forms
# of their own (CNG for SHA-256, generated tables for the Unicode properties).
set(ZK_WINDOWS_PACKAGES fmt::fmt ZLIB::ZLIB Threads::Threads)
set(ZK_WINDOWS_UNCOVERED_LIBRARIES zk_ui zk_render)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/windows-excluded.txt ZK_WINDOWS_EXCLUDED REGEX "^[^#]")
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/windows-excluded.txt)

# ZK_WINDOWS_LIBRARIES: the covered libraries; ZK_WINDOWS_FOLDERS: their folders relative to the
# project root.
function(zk_windows_coverage)
  set(_graph ${PROJECT_SOURCE_DIR}/cmake/dependency-graph.txt)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_graph})
  file(STRINGS ${_graph} _lines REGEX "^[A-Za-z0-9_]+[ \t]+[^ \t]+[ \t]*:")
  set(_covered)
  set(_folders)
  foreach(_line ${_lines})
    string(REGEX REPLACE "#.*$" "" _line "${_line}")
    string(REGEX MATCH "^([A-Za-z0-9_]+)[ \t]+([^ \t]+)[ \t]*:(.*)$" _ "${_line}")
    set(_name ${CMAKE_MATCH_1})
    set(_folder ${CMAKE_MATCH_2})
    string(REGEX REPLACE "[()]" "" _uses "${CMAKE_MATCH_3}")
    separate_arguments(_uses UNIX_COMMAND "${_uses}")
    set(_ok TRUE)
    if(_name IN_LIST ZK_WINDOWS_UNCOVERED_LIBRARIES)
      set(_ok FALSE)
    endif()
    foreach(_use ${_uses})
      if(_use MATCHES "::")
        if(NOT _use IN_LIST ZK_WINDOWS_PACKAGES AND NOT _name STREQUAL "zk_base")
          set(_ok FALSE)
        endif()
      elseif(NOT _use IN_LIST _covered)
        # Every library a line names is on an earlier line (scripts/check-deps), so one pass suffices.
        set(_ok FALSE)
      endif()
    endforeach()
    if(_ok)
      list(APPEND _covered ${_name})
      list(APPEND _folders ${_folder})
    endif()
  endforeach()
  set(ZK_WINDOWS_LIBRARIES ${_covered} PARENT_SCOPE)
  set(ZK_WINDOWS_FOLDERS ${_folders} PARENT_SCOPE)
endfunction()

# Whether the folder `dir` (absolute) holds a covered library or lies above one.
function(zk_windows_folder_needed out dir)
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${dir})
  set(_needed FALSE)
  foreach(_folder ${ZK_WINDOWS_FOLDERS})
    if(_folder STREQUAL _rel OR _folder MATCHES "^${_rel}/")
      set(_needed TRUE)
      break()
    endif()
  endforeach()
  set(${out} ${_needed} PARENT_SCOPE)
endfunction()

# The packages: fmt from libfmt-dev's headers alone (its headers sit beside the build machine's
# others, so they are reached through a folder holding only them), GoogleTest compiled from the
# googletest package's sources with the cross compiler, zlib and the threads from mingw-w64.
function(zk_windows_packages)
  set(_fmt_root ${PROJECT_BINARY_DIR}/windows-include)
  file(MAKE_DIRECTORY ${_fmt_root})
  if(NOT EXISTS ${_fmt_root}/fmt)
    file(CREATE_LINK /usr/include/fmt ${_fmt_root}/fmt SYMBOLIC)
  endif()
  add_library(zk_fmt_header_only INTERFACE)
  target_include_directories(zk_fmt_header_only SYSTEM INTERFACE ${_fmt_root})
  target_compile_definitions(zk_fmt_header_only INTERFACE FMT_HEADER_ONLY=1)
  add_library(fmt::fmt ALIAS zk_fmt_header_only)

  if(ZK_TESTS)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    foreach(_target gtest gtest_main gmock gmock_main)
      # GoogleTest's own sources (which make the GTest:: names themselves) are not held to this
      # project's warnings.
      target_compile_options(${_target} PRIVATE -w)
    endforeach()
  endif()
endfunction()

# Folders that hold no covered library are passed over whole, so that their packages are never
# looked for. Folders outside the project (GoogleTest's sources, a project of their own) are always
# entered.
function(add_subdirectory dir)
  get_filename_component(_abs ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_abs})
  set(_needed TRUE)
  if(NOT _rel MATCHES "^\\.\\./")
    zk_windows_folder_needed(_needed ${_abs})
  endif()
  if(_needed)
    _add_subdirectory(${ARGV})
  endif()
endfunction()
