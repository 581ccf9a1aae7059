// The texts the world paint puts over the match in the earlier game's style: the current game
// announcement (a HUD cue packet of sub-kind 3) and the pre-action banner, the countdown that names
// the side about to act. This file composes their texts from the announcement queue and the caption
// templates, checks them against the bounds of the earlier game's text caches, picks the palette
// font selector and hands each request to the HUD's announcement surface, which lays the text out
// and paints it. A failure is a sentence that the world paint shows as an announcement diagnostic;
// it never stops the pass.
//
// The announcement queue, the captions, the banner's team and the surface come through
// AnnouncementServices, so that the rules here read only what they name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/presentation/world_packets.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
struct Painter;
}  // namespace zk::ui

namespace zk::presentation {

struct WorldPaintFrame;

inline constexpr std::size_t kAnnouncementRecords = 8;
// A literal announcement holds 80 text bytes and the byte that ends them.
inline constexpr std::size_t kAnnouncementTextBytes = 80;
inline constexpr std::size_t kAnnouncementLiteralBytes = kAnnouncementTextBytes + 1;
// A weapon name of the captions holds at most 32 bytes before its end.
inline constexpr std::size_t kAnnouncementWeaponNameBytes = 32;
// A banner name holds at most 128 bytes; the whole banner text at most 512.
inline constexpr std::size_t kBannerNameBytes = 128;
inline constexpr std::size_t kBannerTextBytes = 512;
// The palette font selectors an announcement may use; 16 + team is a team's font.
inline constexpr std::int32_t kFirstAnnouncementSelector = 17;
inline constexpr std::int32_t kNeutralAnnouncementSelector = 23;
inline constexpr std::int32_t kTeamSelectorBase = 16;
// The banner alternates its font every this many frames.
inline constexpr std::int32_t kBannerBlinkFrames = 25;

inline constexpr std::string_view kQueuedAnnouncementKey = "original-queued-announcement";
inline constexpr std::string_view kPreActionBannerKey = "original-pre-action-banner";
inline constexpr std::string_view kAnnouncementLabel = "Game announcement";
inline constexpr std::string_view kPreActionBannerLabel = "Pre-action countdown";

// The scope of an announcement record.
inline constexpr std::int32_t kAnnouncementForEverybody = 0;
inline constexpr std::int32_t kAnnouncementForOneTeam = 1;
inline constexpr std::int32_t kAnnouncementSlotEmpty = 2;
// The form of a literal announcement; every other form composes the captions.
inline constexpr std::int32_t kLiteralAnnouncementForm = 2;
// The side byte that leaves clause D out.
inline constexpr std::uint8_t kAnnouncementNoSide = 2;

// One slot of the engine's announcement queue.
struct AnnouncementRecord {
  std::int32_t scope_tag = kAnnouncementSlotEmpty;
  std::int32_t scope_team = 0;    // 1..6 for a team-scoped slot
  std::int32_t speaker_team = 0;  // 1..6, whose display flag decides clause B; other values: none
  std::int32_t form = 0;          // kLiteralAnnouncementForm, else bit 0 adds clause C
  std::int32_t third_clause_number = 0;
  std::int32_t fifth_clause_flag = 0;  // bit 0 adds clause E
  std::int32_t fifth_clause_number = 0;
  std::uint32_t weapon_name_index = 0;
  std::int32_t count = 0;  // clause B's number
  std::uint8_t side = kAnnouncementNoSide;
  std::int32_t selector = 0;
  std::array<std::uint8_t, kAnnouncementLiteralBytes> literal_text{};  // ended by its first zero byte
  friend bool operator==(const AnnouncementRecord&, const AnnouncementRecord&) = default;
};

struct AnnouncementQueueState {
  std::array<AnnouncementRecord, kAnnouncementRecords> slots{};
  std::uint32_t current_index = 0;  // below 8
  std::int32_t shown = 0;           // 0: nothing on screen this frame
  std::int32_t slide = 0;           // 16.16
  friend bool operator==(const AnnouncementQueueState&, const AnnouncementQueueState&) = default;
};

// The caption resources of the match, in the earlier game's percent format: clause A takes the
// weapon name, B the count, C a number and its word, D a side word and its word, E its word and a
// number.
struct AnnouncementCaptions {
  std::vector<std::string> weapon_names;
  std::array<std::string, 5> templates;  // A to E
  std::array<std::string, 2> side_words;
  std::string clause_c_word;
  std::string clause_d_word;
  std::string clause_e_word;
  std::optional<std::string> unit_suffix;  // the banner's unit after the seconds
};

// The team the banner names: the time left before it acts and the name bytes to show.
struct PreActionBannerTeam {
  std::uint32_t remaining_ms = 0;
  std::vector<std::uint8_t> name;
};

// What the announcement surface is asked to paint. Offsets are 16.16 from the centre of the
// 640 x 480 surface; the surface uses their whole parts.
struct AnnouncementRequest {
  std::string text;
  std::int32_t selector = kNeutralAnnouncementSelector;
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
  std::int32_t surface_width = 0;
  std::string_view widget_key;
  std::string_view label;
  std::optional<std::string> description;
  std::uint32_t team = 0;
  friend bool operator==(const AnnouncementRequest&, const AnnouncementRequest&) = default;
};

// The engine's announcement values, the match's captions, the user's reduce-flashing preference and
// the HUD's announcement surface.
class AnnouncementServices {
 public:
  AnnouncementServices() = default;
  AnnouncementServices(const AnnouncementServices&) = delete;
  AnnouncementServices& operator=(const AnnouncementServices&) = delete;
  virtual ~AnnouncementServices() = default;

  [[nodiscard]] virtual const AnnouncementQueueState& announcement_queue() const = 0;
  // Null when the match has no captions.
  [[nodiscard]] virtual const AnnouncementCaptions* captions() const = 0;
  // None when the team has no banner recipient; an error text from the engine otherwise.
  [[nodiscard]] virtual std::expected<std::optional<PreActionBannerTeam>, base::TextError>
  pre_action_banner_team(std::uint32_t team) const = 0;
  // The comfort preference the front end publishes at the start of each frame.
  [[nodiscard]] virtual bool reduce_flashing() const = 0;
  // Lays the request's text out in its palette font on the surface (the view width as an integer,
  // 480) and paints it.
  [[nodiscard]] virtual std::expected<void, base::TextError> paint_announcement_surface(
      const ui::Painter& painter, const ui::Rect& view, std::array<std::int32_t, 2> surface,
      const AnnouncementRequest& request) = 0;
};

// What the match presentation keeps for the announcements: one display flag per team 1..6 and the
// announcement offset word (16.16) that the runtime's step keeps up to date.
struct AnnouncementPresentation {
  std::array<std::uint8_t, 6> team_display_flags{1, 1, 1, 1, 1, 1};
  std::int32_t announcement_offset = 0;
};

// Paints the current announcement of a HUD cue packet of sub-kind 3 (other sub-kinds paint nothing).
[[nodiscard]] std::expected<void, base::TextError> paint_announcement(const WorldPaintFrame& frame,
                                                                      const HudCuePacket& cue,
                                                                      const AnnouncementPresentation& state,
                                                                      AnnouncementServices& services);

// Paints the countdown of the packet's team.
[[nodiscard]] std::expected<void, base::TextError> paint_pre_action_banner(
    const WorldPaintFrame& frame, const PreActionBannerPacket& banner, AnnouncementServices& services);

}  // namespace zk::presentation
