// The event descriptions and the captions panel with its two collapsible sections.
#include "zk/hotseat_panels/match_captions.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "zk/hotseat_panels/panel_button.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widgets.h"
#include "zk/weapons/game_weapon_slots.h"

namespace zk::hotseat_panels {
namespace {

namespace ev = shell::match_events;

// Bits 1 to 48 of a weapon-delay mask name the earlier game's weapon slots.
constexpr std::uint32_t kLastWeaponSlot = 48;
// The marks, each with its trailing space, go before the title in the visible header text only.
// The accessibility node gets the bare title and an expanded flag instead, so a screen reader is
// not given the triangle.
constexpr std::string_view kOpenIndicator = "\u25be ";
constexpr std::string_view kClosedIndicator = "\u25b8 ";

// Tries the alternatives one after the other, and whatever is neither a health nor a weapon crate
// reads as special. A fourth alternative in the variant would therefore compile and be described
// as a special crate until it gets its own branch.
std::string crate_text(const std::variant<ev::HealthCrate, ev::WeaponCrate, ev::SpecialCrate>& crate) {
  if (const auto* health = std::get_if<ev::HealthCrate>(&crate))
    return fmt::format("health crate; configured amount {}", health->amount);
  if (const auto* weapon = std::get_if<ev::WeaponCrate>(&crate)) {
    // Only selectors 1 to 48 are looked up in the slot table. A value such as 0 or 49 falls back
    // to its number, as in "weapon selector 49", and the cast fixes that number as a signed
    // decimal.
    const std::string name =
        weapon->weapon >= 1 && weapon->weapon <= kLastWeaponSlot
            ? std::string(weapons::game_weapon_slot(weapon->weapon).long_name)
            : fmt::format("weapon selector {}", static_cast<std::int32_t>(weapon->weapon));
    return fmt::format("weapon crate; {}; quantity {}", name, weapon->quantity);
  }
  return "special crate";
}

// Team and selector are always written, then the optional parts in a fixed order. Team 2 using
// selector 1 with stock 3 and a fuse of 5 gives "Team 2 · Weapon selector 1 · Stock: 3 · Fuse: 5
// seconds".
std::string weapon_used_text(const ev::WeaponUsed& used) {
  std::string text = fmt::format("Team {} \u00b7 Weapon selector {}", used.team, used.weapon);
  // A stock that is present but zero or negative is left out as well. The fuse and quantity below
  // are tested for presence only, so a fuse of 0 is still written.
  if (used.stock && *used.stock > 0) text += fmt::format(" \u00b7 Stock: {}", *used.stock);
  if (used.fuse_seconds) text += fmt::format(" \u00b7 Fuse: {} seconds", *used.fuse_seconds);
  if (used.bounce == ev::Bounce::kLow) text += " \u00b7 Bounce: low";
  if (used.bounce == ev::Bounce::kHigh) text += " \u00b7 Bounce: high";
  if (used.quantity) text += fmt::format(" \u00b7 Quantity: {}", *used.quantity);
  return text;
}

// Bit n stands for slot n, so bit 0 and the bits above 48 are ignored. A mask of 0b1010 lists
// slots 1 and 3, in that order, and a mask with no slot bits gives an empty string.
std::string delayed_weapons(std::uint64_t mask) {
  std::string list;
  for (std::uint32_t slot = 1; slot <= kLastWeaponSlot; ++slot) {
    // The shifted one must be 64 bits wide, because slots run to 48 and shifting a 32-bit value by
    // 32 or more is undefined.
    if ((mask & (std::uint64_t{1} << slot)) == 0) continue;
    if (!list.empty()) list += ", ";
    list += weapons::game_slot_short_name(slot);
  }
  return list;
}

// The integer part of a 16.16 value, rounded down also for negative values.
std::int32_t whole_part(std::int32_t fixed) {
  // The shift keeps the sign: -98304, which is -1.5, becomes -2, where a division by 65536 would
  // give -1.
  return fixed >> 16;
}

// A label whose node reads `label` with the text as its value and `description`, announced whole
// whenever the text changes.
void live_label(ui::Ui& region, const std::string& text, std::string_view label,
                const std::string& description) {
  const ui::Response response = ui::ui_label(region, text);
  // The label has to be drawn first, since its response carries the id of the node that is filled
  // in here.
  ui::update_widget_node(region.context(), response.id, [&](ui::AccessNode& node) {
    node.label = std::string(label);
    node.value = text;
    node.description = description;
    node.live = ui::LiveRegion::Polite;
    node.atomic = true;
  });
}

// A section under `title` whose open state lives in the widget memory; `rows` adds the body's rows
// while it is open.
template <class Rows>
void collapsible_section(ui::Ui& region, std::string_view title, Rows&& rows) {
  // The id comes from the region and the title, so two sections in one region need different
  // titles or they would share one open flag.
  const ui::WidgetId section = ui::widget_id_with_index(region.id(), ui::widget_id_from_text(title).value);
  const ui::WidgetId open_id = ui::widget_id_with_key(section, "open");
  bool open = false;
  {
    // The block releases the memory guard before the button is drawn, so it is not held across
    // other widget calls. A section with no stored flag starts closed.
    const ui::WidgetMemoryGuard guard(region.context());
    open = guard.memory().get<bool>(open_id).value_or(false);
  }
  ui::ButtonParams header;
  // An explicit id keeps the header the same widget when its indicator changes, and lets the node
  // update below find it.
  header.id = section;
  header.text =
      ui::widget_text_from_string(std::string(open ? kOpenIndicator : kClosedIndicator) + std::string(title));
  const ui::Response clicked = ui::ui_button(region, std::move(header));
  ui::update_widget_node(region.context(), section, [&](ui::AccessNode& node) {
    node.label = std::string(title);
    node.expanded = open;
  });
  // The click is handled after the header has been drawn, so in that frame the header still shows
  // the old state while the body already follows the new one.
  if (clicked.clicked) {
    open = !open;
    const ui::WidgetMemoryGuard guard(region.context());
    guard.memory().put<bool>(open_id, open);
  }
  // A closed section returns before calling rows, so the text of its entries is not built at all.
  if (!open) return;
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(section, "body");
  ui::Ui body = ui::ui_new_child(region, builder);
  rows(body);
  take_child_space(region, body);
}

// The id joins the tick and the position, because several entries can share a tick: two events at
// tick 90 in positions 3 and 4 still get separate rows.
void row_label(ui::Ui& body, std::uint64_t tick, std::size_t position, const std::string& text) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_index(ui::widget_id_with_index(body.id(), tick), position);
  ui::Ui row = ui::ui_new_child(body, builder);
  static_cast<void>(ui::ui_label(row, text));
  take_child_space(body, row);
}

}  // namespace

