// The spoken preview of a team's voice: the game-data files tried for a speech bank and a sound,
// each one a single checked name under "Data/Wav/Speech", so that no bank or sound name can reach
// outside that folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk::assets {
struct AssetStore;
}

namespace zk::menu_teams {

inline constexpr std::string_view kSpeechFolder = "Data/Wav/Speech";
inline constexpr std::uint64_t kMaxVoiceSampleBytes = 256ULL * 1024 * 1024;

// Whether a bank or sound name stands for one file or folder name: not empty, no "/" or "\", no
// NUL or other control byte, neither "." nor "..", and a path the asset store accepts.
[[nodiscard]] bool is_safe_speech_name(std::string_view name);

// The game-data paths to try, in order: "Data/Wav/Speech/{bank}/{sound}" for a safe bank name,
// then "Data/Wav/Speech/{sound}". An unsafe sound name gives no path at all.
[[nodiscard]] std::vector<std::string> team_voice_paths(std::string_view bank, std::string_view sound);

// The first of those files that reads as 1 byte to 256 MiB; none when nothing is found.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> read_team_voice_sample(const assets::AssetStore& store,
                                                                              std::string_view bank,
                                                                              std::string_view sound);

}  // namespace zk::menu_teams
