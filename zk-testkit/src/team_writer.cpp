// Team record and team pool writers.
#include "zk/testkit/team_writer.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

namespace zk::testkit {
namespace {

void put_text(std::vector<std::uint8_t>& out, std::size_t offset, std::size_t window, std::string_view text) {
  std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(offset), window, std::uint8_t{0});
  std::copy_n(text.begin(), std::min(window, text.size()), out.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

std::vector<std::uint8_t> write_team_record(const TeamRecordContent& content) {
  std::vector<std::uint8_t> out(412, content.filler);
  out[0] = static_cast<std::uint8_t>(content.head);
  out[1] = static_cast<std::uint8_t>(content.head >> 8);
  put_text(out, 2, 66, content.name);
  put_text(out, 68, 36, content.speech_bank);
  for (std::size_t i = 0; i < 8; ++i) put_text(out, 104 + 20 * i, 20, content.tumbets[i]);
  for (std::size_t i = 0; i < 4; ++i)
    out[384 + i] = static_cast<std::uint8_t>(content.control_word >> (8 * i));
  return out;
}

std::vector<std::uint8_t> write_team_pool(std::span<const TeamRecordContent> teams) {
  std::vector<std::uint8_t> out;
  for (const TeamRecordContent& team : teams) {
    const auto record = write_team_record(team);
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

std::vector<std::uint8_t> write_numbered_team_pool(std::size_t count) {
  std::vector<TeamRecordContent> teams(count);
  for (std::size_t i = 0; i < count; ++i) {
    teams[i].name = fmt::format("Team {}", i + 1);
    teams[i].speech_bank = "English";
    for (std::size_t j = 0; j < 8; ++j) teams[i].tumbets[j] = fmt::format("Tumbet {}", j + 1);
  }
  return write_team_pool(teams);
}

}  // namespace zk::testkit