std::string describe_match_event(const shell::CommittedMatchEvent& event) {
  // The branch is chosen at compile time for each alternative. The explicit std::string return
  // type is needed because some branches return literals and others formatted strings, while
  // std::visit wants one type.
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ev::HealthRemoved>) {
          return fmt::format("Team {} tumbet {} \u00b7 Health removed: {} \u00b7 Remaining health: {}",
                             e.team, e.tumbet, e.removed, e.remaining);
        } else if constexpr (std::is_same_v<E, ev::RemovedFromMatch>) {
          return fmt::format("Team {} tumbet {} \u00b7 Removed from the match", e.team, e.tumbet);
        } else if constexpr (std::is_same_v<E, ev::TurnStarted>) {
          return fmt::format("Team {} tumbet {} \u00b7 Turn started", e.team, e.tumbet);
        } else if constexpr (std::is_same_v<E, ev::ControlsEnded>) {
          return fmt::format("Team {} \u00b7 Controls ended", e.team);
        } else if constexpr (std::is_same_v<E, ev::AttackLaunched>) {
          return "Attack launched";
        } else if constexpr (std::is_same_v<E, ev::WeaponUsed>) {
          return weapon_used_text(e);
        } else if constexpr (std::is_same_v<E, ev::Explosion>) {
          // The coordinates are 16.16 values and lose their fraction here: 0x00648000, which is
          // 100.5, is shown as 100.
          return fmt::format("Explosion at landscape position {}, {}", whole_part(e.x), whole_part(e.y));
        } else if constexpr (std::is_same_v<E, ev::LandscapeChanged>) {
          return "Landscape changed";
        } else if constexpr (std::is_same_v<E, ev::ObjectSplashed>) {
          return "An object splashed into water";
        } else if constexpr (std::is_same_v<E, ev::WeaponCrateDropped>) {
          return fmt::format("Weapon crate dropped \u00b7 Team context {}", e.team);
        } else if constexpr (std::is_same_v<E, ev::CrateCollected>) {
          return fmt::format("Team {} tumbet {} collected {}", e.team, e.tumbet, crate_text(e.crate));
        } else if constexpr (std::is_same_v<E, ev::SuddenDeath>) {
          return "Sudden death";
        } else if constexpr (std::is_same_v<E, ev::WeaponDelaysEnded>) {
          return fmt::format("Team {} \u00b7 Weapon delays ended: {}", e.team, delayed_weapons(e.weapons));
        } else {
          // An alternative added to the event variant without a branch above stops the build here
          // instead of being described as a finished round.
          static_assert(std::is_same_v<E, ev::RoundComplete>);
          // A non-zero draw decides first, and winning_team is then not read.
          if (e.draw != 0) return "Round complete \u00b7 Draw";
          return fmt::format("Round complete \u00b7 Team {} wins", e.winning_team);
        }
      },
      event);
}

