// The root HUD's caption ring: how a caption text becomes an entry, the pushes, the caption raised
// from the caption tables and the turn activation announcement.
#include "zk/engine/root_hud.h"

#include <algorithm>

#include "zk/base/byte_text.h"
#include "zk/base/crash.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/team_list.h"
#include "zk/sim/random.h"

namespace zk::engine {
namespace {

constexpr char kHudClearingMark = '!';
constexpr std::string_view kHudActivationCaptionData = "activation caption data";
constexpr std::uint32_t kHudCaptionWordOffset = 16;
constexpr std::uint64_t kHudMembersPerTeam = 8;

// What follows an optional "!", cut at the first zero byte and after 80 bytes.
std::string_view hud_stored_caption(std::string_view text) noexcept {
  if (!text.empty() && text.front() == kHudClearingMark) text.remove_prefix(1);
  text = text.substr(0, std::min(text.find('\0'), kRootCaptionBytes));
  return text;
}

// Fills the entry at the write position through `fill` and advances, unless the ring is full. An
// entry is written field by field: the fields a kind of entry does not name keep what the slot held.
template <typename Fill>
bool hud_fill_next(RootHud& hud, Fill fill) noexcept {
  ZK_CHECK(hud.write < kRootHudEntries && hud.read < kRootHudEntries,
           "root HUD ring positions lie in the ring");
  if (hud.ring_full()) return false;
  fill(hud.entries[hud.write]);
  hud.write = (hud.write + 1) % kRootHudEntries;
  return true;
}

void hud_set_text(RootHudEntry& entry, std::string_view stored) noexcept {
  entry.text.fill('\0');
  std::ranges::copy(stored, entry.text.begin());
}

std::string_view hud_member_name(const configuration::ConfigTeam& team, std::uint64_t member) noexcept {
  const auto& name = team.tumbet_names[member];
  return base::bytes_text(name);
}

}  // namespace

std::string_view RootHudEntry::caption() const noexcept {
  return {text.data(), static_cast<std::size_t>(std::ranges::find(text, '\0') - text.begin())};
}

RootHud new_root_hud(std::uint64_t team_count) {
  if (team_count > kRootHudTeamLimit)
    base::crash(
        "checked registered root HUD team capacity: Root HUD registration exceeds the actual physical team "
        "domain.");
  RootHud hud;
  hud.teams.reserve(team_count);
  for (std::uint32_t team = 1; team <= team_count; ++team) hud.teams.push_back(team);
  return hud;
}

void clear_root_captions(RootHud& hud) noexcept {
  hud.timer = 0;
  hud.write = hud.read;
}

bool push_root_hud_entry(RootHud& hud, const RootHudEntry& entry) noexcept {
  return hud_fill_next(hud, [&](RootHudEntry& at) { at = entry; });
}

bool push_root_caption(RootHud& hud, std::string_view text, std::uint32_t caption_word) noexcept {
  if (!text.empty() && text.front() == kHudClearingMark) clear_root_captions(hud);
  const std::string_view stored = hud_stored_caption(text);
  // A caption leaves the team words as they were: they carry no meaning without a fuse.
  return hud_fill_next(hud, [&](RootHudEntry& at) {
    at.tag = kRootHudCaptionTag;
    at.fuse.reset();
    at.caption_word = caption_word;
    hud_set_text(at, stored);
  });
}

std::expected<void, base::TextError> raise_root_caption(RootHud& hud, sim::EngineRandomSet& random,
                                                        const RootCaptionTables& captions, std::uint32_t kind,
                                                        std::uint8_t byte, std::uint32_t caption_word,
                                                        std::string_view parameter) {
  // The draw is taken on a copy so that a refused caption leaves the generator as it was.
  sim::EngineRandom play = random.play;
  const std::uint32_t selector = play.draw();
  auto caption = captions.read_root_captions(kind, byte, selector, parameter);
  if (!caption) return std::unexpected(std::move(caption).error());
  random.play = play;
  if (*caption) push_root_caption(hud, **caption, caption_word);
  return {};
}

std::expected<void, MovementSessionError> announce_turn_activation(
    RootHud& hud, const CaptionContext& context, std::span<const configuration::ConfigTeam> teams,
    const SelectedFuseSettings& fuses, std::uint64_t slot, std::uint32_t caption_word, std::uint8_t variant,
    std::vector<TurnAnnouncement>& announcements) {
  const std::uint64_t team_index = slot / kHudMembersPerTeam;
  ZK_CHECK(team_index < teams.size(), "activated tumbet has its configuration team record");
  const std::string_view name = hud_member_name(teams[team_index], slot % kHudMembersPerTeam);

  // The activation table ignores the byte; the variant picks the caption as the selector's low byte.
  auto caption = context.tables.read_root_captions(kActivationCaptionKind, variant, variant, name);
  if (!caption) return std::unexpected(MovementSessionError::invalid(kHudActivationCaptionData));
  if (*caption) push_root_caption(hud, **caption, caption_word + kHudCaptionWordOffset);

  const std::optional<FuseSettings> fuse = fuses.selected_fuse_settings(teams, slot);
  if (!fuse) return {};
  if (context.activation_prefix && !context.activation_prefix->empty() &&
      context.activation_prefix->front() == kHudClearingMark)
    clear_root_captions(hud);

  hud_fill_next(hud, [&](RootHudEntry& at) {
    at.tag = kRootHudCaptionTag;
    at.team = static_cast<std::uint32_t>(team_index + 1);
    at.fuse = fuse;
    at.caption_word = kTurnActivationCaptionWord;
    hud_set_text(at, {});
  });
  announcements.push_back(TurnAnnouncement{team_index, *fuse});
  return {};
}

}  // namespace zk::engine
