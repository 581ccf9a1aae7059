// The announcement and the pre-action banner: composing their texts, the bounds of the earlier
// game's text caches, the font selector and the request to the announcement surface.
#include "zk/presentation/announcements.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "zk/base/byte_text.h"
#include "zk/base/crash.h"
#include "zk/presentation/world_paint.h"
#include "zk/root_captions/root_captions.h"

namespace zk::presentation {

namespace {

// Compared with the packet's cue at the top of paint_announcement; a HUD cue with another number
// returns success there before the queue is read.
constexpr std::uint8_t kAnAnnouncementCue = 3;
// One whole unit in the 16.16 fixed point of the vertical offsets. The lifts are multiplied by it.
// The products are formed in 64 bits because the steps and lifts are 64-bit too.
constexpr std::int64_t kAnOne = 0x10000;
constexpr std::int64_t kAnSlideStep = 24;
constexpr std::int64_t kAnOffsetStep = 20;
constexpr std::int64_t kAnAnnouncementLift = 248;
constexpr std::int64_t kAnBannerLift = 176;
constexpr std::int32_t kAnBannerSurfaceWidth = 480;
constexpr std::size_t kAnBannerSeparatorBytes = 4;  // " : " and the space before the unit
constexpr std::uint32_t kAnTeams = 6;

constexpr std::string_view kAnSelectorOutside =
    "The original announcement selector is outside the supported17..23 roles.";
constexpr std::string_view kAnSourceBound = "The original announcement text exceeds its source bound.";
constexpr std::string_view kAnWeaponNameBound =
    "Actor status weapon name exceeds its32-byte descriptor bound.";
constexpr std::string_view kAnNoUnitSuffix =
    "Original pre-action unit suffix has no admitted presentation profile.";
constexpr std::string_view kAnBannerCacheBound =
    "Formatted pre-action text exceeds its original cache bound.";
constexpr std::string_view kAnBannerNoTeam = "The pre-action banner has no supported physical team.";
constexpr std::string_view kAnGetReady = " : get ready";

using AnArgument = root_captions::StatusCaptionArgument;

// The range test has to come before the lookup, because the team number indexes the flags
// directly: team 6 reads entry 5, while 0, 7 or a negative number returns false without touching
// the array.
[[nodiscard]] bool an_team_shown(const AnnouncementPresentation& state, std::int32_t team) noexcept {
  return team >= 1 && team <= static_cast<std::int32_t>(kAnTeams) &&
         state.team_display_flags[static_cast<std::size_t>(team - 1)] != 0;
}

// The bytes before the first zero byte, or none when `limit` bytes hold no zero byte.
[[nodiscard]] std::optional<std::string_view> an_terminated(std::string_view bytes, std::size_t limit) {
  // Callers that allow N bytes pass N + 1 as the limit. With a limit of 5, "abcd" is returned
  // whole, while "abcde" without a zero byte gives none. The result is a view into the caller's
  // bytes, so it must not outlive them.
  const std::string_view head = bytes.substr(0, std::min(bytes.size(), limit));
  const std::size_t end = head.find('\0');
  if (end != std::string_view::npos) return head.substr(0, end);
  if (bytes.size() < limit) return head;  // the text ends before the bound
  return std::nullopt;
}

// All clauses of a caption go through this one call with the same text string. The argument list
// exists only until the call returns, so the span over it must not be kept.
[[nodiscard]] std::expected<void, base::TextError> an_clause(std::string& text, const std::string& format,
                                                             std::initializer_list<AnArgument> arguments) {
  return root_captions::format_actor_status_caption(format, std::span(arguments.begin(), arguments.size()),
                                                    text);
}

// The caption composition: clauses A to E in order; none when the captions cannot name the weapon.
[[nodiscard]] std::expected<std::optional<std::string>, base::TextError> an_caption_text(
    const AnnouncementRecord& record, const AnnouncementCaptions* captions,
    const AnnouncementPresentation& state) {
  // Without captions, or with a name index past the table, the result is an empty optional rather
  // than an error, and paint_announcement then draws nothing and lets the pass go on.
  if (captions == nullptr || record.weapon_name_index >= captions->weapon_names.size()) return std::nullopt;
  const std::optional<std::string_view> weapon =
      an_terminated(captions->weapon_names[record.weapon_name_index], kAnnouncementWeaponNameBytes + 1);
  if (!weapon) return std::unexpected(base::TextError(kAnWeaponNameBound));
  const auto& templates = captions->templates;
  std::string text;
  if (auto a = an_clause(text, templates[0], {*weapon}); !a) return std::unexpected(std::move(a).error());
  // The count clause needs both a count of at least one and a speaker team whose display flag is
  // set. Otherwise it is left out and the caption continues with the next clause.
  if (record.count >= 1 && an_team_shown(state, record.speaker_team)) {
    if (auto b = an_clause(text, templates[1], {record.count}); !b)
      return std::unexpected(std::move(b).error());
  }
  // Only the lowest bit of the form selects this clause. The literal form never gets here, since
  // paint_announcement handles it separately.
  if ((record.form & 1) != 0) {
    if (auto c = an_clause(text, templates[2],
                           {record.third_clause_number, std::string_view(captions->clause_c_word)});
        !c) {
      return std::unexpected(std::move(c).error());
    }
  }
  // Only sides 0 and 1 name a word; any other side leaves the clause out like side 2.
  if (record.side <= 1) {
    const std::string_view side = captions->side_words[record.side];
    if (auto d = an_clause(text, templates[3], {side, std::string_view(captions->clause_d_word)}); !d) {
      return std::unexpected(std::move(d).error());
    }
  }
  if ((record.fifth_clause_flag & 1) != 0) {
    if (auto e = an_clause(text, templates[4],
                           {std::string_view(captions->clause_e_word), record.fifth_clause_number});
        !e) {
      return std::unexpected(std::move(e).error());
    }
  }
  // Only one leading exclamation mark goes, so "!!x" becomes "!x". It is removed before the cut,
  // so the mark does not use up one of the bytes the bound allows.
  if (text.starts_with('!')) text.erase(0, 1);
  if (text.size() > kAnnouncementTextBytes) text.resize(kAnnouncementTextBytes);
  return text;
}

// A plain cast of an out-of-range 64-bit sum would wrap and could put the text on the opposite
// side of the screen; clamping keeps it at the nearest end of the range.
[[nodiscard]] std::int32_t an_saturated(std::int64_t value) noexcept {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Valid UTF-8 made only of ASCII bytes is exactly the bytes below 0x80.
[[nodiscard]] bool an_ascii(std::string_view text) noexcept {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// Picks the queue's current record, filters it by team, obtains its text either from the literal
// bytes or through an_caption_text, and hands one request to the announcement surface. A record
// that is not to be seen returns success; only malformed text or selectors end the pass.
std::expected<void, base::TextError> paint_announcement(const WorldPaintFrame& frame, const HudCuePacket& cue,
                                                        const AnnouncementPresentation& state,
                                                        AnnouncementServices& services) {
  if (cue.cue != kAnAnnouncementCue) return {};
  const AnnouncementQueueState& queue = services.announcement_queue();
  // The index is used on the slots unchecked in the next statement, so this must stay ahead of it.
  ZK_CHECK(queue.current_index < kAnnouncementRecords, "announcement index below eight");
  const AnnouncementRecord& record = queue.slots[queue.current_index];
  if (record.scope_tag == kAnnouncementSlotEmpty) return {};
  // The scope team matters only for a record addressed to one team; a record with another scope
  // tag is shown whatever the flags say.
  if (record.scope_tag == kAnnouncementForOneTeam && !an_team_shown(state, record.scope_team)) return {};

  // A literal keeps all 81 bytes until the zero byte is looked for; a composition is already cut.
  std::string text;
  const bool literal = record.form == kLiteralAnnouncementForm;
  if (literal) {
    text.assign(record.literal_text.begin(), record.literal_text.end());
  } else {
    auto composed = an_caption_text(record, services.captions(), state);
    if (!composed) return std::unexpected(std::move(composed).error());
    if (!composed->has_value()) return {};
    text = **composed;
  }
  // Tested after the composition, so a weapon name over its bound still fails the pass while the
  // queue is hidden. Moving this test up would hide that failure.
  if (queue.shown == 0) return {};
  if (record.selector < kFirstAnnouncementSelector || record.selector > kNeutralAnnouncementSelector) {
    return std::unexpected(base::TextError(kAnSelectorOutside));
  }
  // A literal must hold a zero byte within its bound or it is refused. For a composed caption the
  // limit is one more than its size, so this step cannot fail and merely cuts at an embedded zero
  // byte.
  const std::optional<std::string_view> shown =
      an_terminated(text, literal ? kAnnouncementLiteralBytes : text.size() + 1);
  if (!shown) return std::unexpected(base::TextError(kAnSourceBound));

  AnnouncementRequest request;
  request.text = std::string(*shown);
  request.selector = record.selector;
  // With a slide of 0x10000 and an announcement offset of 0 this is (24 - 248) * 65536 =
  // -14680064, that is 224 units up.
  request.offset_y = an_saturated(kAnSlideStep * queue.slide + kAnOffsetStep * state.announcement_offset -
                                  kAnAnnouncementLift * kAnOne);
  request.surface_width = frame.announcement_surface[0];
  request.widget_key = kQueuedAnnouncementKey;
  request.label = kAnnouncementLabel;
  return services.paint_announcement_surface(*frame.inputs.painter, frame.inputs.view_rect,
                                             frame.announcement_surface, request);
}

// Builds "name : seconds unit" for the team about to act. The text is composed and checked before
// the zero-time and team-range tests, so a missing suffix or an overlong name fails the pass even
// when no time remains.
std::expected<void, base::TextError> paint_pre_action_banner(const WorldPaintFrame& frame,
                                                             const PreActionBannerPacket& banner,
                                                             AnnouncementServices& services) {
  auto looked_up = services.pre_action_banner_team(banner.team);
  if (!looked_up) return std::unexpected(std::move(looked_up).error());
  if (!looked_up->has_value()) return {};
  const PreActionBannerTeam& team = **looked_up;
  const AnnouncementCaptions* captions = services.captions();
  if (captions == nullptr || !captions->unit_suffix) return std::unexpected(base::TextError(kAnNoUnitSuffix));
  const std::string_view suffix = *captions->unit_suffix;

  const std::string_view raw = base::bytes_text(team.name);
  const std::optional<std::string_view> name = an_terminated(raw, kBannerNameBytes + 1);
  if (!name) return std::unexpected(base::TextError(kAnSourceBound));
  // Rounds up to whole seconds: 1 and 1000 ms give 1, 1001 ms gives 2. The sum is made in 64 bits
  // so that adding 999 to a very large time cannot wrap.
  const std::string seconds = fmt::format("{}", (std::uint64_t{team.remaining_ms} + 999) / 1000);
  // Checked before formatting. For the name "Alpha", 12 seconds and a one-byte suffix the sum is 5
  // + 2 + 1 + 4 = 12, exactly the length of the formatted text.
  if (name->size() + seconds.size() + suffix.size() + kAnBannerSeparatorBytes > kBannerTextBytes) {
    return std::unexpected(base::TextError(kAnBannerCacheBound));
  }
  std::string text = fmt::format("{} : {} {}", *name, seconds, suffix);
  if (team.remaining_ms == 0) return {};
  // The selector below is the base plus the team number, so a number outside 1 to 6 must not get
  // past this point.
  if (banner.team < 1 || banner.team > kAnTeams) return std::unexpected(base::TextError(kAnBannerNoTeam));

  const std::int32_t k = frame.inputs.blink_clock / kBannerBlinkFrames;
  // Odd blink periods use the team's font and even ones the neutral font, starting with neutral.
  // With reduced flashing the banner stays neutral throughout. Testing against 0 rather than 1
  // also treats negative odd quotients as odd.
  const bool team_font = k % 2 != 0 && !services.reduce_flashing();
  // The name is already cut at its zero byte and the seconds are digits, so only the suffix can
  // bring one in here.
  if (const std::size_t end = text.find('\0'); end != std::string::npos) text.resize(end);

  const std::size_t separator = text.find(" : ");
  // A view into the text, so the description has to be built from it before the text is moved into
  // the request.
  const std::string_view before = std::string_view(text).substr(0, separator);

  AnnouncementRequest request;
  request.selector =
      team_font ? kTeamSelectorBase + static_cast<std::int32_t>(banner.team) : kNeutralAnnouncementSelector;
  request.offset_y = static_cast<std::int32_t>(-kAnBannerLift * kAnOne);
  request.surface_width = kAnBannerSurfaceWidth;
  request.widget_key = kPreActionBannerKey;
  request.label = kPreActionBannerLabel;
  // The name is raw bytes that need not be valid UTF-8, so it goes into the description only when
  // it is pure ASCII; otherwise the fixed banner label stands in.
  request.description =
      an_ascii(before) ? std::string(before) + std::string(kAnGetReady) : std::string(kPreActionBannerLabel);
  request.team = banner.team;
  request.text = std::move(text);
  return services.paint_announcement_surface(*frame.inputs.painter, frame.inputs.view_rect,
                                             frame.announcement_surface, request);
}

}  // namespace zk::presentation
