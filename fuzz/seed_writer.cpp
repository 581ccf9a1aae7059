// Writes a target's generated seeds as numbered files, the starting corpus of a fuzzing run.
#include "fuzz_seeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int write_seeds(const char* dir) {
  std::filesystem::create_directories(dir);
  std::size_t n = 0;
  for (const auto& seed : zk_fuzz_seeds()) {
    auto path = std::filesystem::path(dir) / ("seed-" + std::to_string(n++));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  std::printf("wrote %zu seeds to %s\n", n, dir);
  return 0;
}

#ifdef ZK_LIBFUZZER
#include <cstdlib>
#include <cstring>
int replay_inputs(int argc, char** argv);

// libFuzzer owns main; ZK_WRITE_SEEDS=DIR asks the binary to write its seeds there and stop, and
// ZK_REPLAY=1 to replay its seeds and the inputs named on the command line, as ctest does, and stop.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (const char* dir = std::getenv("ZK_WRITE_SEEDS")) std::exit(write_seeds(dir));
  if (std::getenv("ZK_REPLAY") != nullptr) std::exit(replay_inputs(*argc, *argv));
  return 0;
}
#endif
