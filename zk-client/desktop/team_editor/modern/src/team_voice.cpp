// The voice preview's reads. Bank and sound names come from team records and the bank library, so
// each must be one plain name: a separator, "..", NUL or another control byte never forms a path.
#include "zk/menu_teams/team_voice.h"

#include <fmt/format.h>
#include <algorithm>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_stream.h"

namespace zk::menu_teams {

bool is_safe_speech_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (std::ranges::any_of(name, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
      }))
    return false;
  return assets::normalize_asset_path(name).has_value();
}

std::vector<std::string> team_voice_paths(std::string_view bank, std::string_view sound) {
  std::vector<std::string> paths;
  if (!is_safe_speech_name(sound)) return paths;
  if (is_safe_speech_name(bank)) paths.push_back(fmt::format("{}/{}/{}", kSpeechFolder, bank, sound));
  paths.push_back(fmt::format("{}/{}", kSpeechFolder, sound));
  return paths;
}

std::optional<std::vector<std::uint8_t>> read_team_voice_sample(const assets::AssetStore& store,
                                                                std::string_view bank,
                                                                std::string_view sound) {
  for (const std::string& path : team_voice_paths(bank, sound)) {
    auto file = assets::read_asset_file(store, path);
    if (file && !file->bytes.empty() && file->bytes.size() <= kMaxVoiceSampleBytes)
      return std::move(file->bytes);
  }
  return std::nullopt;
}

}  // namespace zk::menu_teams
