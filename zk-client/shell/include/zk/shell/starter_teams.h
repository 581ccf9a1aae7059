// The teams the shell builds itself: the two starter teams of the quick-start presets and the two
// computer teams of the demonstration. They are built in a scratch team library, through the
// library's own operations (insert a team, check and store its fields, read its 412-byte record of
// the earlier game), so that they satisfy every rule a team of the user's library does.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/formats/team_record.h"

namespace zk::shell {

inline constexpr std::string_view kChooseTeamFirst = "Choose a team first.";
inline constexpr std::string_view kTeamNameLength = "A team name needs 1 to 16 characters.";
inline constexpr std::string_view kMemberNameLength = "A tumbet name holds at most 16 characters.";
inline constexpr std::string_view kSpeechBankLength = "A speech bank name holds at most 32 characters.";
inline constexpr std::string_view kTeamTextCharacters = "Team texts must use Windows-1252 characters.";
inline constexpr std::string_view kDifficultyRange = "A computer difficulty is at most 100.";
inline constexpr std::string_view kTeamKindChanged =
    "A team stays a human or a computer team; choose another team to change it.";
inline constexpr std::size_t kMaxTeamNameBytes = 16;
inline constexpr std::size_t kMaxMemberNameBytes = 16;
inline constexpr std::size_t kMaxSpeechBankBytes = 32;
inline constexpr std::uint8_t kMaxComputerDifficulty = 100;
inline constexpr std::string_view kDefaultSpeechBank = "Default";

// The text fields of a team and its controller.
struct TeamFields {
  std::string name;
  std::string speech_bank;
  std::array<std::string, formats::kTeamTumbetSlots> members{};
  bool computer = false;
  std::uint8_t difficulty = 0;
  friend bool operator==(const TeamFields&, const TeamFields&) = default;
};

using TeamRecordBytes = std::array<std::uint8_t, formats::kTeamRecordBytes>;

// The team library's operations that a launch builds its teams with.
class ScratchTeamLibrary {
 public:
  ScratchTeamLibrary() = default;
  ScratchTeamLibrary(const ScratchTeamLibrary&) = delete;
  ScratchTeamLibrary& operator=(const ScratchTeamLibrary&) = delete;
  virtual ~ScratchTeamLibrary() = default;

  // Inserts a new team; its id, or a sentence.
  [[nodiscard]] virtual std::expected<std::uint64_t, std::string> upsert_team(const TeamFields& team) = 0;
  [[nodiscard]] virtual bool contains(std::uint64_t id) const = 0;
  // Checks the edited fields of team `id` and stores them; a sentence when refused.
  [[nodiscard]] virtual std::expected<void, std::string> validate_team_fields(std::uint64_t id,
                                                                              const TeamFields& fields) = 0;
  // The team's record in the earlier game's layout; none for an unknown id.
  [[nodiscard]] virtual std::optional<TeamRecordBytes> team_record(std::uint64_t id) const = 0;
};

// A library held in memory for one build, with the library's field rules.
[[nodiscard]] std::unique_ptr<ScratchTeamLibrary> scratch_team_library();

// The library's field rules: name 1 to 16 bytes, tumbet names at most 16, speech bank at most 32,
// each in Windows-1252, and a computer difficulty of at most 100.
[[nodiscard]] std::expected<void, std::string> check_team_fields(const TeamFields& fields);

// The earlier game's record of checked fields: the texts in Windows-1252 with their terminators, and
// the control byte holding a computer team's difficulty (0 for a human team).
[[nodiscard]] std::expected<TeamRecordBytes, std::string> encode_team_record(const TeamFields& fields);

// A front-end string by its number: none when the table is absent or lacks the number.
using FrontendStringLookup = std::function<std::optional<std::string>(std::uint16_t)>;

// The demonstration's two computer teams (difficulty 100, speech bank "Default"), named by the
// front-end strings 178 to 187 where the table holds them and "Demo CPU {}" and "Tumbet {}"
// otherwise, built one after the other in `library`; their two records in order (824 bytes).
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> build_demonstration_teams(
    ScratchTeamLibrary& library, const FrontendStringLookup& strings);

// The quick-start presets' two human teams "Player 1" and "Player 2", whose tumbets are "Tumbet 1"
// to "Tumbet 8" with the default speech bank; their two records in order.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> build_starter_teams(
    ScratchTeamLibrary& library);

}  // namespace zk::shell
