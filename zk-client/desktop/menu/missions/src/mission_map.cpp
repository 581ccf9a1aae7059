// The missions map's rules and reads.
#include "zk/menu_missions/mission_map.h"

#include <fmt/format.h>
#include <algorithm>

#include "zk/assets/asset_stream.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/text.h"
#include "zk/ui/text_layout.h"

namespace zk::menu_missions {
namespace {

// Turns a mission number and the saved progress into what the map and the card show: tier, state,
// texts, node place, facts and preview pixels. The functions keep no state between calls; the
// progress arrives as a bit mask in which mission m owns bit m - 1. The page loads the facts once
// for a store and looks them up at index m - 1, then passes an entry to the row builder and the
// number of rows to the card layout. These constants index a parsed entry's option values.
constexpr std::size_t kRoundTime = 0;
constexpr std::size_t kTurnTime = 1;
constexpr std::size_t kArtillery = 4;
constexpr std::size_t kHumanTumbets = 6;
constexpr std::size_t kCpuTumbets = 7;
constexpr std::size_t kHumanEnergy = 8;
constexpr std::size_t kCpuEnergy = 9;

std::string tumbet_count(std::uint32_t count) {
  return count == 1 ? std::string("1 tumbet") : fmt::format("{} tumbets", count);
}

}  // namespace

// Numbers above 45 are clamped into the last tier, so the result can index kTierLabels for any
// input. Mission 15 gives 14 / 15 = 0 and mission 16 gives 15 / 15 = 1.
std::size_t mission_tier(std::uint8_t mission) noexcept {
  if (mission == 0) return 0;
  return static_cast<std::size_t>((std::min<std::uint8_t>(mission, kMissionCount) - 1) / kMissionsPerTier);
}

MissionNodeState mission_node_state(std::uint64_t completed, std::uint8_t current,
                                    std::uint8_t mission) noexcept {
  // The range check comes before the shifts: mission 0 would shift by a negative count.
  if (mission < 1 || mission > kMissionCount) return MissionNodeState::Locked;
  if ((completed >> (mission - 1)) & 1U) return MissionNodeState::Completed;
  const bool first_of_tier = (mission - 1) % kMissionsPerTier == 0;
  // Looks at the bit of the mission before: for mission 2 that is bit 0. The test for mission > 1
  // keeps the shift count from going negative.
  const bool after_completed = mission > 1 && ((completed >> (mission - 2)) & 1U) != 0;
  if (first_of_tier || after_completed || mission == current) return MissionNodeState::Open;
  return MissionNodeState::Locked;
}

bool mission_unlocked(std::uint64_t completed, std::uint8_t current, std::uint8_t mission) noexcept {
  return mission >= 1 && mission <= kMissionCount &&
         mission_node_state(completed, current, mission) != MissionNodeState::Locked;
}

std::string mission_heading(std::uint8_t mission, MissionNodeState state) {
  const std::string_view tier = kTierLabels[mission_tier(mission)];
  switch (state) {
    case MissionNodeState::Completed:
      return fmt::format("{} · Completed", tier);
    case MissionNodeState::Locked:
      return fmt::format("{} · Locked", tier);
    case MissionNodeState::Open:
      break;
  }
  // An open mission leaves the switch and gets the bare tier label.
  return std::string(tier);
}

std::string mission_files_missing_message(std::uint8_t mission) {
  return fmt::format(
      "Mission {0} can't be played: Data/Mission/{0}/MISSION.DAT is missing from the game-data folder or "
      "can't be read. Choose a complete game-data folder in Settings.",
      static_cast<int>(mission));
}

std::string mission_locked_message(std::uint8_t mission) {
  // The first mission of a tier is never locked, so for a locked mission in range the number named
  // here belongs to the same tier.
  return fmt::format("Win Mission {} to unlock it", static_cast<int>(mission) - 1);
}

std::string mission_node_label(std::uint8_t mission, MissionNodeState state) {
  const std::string_view suffix = state == MissionNodeState::Completed
                                      ? ", completed"
                                      : (state == MissionNodeState::Locked ? ", locked" : "");
  return fmt::format("Mission {}{}", mission, suffix);
}

ui::Vec2 mission_node_position(std::size_t index) noexcept {
  const std::size_t row = index / 5;
  const std::size_t step = index % 5;
  // The middle row runs right to left, so the path goes straight down at each row's end. Index 4
  // lies at (90, 10); index 5 has row 1, step 0 and column 4, which gives (90, 43).
  const std::size_t column = row % 2 == 0 ? step : 4 - step;
  const float x = 10.0F + 20.0F * static_cast<float>(column);
  // Rows are 33 per cent apart, and neighbouring columns sit 6 above or below the row's line to
  // make the path zigzag.
  const float y = 16.0F + 33.0F * static_cast<float>(row) + (column % 2 == 0 ? -6.0F : 6.0F);
  return {x, y};
}

std::size_t push_mission_options(std::vector<MissionOptionsEntry>& list, const assets::AssetStore& store,
                                 std::uint8_t mission) {
  MissionOptionsEntry entry;
  // The cast wraps mission 0 to 255, so one comparison rejects both 0 and numbers above 45.
  if (static_cast<std::uint8_t>(mission - 1) <= kMissionCount - 1) {
    const std::string path = fmt::format("Data/Mission/{}/MISSION.DAT", mission);
    if (auto file = assets::read_asset_file(store, path)) {
      if (auto parsed = formats::parse_mission_option_text(file->bytes)) {
        entry.present = 1;
        entry.options = parsed->values;
      }
    }
  }
  // An entry is appended even when the read failed. Callers find mission m at index m - 1, and a
  // skipped entry would shift all later ones.
  list.push_back(entry);
  return list.size();
}

std::vector<MissionOptionsEntry> load_mission_facts(const assets::AssetStore& store) {
  std::vector<MissionOptionsEntry> facts;
  facts.reserve(kMissionCount);
  for (std::uint8_t mission = 1; mission <= kMissionCount; ++mission)
    push_mission_options(facts, store, mission);
  return facts;
}

std::vector<std::pair<std::string, std::string>> mission_fact_rows(const MissionOptionsEntry& entry) {
  std::vector<std::pair<std::string, std::string>> rows;
  if (entry.present == 0) {
    for (const std::string_view label : {"Turn time", "Round time", "Your team", "Computer team"})
      rows.emplace_back(label, kNoFact);
    return rows;
  }
  const auto& v = entry.options;
  rows.emplace_back("Turn time", fmt::format("{} s", v[kTurnTime]));
  rows.emplace_back("Round time", fmt::format("{} min", v[kRoundTime]));
  rows.emplace_back("Your team",
                    fmt::format("{} · {} energy", tumbet_count(v[kHumanTumbets]), v[kHumanEnergy]));
  rows.emplace_back("Computer team",
                    fmt::format("{} · {} energy", tumbet_count(v[kCpuTumbets]), v[kCpuEnergy]));
  if (v[kArtillery] != 0) rows.emplace_back("Movement", "Artillery · tumbets can't walk");
  return rows;
}

MissionCardLayout mission_card_layout(const ui::Rect& card, const std::optional<std::string>& description,
                                      std::size_t rows, float u) {
  MissionCardLayout layout;
  layout.inset_x = 1.4F * u;
  layout.inset_y = 1.3F * u;
  layout.gap = 0.6F * u;
  layout.wrap_width = card.width() - 2.8F * u;
  // With u = 10 and four rows this is 151 + 62 = 213, before any description is added.
  layout.height = 15.1F * u + 1.55F * u * static_cast<float>(rows);
  if (description) {
    const ui::FontId font = ui::menu_font_id(true, 0.8F * u);
    layout.description =
        ui::layout_wrapped(*description, font, ui::Color32::rgba(138, 13, 34, 255), layout.wrap_width);
    layout.height += layout.description->rect.height() + layout.gap;
  }
  return layout;
}

float fitted_card_unit(const ui::Rect& card, const std::optional<std::string>& description, std::size_t rows,
                       float u, float space) {
  const MissionCardLayout layout = mission_card_layout(card, description, rows, u);
  if (layout.height <= space || layout.height <= 0.0F) return u;
  // A height of 213 in a space of 170.4 gives the factor 0.8, so u = 10 becomes 8. The floor of
  // 0.5 limits the shrinking, so a card more than twice as high as the space still overflows it.
  return u * std::max(space / layout.height, 0.5F);
}

std::optional<PreviewImage> reduce_mission_preview(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                   std::uint32_t height) {
  const std::uint64_t needed = std::uint64_t{width} * height * 4;
  // Images without rows are handled here too, so below this point the height is at least 1 and
  // height - 1 cannot wrap.
  if (width <= kPreviewUploadWidth || height == 0) {
    if (rgba.size() != needed) return std::nullopt;
    return PreviewImage{width, height, {rgba.begin(), rgba.end()}};
  }
  if (rgba.size() < needed) return std::nullopt;
  // Adding width - 1 rounds the division up: 1000 × 333 gives (213120 + 999) / 1000 = 214 rows. As
  // the width exceeds 640 here, the result is never larger than the source height.
  const auto reduced_height = static_cast<std::uint32_t>(
      std::max<std::uint64_t>(1, (std::uint64_t{kPreviewUploadWidth} * height + width - 1) / width));
  PreviewImage image{kPreviewUploadWidth, reduced_height, {}};
  image.rgba.resize(std::size_t{kPreviewUploadWidth} * reduced_height * 4);
  for (std::uint32_t y = 0; y < reduced_height; ++y) {
    const std::uint64_t source_y =
        std::min<std::uint64_t>(std::uint64_t{y} * height / reduced_height, height - 1);
    for (std::uint32_t x = 0; x < kPreviewUploadWidth; ++x) {
      // Integer division picks the source column: at width 1000, the last x of 639 reads column
      // 998.
      const std::uint64_t source_x = std::uint64_t{x} * width / kPreviewUploadWidth;
      const std::size_t from = static_cast<std::size_t>((source_y * width + source_x) * 4);
      const std::size_t to = (std::size_t{y} * kPreviewUploadWidth + x) * 4;
      std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>(from), 4,
                  image.rgba.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }
  return image;
}

}  // namespace zk::menu_missions
