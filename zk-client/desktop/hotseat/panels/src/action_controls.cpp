// The action controls' entry rules, their row and the one submission path.
#include "zk/hotseat_panels/action_controls.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "zk/controller_input/match_weapon_palette.h"
#include "zk/hotseat_panels/panel_button.h"
#include "zk/runtime/classic_shortcuts.h"
#include "zk/runtime/turn_hud.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/ui.h"

namespace zk::hotseat_panels {
namespace {

using runtime::GameplayKind;

// The match's weapon numbers that the rules below name.
namespace weapon {
// Each number is compared with `weapon_code` of the HUD record, so it must match what the runtime
// reports. A code not named here belongs to no group below and keeps the base entries and labels.
constexpr std::uint8_t kShotgun = 9;
constexpr std::uint8_t kHandgun = 10;
constexpr std::uint8_t kUzi = 11;
constexpr std::uint8_t kMinigun = 12;
constexpr std::uint8_t kFirePunch = 13;
constexpr std::uint8_t kZorudiVado = 14;
constexpr std::uint8_t kKamikaze = 15;
constexpr std::uint8_t kProd = 16;
constexpr std::uint8_t kDynamite = 17;
constexpr std::uint8_t kMine = 18;
constexpr std::uint8_t kSheep = 19;
constexpr std::uint8_t kSuperSheep = 20;
constexpr std::uint8_t kAirStrike = 21;
constexpr std::uint8_t kHomingAirStrike = 22;
constexpr std::uint8_t kNapalmStrike = 23;
constexpr std::uint8_t kMailStrike = 24;
constexpr std::uint8_t kBlowTorch = 25;
constexpr std::uint8_t kPneumaticDrill = 26;
constexpr std::uint8_t kGirder = 27;
constexpr std::uint8_t kBaseballBat = 28;
constexpr std::uint8_t kZedidUziv = 29;
constexpr std::uint8_t kBungee = 30;
constexpr std::uint8_t kParachute = 31;
constexpr std::uint8_t kTeleport = 32;
constexpr std::uint8_t kDudivAderedBomb = 33;
constexpr std::uint8_t kVareVadeZerorid = 34;
constexpr std::uint8_t kSalvationArmy = 35;
constexpr std::uint8_t kMbBomb = 36;
constexpr std::uint8_t kPricelessMingVase = 38;
constexpr std::uint8_t kConfusedSheepStrike = 39;
constexpr std::uint8_t kCarpetBomb = 40;
constexpr std::uint8_t kMadCow = 41;
constexpr std::uint8_t kOldWoman = 42;
constexpr std::uint8_t kClonedSheep = 43;
constexpr std::uint8_t kConcreteDonkey = 44;
constexpr std::uint8_t kNuclearBomb = 47;
constexpr std::uint8_t kMagicBullet = 48;
}  // namespace weapon

template <std::size_t N>
bool in(const std::array<std::uint8_t, N>& group, std::uint8_t code) {
  return std::ranges::find(group, code) != group.end();
}

// Membership in a group decides which base entries are hidden and how "Start charge" is worded. A
// weapon of this group fires from that one button, so its fuse and separate fire buttons go.
constexpr std::array kDirect{weapon::kShotgun,  weapon::kHandgun,   weapon::kUzi,
                             weapon::kMinigun,  weapon::kFirePunch, weapon::kZorudiVado,
                             weapon::kKamikaze, weapon::kProd,      weapon::kBaseballBat};
// These weapons need no aim: both aim buttons are hidden unless a rope is attached.
constexpr std::array kPlaced{weapon::kDynamite, weapon::kMine, weapon::kPricelessMingVase};
// The placed explosives plus `kVareVadeZerorid`, which is in no special group. That weapon
// therefore keeps its fuse button, and loses "Fire" only while the mobility line reports an
// attached drop.
constexpr std::array kDroppable{weapon::kDynamite, weapon::kMine, weapon::kVareVadeZerorid,
                                weapon::kPricelessMingVase};
constexpr std::array kAnimal{weapon::kSheep,  weapon::kSuperSheep, weapon::kSalvationArmy,
                             weapon::kMadCow, weapon::kOldWoman,   weapon::kClonedSheep};
constexpr std::array kStrike{weapon::kAirStrike,  weapon::kHomingAirStrike, weapon::kNapalmStrike,
                             weapon::kMailStrike, weapon::kMbBomb,          weapon::kConfusedSheepStrike,
                             weapon::kCarpetBomb, weapon::kConcreteDonkey};
// Only the drill and the girder lose their aim buttons, through tests by code in
// `visible_entries`; the blow torch keeps them.
constexpr std::array kTerrain{weapon::kBlowTorch, weapon::kPneumaticDrill, weapon::kGirder};
constexpr std::array kMobility{weapon::kBungee, weapon::kParachute, weapon::kTeleport};
constexpr std::array kSpecial{weapon::kNuclearBomb, weapon::kMagicBullet};

// The base entries in their fixed order.
enum Entry : std::size_t {
  // The values index `kBaseLabels` and the visibility array, and their order is the order of the
  // buttons. A new entry goes before `kEntryCount`, with its label at the same position and its
  // own case in `base_action`.
  kAimUp = 0,
  kAimDown,
  kChangeFuse,
  kLowBounce,
  kHighBounce,
  kStartCharge,
  kFire,
  kSkipTurn,
  kSurrender,
  kEntryCount,
};

constexpr std::array<std::string_view, kEntryCount> kBaseLabels{
    "Aim up",       "Aim down", "Change fuse", "Low bounce",    "High bounce",
    "Start charge", "Fire",     "Skip turn",   "Surrender team"};

// The action depends on the entry alone, never on the label shown. "Reel in" still submits
// `kAimUp`, and "Place explosive" still submits `kStartCharge`; the runtime gives them their
// meaning. Any entry without a case of its own becomes a surrender.
runtime::GameplayAction base_action(std::size_t entry) {
  switch (entry) {
    case kAimUp:
      return {.kind = GameplayKind::kAimUp};
    case kAimDown:
      return {.kind = GameplayKind::kAimDown};
    case kChangeFuse:
      return {.kind = GameplayKind::kCycleFuse};
    case kLowBounce:
      return {.kind = GameplayKind::kBounce, .byte = kLowBounceByte};
    case kHighBounce:
      return {.kind = GameplayKind::kBounce, .byte = kHighBounceByte};
    case kStartCharge:
      return {.kind = GameplayKind::kStartCharge};
    case kFire:
      return {.kind = GameplayKind::kReleaseCharge};
    case kSkipTurn:
      return {.kind = GameplayKind::kSkipTurn};
    default:
      return {.kind = GameplayKind::kSurrender};
  }
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.starts_with(prefix);
}
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.ends_with(suffix);
}

// What the HUD record says of the selected weapon and the tumbet's mobility.
struct Situation {
  // Empty while no weapon is selected; `is` and `group` are then false for every code, so no
  // weapon rule applies.
  std::optional<std::uint8_t> weapon;
  bool rope_attached = false;
  bool rope_released = false;
  bool attached_drop = false;
  bool flying = false;
  bool bounce = false;