std::string sound_caption_description(const shell::CaptionLog& log,
                                      const shell::CommittedSoundCaption& caption) {
  std::string text =
      caption.asset_mapped
          ? std::string(kMappedSoundDescription)
          : fmt::format("Committed cue {:#x} has no recovered asset mapping; a non-audio fallback is shown.",
                        caption.cue_id);
  // The note is appended exactly as it stands, with no space added here, while the appearance
  // sentence below brings its own leading space.
  if (log.environment_note) text += *log.environment_note;
  if (caption.world) text += fmt::format(" World appearance {}.", caption.appearance);
  return text;
}

void match_captions_panel(const shell::CaptionLog& log, ui::Ui& region) {
  if (!log.events.empty()) {
    ui::UiBuilder builder;
    // The session id is part of the id from which the section's open flag derives, so another
    // session starts with its sections closed.
    builder.id = ui::widget_id_with_key_index(region.id(), kMatchDescriptionsKey, log.session_id);
    ui::Ui events = ui::ui_new_child(region, builder);
    // The newest event is the last in the log. It is shown here as a live label and appears again
    // as the last row of the section below, which runs from oldest to newest.
    live_label(events, describe_match_event(log.events.back().event), kLatestEventLabel,
               std::string(kLatestEventDescription));
    collapsible_section(events, kRecentEventsTitle, [&](ui::Ui& body) {
      for (std::size_t i = 0; i < log.events.size(); ++i)
        row_label(body, log.events[i].tick, i, describe_match_event(log.events[i].event));
    });
    take_child_space(region, events);
  }
  if (!log.sound_captions.empty()) {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key_index(region.id(), kSoundDescriptionsKey, log.session_id);
    ui::Ui sounds = ui::ui_new_child(region, builder);
    const shell::CommittedSoundCaption& newest = log.sound_captions.back();
    // The description goes only to the latest caption. The rows of the section below show the
    // caption text alone.
    live_label(sounds, newest.text, kLatestSoundLabel, sound_caption_description(log, newest));
    collapsible_section(sounds, kRecentSoundsTitle, [&](ui::Ui& body) {
      for (std::size_t i = 0; i < log.sound_captions.size(); ++i)
        row_label(body, log.sound_captions[i].batch_tick, i, log.sound_captions[i].text);
    });
    take_child_space(region, sounds);
  }
}

}  // namespace zk::hotseat_panels
