// Replays a fuzz target's seeds and committed inputs, so that ctest checks every corpus and every crash
// input that was ever found. Without libFuzzer this is the target's main:
//
//   fuzz_x [DIR|FILE]...        run the generated seeds, then every file given or found in DIR
//   fuzz_x --write-seeds DIR    write the generated seeds into DIR (the start of a fuzzing run)
//
// In a libFuzzer build libFuzzer owns main, and the same replay runs when ZK_REPLAY is set (see
// seed_writer.cpp): `ZK_REPLAY=1 fuzz_x [DIR|FILE]...`.
#include "fuzz_seeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

bool run_file(const std::filesystem::path& path, std::size_t& count) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  ++count;
  return true;
}

}  // namespace

int replay_inputs(int argc, char** argv) {
  std::size_t count = 0;
  for (const auto& seed : zk_fuzz_seeds()) {
    LLVMFuzzerTestOneInput(seed.data(), seed.size());
    ++count;
  }
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path arg(argv[i]);
    std::error_code ec;
    if (std::filesystem::is_directory(arg, ec)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        if (entry.is_regular_file() && !run_file(entry.path(), count)) return 1;
      }
    } else if (std::filesystem::exists(arg, ec)) {
      if (!run_file(arg, count)) return 1;
    }
  }
  std::printf("replayed %zu inputs\n", count);
  return 0;
}

#ifndef ZK_LIBFUZZER
int write_seeds(const char* dir);

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--write-seeds") return write_seeds(argv[2]);
  return replay_inputs(argc, argv);
}
#endif