  [[nodiscard]] bool is(std::uint8_t code) const { return weapon == code; }
  template <std::size_t N>
  [[nodiscard]] bool group(const std::array<std::uint8_t, N>& members) const {
    return weapon && in(members, *weapon);
  }
  // The rope, `kDudivAderedBomb` and `kVareVadeZerorid` are left out on purpose of the rules here:
  // the rope has its own rule in `visible_entries`, and the other two keep "Change fuse".
  [[nodiscard]] bool special_group() const {
    return group(kDirect) || group(kPlaced) || group(kAnimal) || group(kStrike) || group(kTerrain) ||
           group(kMobility) || group(kSpecial);
  }
};

// The situation is read from the HUD's display sentences, so the wording of `tool_text` and
// `fuse_text` is part of the contract: a reworded prefix or suffix silently turns its rule off.
// The weapon is set first because the group tests below depend on it.
Situation situation_of(const runtime::TurnHud& hud) {
  Situation s;
  if (hud.weapon_selected) s.weapon = hud.weapon_code;
  const std::string_view mobility = hud.tool_text;
  s.rope_attached = starts_with(mobility, "Rope attached");
  s.rope_released = starts_with(mobility, "Rope released");
  // The prefix includes the separator dot, and the weapon must be droppable as well; the same text
  // with another weapon selected does not count as a drop.
  s.attached_drop = s.group(kDroppable) && starts_with(mobility, "Attached \u00b7");
  s.flying = s.group(kAnimal) && starts_with(mobility, "Flying");
  s.bounce = ends_with(hud.fuse_text, "Low bounce") || ends_with(hud.fuse_text, "High bounce");
  return s;
}

// All entries start visible, the bounce and surrender entries are then set from the record, and
// the later rules only hide. With dynamite selected and no rope, "Place explosive" and "Skip turn"
// remain, and "Surrender team" if a tumbet is active.
std::array<bool, kEntryCount> visible_entries(const runtime::TurnHud& hud, const Situation& s) {
  std::array<bool, kEntryCount> shown{};
  shown.fill(true);
  shown[kLowBounce] = shown[kHighBounce] = s.bounce;
  shown[kSurrender] = hud.active_tumbet.has_value();
  if (s.special_group()) shown[kChangeFuse] = shown[kFire] = false;
  // This matters for `kVareVadeZerorid` only, since the other droppable weapons have already lost
  // "Fire" as members of `kPlaced`.
  if (s.attached_drop) shown[kFire] = false;
  const bool rope_selected = s.is(weapon::kZedidUziv);
  if (s.rope_attached || s.rope_released || rope_selected) shown[kChangeFuse] = shown[kFire] = false;
  bool aim_rules = true;
  // On an attached rope the aim entries reel in and out, so they stay even for a strike or a
  // placed weapon. If the rope itself is still the selected weapon there is nothing else to use,
  // and the start entry goes too.
  if (s.rope_attached) {
    if (rope_selected) shown[kStartCharge] = false;
    aim_rules = false;
  }
  if (aim_rules) {
    if (s.group(kStrike) || s.group(kPlaced) || s.is(weapon::kPneumaticDrill) || s.is(weapon::kGirder))
      shown[kAimUp] = shown[kAimDown] = false;
  }
  // An animal has no aim before launch; once it flies, the same two entries steer it. An attached
  // rope keeps them for reeling.
  if (s.group(kAnimal) && !s.rope_attached && !s.flying) shown[kAimUp] = shown[kAimDown] = false;
  return shown;
}

// The first match wins, so the order carries the rules: the rope's state comes before the weapon,
// and an attached drop comes before plain placing. With the rope released and a mine selected, the
// label is "Re-fire rope", not "Place explosive".
std::string_view start_charge_label(const Situation& s) {
  if (s.rope_released) return "Re-fire rope";
  if (s.is(weapon::kZedidUziv)) return "Fire rope";
  if (s.rope_attached) return "Use selected weapon";
  if (s.group(kStrike)) return "Call strike";
  if (s.attached_drop && s.group(kPlaced)) return "Drop explosive";
  if (s.attached_drop && s.is(weapon::kVareVadeZerorid)) return "Throw grenade";
  if (s.group(kPlaced)) return "Place explosive";
  if (s.is(weapon::kBungee)) return "Use bungee";
  if (s.is(weapon::kParachute)) return "Open parachute";
  if (s.is(weapon::kTeleport)) return "Teleport to target";
  if (s.is(weapon::kNuclearBomb)) return "Activate Nuclear Bomb";
  if (s.is(weapon::kMagicBullet)) return "Fire Magic Bullet";
  if (s.group(kAnimal)) return "Deploy / control animal";
  if (s.group(kDirect)) return "Fire";
  if (s.is(weapon::kGirder)) return "Place girder";
  if (s.is(weapon::kBlowTorch) || s.is(weapon::kPneumaticDrill)) return "Dig / stop digging";
  if (s.is(weapon::kDudivAderedBomb)) return "Charge / detonate Dudiv Adered";
  return kBaseLabels[kStartCharge];
}

// Relabels the start and aim entries to suit the situation; the others keep their base label. The
// views point at string literals, so an `ActionEntry` may outlive the HUD record.
std::string_view entry_label(std::size_t entry, const Situation& s) {
  if (entry == kStartCharge) return start_charge_label(s);
  if (entry == kAimUp || entry == kAimDown) {
    const bool up = entry == kAimUp;
    if (s.rope_attached) return up ? "Reel in" : "Reel out";
    if (s.flying) return up ? "Steer left" : "Steer right";
  }
  return kBaseLabels[entry];
}

// False without a runtime, without a published state or while the state is not ready. The shared
// pointer keeps the state alive while it is read.
bool classic_shortcut_ready(shell::DesktopState& desktop) {
  runtime::MatchRuntime* match = desktop.match_runtime();
  if (match == nullptr) return false;
  const std::shared_ptr<const runtime::ClassicShortcutState> state = match->classic_shortcut_state();
  return state != nullptr && state->next_tumbet_ready;
}

bool match_finished(const shell::DesktopState& desktop) {
  const auto& running = desktop.match_fields().running_match;
  return running && running->match_finished;
}

}  // namespace

