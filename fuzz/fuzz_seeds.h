// The two entry points every fuzz target defines: the libFuzzer callback and the seeds our own
// writers produce for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Valid and nearly valid inputs built with the test-support writers; replayed by ctest and written
// out as the starting corpus for a real fuzzing run.
std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds();

// A property the target checks on every input; a failure stops the run so that libFuzzer keeps the
// input.
inline void require(bool condition) {
  if (!condition) __builtin_trap();
}

// Whether a view a reader returned lies within the input it was given (an empty view always does).
inline bool inside(std::span<const std::uint8_t> part, std::span<const std::uint8_t> whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}
