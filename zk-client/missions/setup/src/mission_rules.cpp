// The checks and the builders of a mission's own rules.
#include "zk/mission_setup/mission_rules.h"

#include <algorithm>

#include <fmt/format.h>

#include "zk/formats/option_words.h"
#include "zk/preparation/match_preparation.h"

namespace zk::mission_setup {
namespace {

using W = MissionDescriptor::Word;

// The order here decides which bad flag is named when several are wrong. The words are 3, 4, 5,
// 10, 11, 13 and 15.
constexpr std::array<W, 7> kFlagWords{W::TumbetSelect, W::Artillery,    W::ForcePlayerFirst, W::SecretWeapons,
                                      W::Boobytraps,   W::EnergyReduce, W::Oildrums};

// The option words the mission's file keeps; every other word comes from the descriptor.
constexpr std::array<std::uint8_t, 21> kCopiedOptionWords{2,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                                          14, 17, 18, 20, 21, 22, 24, 25, 28, 30};

// The result is dropped because the callers pass fixed word numbers from 0 to 31, and the finished
// image is judged as a whole by the range check at the end of build_mission_options.
void put_word(MissionOptions& image, std::size_t word, std::int32_t value) noexcept {
  static_cast<void>(formats::put_option_word(image, word, value));
}

}  // namespace

// This is the way to obtain a MissionDescriptor from raw words, since the constructor is private;
// code holding one may rely on the ranges below. The plus before word in the messages turns the
// byte-sized enum into an int, so it prints as a number.
std::expected<MissionDescriptor, std::string> check_mission_descriptor(const DescriptorWords& words) {
  for (const W word : kFlagWords) {
    if (words[word] != 0 && words[word] != 1)
      return std::unexpected(fmt::format("Mission descriptor word{} needs a checked 0/1 profile.", +word));
  }
  // The limit of eight also lets mission_tumbet_counts narrow these two words to bytes without
  // losing anything.
  for (const W word : {W::HumanTumbets, W::CpuTumbets}) {
    if (words[word] < 1 || words[word] > 8)
      return std::unexpected(
          fmt::format("Mission descriptor word{} needs one through eight tumbets.", +word));
  }
  // The health words do not go into the option image; they travel on in the descriptor itself.
  for (const W word : {W::HumanEnergy, W::CpuEnergy}) {
    if (words[word] < 1 || words[word] > 200)
      return std::unexpected(fmt::format("Mission descriptor word{} has unsupported initial health.", +word));
  }
  // Both ends are allowed: a turn time of 15 or 90 passes, 14 or 91 does not.
  const auto within = [&](W word, std::int32_t low, std::int32_t high) {
    return words[word] >= low && words[word] <= high;
  };
  if (!within(W::RoundTime, 0, 30) || !within(W::TurnTime, 15, 90) || !within(W::MineCount, 0, 8) ||
      !within(W::CrateDrops, 0, 100) || !within(W::WaterRise, 0, 32)) {
    return std::unexpected(std::string(kTimerHazardCrateText));
  }
  return MissionDescriptor(words);
}

// The image is filled from two disjoint sets, 21 words copied from the file and 11 from the
// descriptor, which together cover words 0 to 31. Moving a word from one source to the other means
// changing both places, or it is written twice or stays zero.
std::expected<MissionOptions, std::string> build_mission_options(const MissionDescriptor& descriptor,
                                                                 base::Bytes option_file) {
  // The file's error is wrapped in an OptionSchemeError so that the player gets the same wording
  // as for other option files.
  auto fixed = formats::fixed_option_scheme(option_file);
  if (!fixed) {
    formats::OptionSchemeError error;
    error.kind = formats::OptionSchemeError::Kind::Bytes;
    error.bytes = fixed.error();
    return std::unexpected(error.message());
  }
  MissionOptions image{};
  std::copy(formats::kOptionSignature.begin(), formats::kOptionSignature.end(), image.begin());
  // The copied words end at 30, so a 131-byte file, which stops before word 31, still supplies
  // them all.
  for (const std::uint8_t word : kCopiedOptionWords)
    put_word(image, word, formats::option_word(*fixed, word).value_or(0));
  put_word(image, 0, descriptor[W::RoundTime]);
  put_word(image, 1, descriptor[W::TurnTime]);
  put_word(image, 4, descriptor[W::MineCount]);
  put_word(image, 15, descriptor[W::WaterRise]);
  put_word(image, 16, descriptor[W::EnergyReduce]);
  // The descriptor's flag is not copied as it stands: 1 becomes option value 2, and 0 stays 0.
  put_word(image, 19, descriptor[W::TumbetSelect] != 0 ? 2 : 0);
  put_word(image, 23, descriptor[W::CrateDrops]);
  put_word(image, 26, descriptor[W::Boobytraps]);
  put_word(image, 27, descriptor[W::SecretWeapons]);
  put_word(image, 29, descriptor[W::Artillery]);
  put_word(image, 31, descriptor[W::Oildrums]);
  // The copied words have not been checked up to here. A file with -5 in word 2 passes the earlier
  // steps and is refused at this point.
  if (auto ranged = formats::check_option_scheme_ranges(image); !ranged)
    return std::unexpected(ranged.error().message());
  return image;
}

std::expected<TeamRecord, std::string> mission_computer_team(base::Bytes pool) {
  using Kind = formats::TeamPoolError::Kind;
  // Whole records are required before counting, because the division below would silently drop a
  // remainder: 413 bytes would count as one record with one byte left over.
  if (const std::size_t partial = pool.size() % formats::kTeamRecordBytes; partial != 0)
    return std::unexpected(formats::TeamPoolError{Kind::PartialPoolRecord, partial, 0, {}}.message());
  const std::size_t records = pool.size() / formats::kTeamRecordBytes;
  if (records > formats::kMaxTeamPoolRecords) {
    return std::unexpected(
        formats::TeamPoolError{Kind::TooManyRecords, records, formats::kMaxTeamPoolRecords, {}}.message());
  }
  // An empty pool passes both checks above, with no remainder and zero records, and is refused
  // here because record 0 does not exist.
  auto first = formats::team_pool_record(pool, 0);
  if (!first) return std::unexpected(first.error().message());
  const std::uint8_t control = first->bytes()[formats::kTeamControlOffset];
  // Zero marks a team played by a person, so it cannot be the opponent; 129 to 255 are refused
  // with the same sentence.
  if (control == 0 || control > 128) return std::unexpected(std::string(kComputerTeamText));
  return formats::team_record_bytes(*first);
}

// Any nonzero control byte is refused, including values such as 200 that mission_computer_team
// does not accept either.
std::expected<void, std::string> check_mission_human_team(const TeamRecord& record) {
  if (record[formats::kTeamControlOffset] != 0) return std::unexpected(std::string(kHumanTeamText));
  return {};
}

// The order matters to build_mission_setup, which selects records 0 and 1 and takes the first team
// of the result as the human one.
std::vector<std::uint8_t> two_team_pool(const TeamRecord& human, const TeamRecord& computer) {
  std::vector<std::uint8_t> pool;
  pool.reserve(2 * formats::kTeamRecordBytes);
  pool.insert(pool.end(), human.begin(), human.end());
  pool.insert(pool.end(), computer.begin(), computer.end());
  return pool;
}

std::uint32_t mission_seed(mission_progress::OriginalMissionNumber mission) noexcept {
  return preparation::mission_seed(mission.value());
}

std::string mission_seed_text(mission_progress::OriginalMissionNumber mission) {
  return fmt::format("{}", mission_seed(mission));
}

std::array<std::uint8_t, 9> mission_tumbet_counts(const MissionDescriptor& descriptor) noexcept {
  return {static_cast<std::uint8_t>(descriptor[W::HumanTumbets]),
          static_cast<std::uint8_t>(descriptor[W::CpuTumbets]),
          0,
          0,
          0,
          0,
          static_cast<std::uint8_t>(descriptor[W::ForcePlayerFirst] != 0 ? 1 : 0),
          100,
          3};
}

std::string mission_terrain_label(mission_progress::OriginalMissionNumber mission) {
  return fmt::format("MissionTerrain/{}.lnd", mission.value());
}

}  // namespace zk::mission_setup