// Filters the entries in enum order and pairs each with its label and action. A record with no
// weapon, no active tumbet and empty texts gives six: aim up, aim down, change fuse, start charge,
// fire and skip turn.
std::vector<ActionEntry> offered_actions(const runtime::TurnHud& hud) {
  const Situation s = situation_of(hud);
  const std::array<bool, kEntryCount> shown = visible_entries(hud, s);
  std::vector<ActionEntry> entries;
  for (std::size_t entry = 0; entry < kEntryCount; ++entry) {
    if (shown[entry]) entries.push_back(ActionEntry{entry_label(entry, s), base_action(entry)});
  }
  return entries;
}

// The one way from the buttons and the palette to the runtime. A click that arrives without a
// runtime, off the Match page or after the match has finished is dropped silently.
void submit_panel_action(shell::DesktopState& desktop, const ui::UiContext& context,
                         const runtime::GameplayAction& action) {
  runtime::MatchRuntime* match = desktop.match_runtime();
  if (match == nullptr || desktop.page() != shell::ShellPage::Match || match_finished(desktop)) return;
  // All panel actions share this key, so at most one is submitted per UI frame, even if the frame
  // is drawn in several passes. The test comes after the guards so that a dropped click does not
  // use up the frame's turn.
  if (!first_request_this_frame(context, kActionControlsKey)) return;
  // An accepted action clears the previous message and a refused one shows its error; the music
  // playlist is stepped in both cases.
  const auto submitted = match->submit_gameplay_action(action);
  if (submitted) {
    desktop.clear_status_line();
  } else {
    desktop.show_status_line(submitted.error().message());
  }
  desktop.step_music_playlist();
}

