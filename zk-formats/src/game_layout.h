// The one expander of the earlier game's GAME weapon byte layout. The front end writes the weapon
// settings as runs of bytes, one run per weapon, and several weapons repeat the run of another from
// their own first offset. Both the frontend word table (weapon schemes) and the GAME weapon view
// (GAME blocks) are written down as such runs and expanded here into one flat table each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/crash.h"

namespace zk::formats::detail {

// `Entry` is a layout entry with an `at` member (its own GAME offset, or -1 for the byte right after
// the previous entry) and a `two_bytes()` member (whether it takes two bytes instead of one).
template <typename Entry>
struct GameLayoutRun {
  std::uint8_t key = 0;                // the weapon row or GAME slot the run belongs to
  std::uint16_t first = 0;             // GAME offset of the run's first entry
  std::optional<std::uint8_t> like{};  // the key whose entries repeat, gaps included
  std::span<const Entry> entries{};
};

// Expands `runs` in order into exactly N entries; make(key, entry, offset) builds one. A run that
// repeats an undescribed key, or a total other than N, is a broken table (the crash path).
template <std::size_t N, typename Out, typename Entry, typename Make>
std::array<Out, N> expand_game_layout(std::span<const GameLayoutRun<Entry>> runs, Make make) {
  const auto run_of = [&](std::uint8_t key) -> const GameLayoutRun<Entry>& {
    for (const GameLayoutRun<Entry>& run : runs)
      if (run.key == key && !run.like) return run;
    ::zk::base::crash("a repeated GAME layout run is described");
  };
  std::array<Out, N> out{};
  std::size_t n = 0;
  for (const GameLayoutRun<Entry>& run : runs) {
    const GameLayoutRun<Entry>& source = run.like ? run_of(*run.like) : run;
    const std::int32_t shift = std::int32_t{run.first} - std::int32_t{source.first};
    std::int32_t next = run.first;
    for (const Entry& entry : source.entries) {
      const std::int32_t offset = entry.at >= 0 ? entry.at + shift : next;
      ZK_CHECK(n < N, "a GAME layout expands to its fixed number of entries");
      out[n++] = make(run.key, entry, static_cast<std::uint16_t>(offset));
      next = offset + (entry.two_bytes() ? 2 : 1);
    }
  }
  ZK_CHECK(n == N, "a GAME layout expands to its fixed number of entries");
  return out;
}

}  // namespace zk::formats::detail
