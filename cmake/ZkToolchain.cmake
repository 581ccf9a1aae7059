# Build speed: a compiler cache shared by every checkout on the machine, a faster linker, and unity
# batches for the libraries. None of this changes what the program does, only how often and how fast
# it is compiled and linked.

# ccache keyed on paths relative to the project root: a fresh clone elsewhere on the same machine
# (CI's checkout) then hits the cache that the developer's own build filled. The prefix maps keep
# absolute paths out of __FILE__ and the debug information, so the cached objects are the same
# bytes whichever checkout made them. The precompiled test header needs the pch sloppiness.
option(ZK_CCACHE "Compile through ccache when it is installed" ON)
find_program(ZK_CCACHE_PROGRAM ccache)
if(ZK_CCACHE AND ZK_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${ZK_CCACHE_PROGRAM})
endif()
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)

# mold links faster than ld.bfd, which counts for the many test and fuzz binaries; both gcc 12 and
# clang 16 accept it.
option(ZK_MOLD "Link with mold when it is installed" ON)
find_program(ZK_MOLD_PROGRAM mold)
# mold links ELF only; the Windows cross build keeps the toolchain's own linker.
if(ZK_MOLD AND ZK_MOLD_PROGRAM AND NOT WIN32)
  add_link_options(-fuse-ld=mold)
endif()

# Unity batches cut the repeated parsing of the standard headers in the libraries (zk_library turns
# them on per library, and per test binary where ZK_UNITY_TESTS is on, as in the ci profile; fuzz
# targets are compiled one by one, and benchmarks too but where they share a binary, as
# bench/CMakeLists.txt says). Files that collide are listed in cmake/unity-excluded.txt.
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