// `disabled` covers the whole region, the palette and the pause button included. Without a HUD
// record an empty one stands in, so the controls are still drawn before the first record arrives.
void draw_action_controls(ui::Ui& panels, shell::DesktopState& desktop, const runtime::TurnHud* hud,
                          bool disabled) {
  ui::UiBuilder region_builder;
  region_builder.id = ui::widget_id_from_key(kActionControlsKey);
  region_builder.disabled = disabled;
  ui::Ui region = ui::ui_new_child(panels, region_builder);
  const runtime::TurnHud none{};
  const runtime::TurnHud& record = hud != nullptr ? *hud : none;

  // The weapon palette is drawn only when the applied controls are not the classic ones. Its pick
  // goes through the same submission path as the buttons.
  if (desktop.controls().applied.classic == 0) {
    std::vector<controller_input::WeaponEntry> weapons;
    weapons.reserve(record.weapon_palette.size());
    for (const runtime::HudPaletteEntry& entry : record.weapon_palette) weapons.push_back({entry.code});
    const std::optional<runtime::GameplayAction> pick = controller_input::match_weapon_palette(
        region, weapons, desktop.match_runtime(), controller_input::kPaletteFullyShown,
        desktop.weapon_panel_painter());
    if (pick) submit_panel_action(desktop, panels.context(), *pick);
  }

  // A paused match disables the action row through this child. The pause button is drawn in
  // `region` instead, outside the child, so that the match can still be resumed.
  ui::UiBuilder paused_builder;
  paused_builder.disabled = record.paused;
  ui::Ui unpaused = ui::ui_new_child(region, paused_builder);
  ui::UiBuilder row_builder;
  row_builder.layout = 0;
  row_builder.wrap = true;
  ui::Ui row = ui::ui_new_child(unpaused, row_builder);

  // The select button is enabled only while the runtime offers the classic shortcut, and the click
  // is checked again, since the shortcut may have gone in the meantime.
  ui::UiBuilder select_builder;
  select_builder.disabled = !classic_shortcut_ready(desktop);
  ui::Ui select = ui::ui_new_child(row, select_builder);
  if (panel_button(select, kSelectNextTumbetLabel).clicked && classic_shortcut_ready(desktop))
    submit_panel_action(desktop, panels.context(), {.kind = GameplayKind::kSelectNextTumbet});
  take_child_space(row, select);

  for (const ActionEntry& entry : offered_actions(record)) {
    if (panel_button(row, entry.label).clicked) submit_panel_action(desktop, panels.context(), entry.action);
  }
  // Space is handed outwards one level at a time: row, `unpaused`, `region`, then `panels`.
  // Leaving out or reordering a step would make the next widget overlap the row.
  take_child_space(unpaused, row);
  take_child_space(region, unpaused);

  // The button asks for the opposite of the recorded state: byte 0 resumes a paused match and byte
  // 1 pauses a running one.
  const bool paused = record.paused;
  if (panel_button(region, paused ? kResumeLabel : kPauseLabel).clicked)
    submit_panel_action(desktop, panels.context(),
                        {.kind = GameplayKind::kPause, .byte = static_cast<std::uint8_t>(paused ? 0 : 1)});
  take_child_space(panels, region);
}

}  // namespace zk::hotseat_panels
