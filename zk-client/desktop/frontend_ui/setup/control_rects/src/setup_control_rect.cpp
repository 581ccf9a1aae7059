// The table of the setup dialog's control rectangles and its lookup.
#include "zk/setup_control_rects/setup_control_rect.h"

#include <algorithm>
#include <array>

#include "zk/base/crash.h"

namespace zk::setup_control_rects {
namespace {

// Sorted by id. The drop-downs' dialog-unit rectangles are as tall as their open lists (185
// units), while their point rectangles are the closed control only; each caller takes what it needs.
constexpr std::array<SetupControlPlacement, 16> kPlacements = {{
    {kAvailableTeamTable, {9, 125, 349, 72}, {17.0F, 228.0F}, {524.0F, 117.0F}},
    {kSelectedTeamBox, {13, 11, 185, 71}, {23.0F, 45.0F}, {276.0F, 113.0F}},
    {kVictoryTargetSlider, {113, 100, 77, 22}, {175.0F, 191.0F}, {112.0F, 31.0F}},
    {kOptionSchemeDropDown, {314, 103, 93, 185}, {478.0F, 192.0F}, {133.0F, 23.0F}},
    {kTumbetCountSlider, {12, 100, 77, 22}, {23.0F, 191.0F}, {112.0F, 31.0F}},
    {kWeaponSchemeDropDown, {218, 103, 86, 185}, {330.0F, 192.0F}, {131.0F, 23.0F}},
    {kPlayerRosterFrame, {9, 2, 194, 85}, {17.0F, 35.0F}, {289.0F, 131.0F}},
    {kStartMatchButton, {364, 134, 47, 55}, {550.0F, 244.0F}, {70.0F, 88.0F}},
    {kOptionSchemeCaption, {310, 92, 101, 29}, {473.0F, 181.0F}, {143.0F, 43.0F}},
    {kWeaponSchemeCaption, {214, 92, 94, 29}, {325.0F, 181.0F}, {141.0F, 43.0F}},
    {kTerrainBox, {211, 11, 196, 71}, {324.0F, 46.0F}, {286.0F, 110.0F}},
    {kSelectedTerrainFrame, {207, 2, 204, 85}, {315.0F, 35.0F}, {303.0F, 131.0F}},
    {kTumbetCountLabel, {14, 89, 77, 8}, {25.0F, 170.0F}, {111.0F, 17.0F}},
    {kVictoryTargetLabel, {114, 89, 77, 8}, {175.0F, 170.0F}, {115.0F, 17.0F}},
    {kTumbetCountValue, {92, 100, 16, 22}, {142.0F, 191.0F}, {31.0F, 31.0F}},
    {kVictoryTargetValue, {193, 100, 16, 22}, {295.0F, 191.0F}, {23.0F, 31.0F}},
}};

// The lookup below is a binary search, so rows must stay in ascending id order; a row added in the
// wrong place stops the build here instead of making some ids unfindable at run time.
static_assert(std::ranges::is_sorted(kPlacements, {}, &SetupControlPlacement::control_id));

}  // namespace

// Returns a reference into the constant table, so it stays valid for the life of the program and
// callers may keep it.
const SetupControlPlacement& setup_control_placement(std::uint32_t control_id) {
  const auto* found =
      std::ranges::lower_bound(kPlacements, control_id, {}, &SetupControlPlacement::control_id);
  // The search yields the first row whose id is not below the wanted one, so a hit needs the
  // equality test as well: 1040 lands on the row of 1065. An id above 1299 gives the end, which
  // has to be tested first because it must not be dereferenced.
  if (found == kPlacements.end() || found->control_id != control_id) base::crash(kUnknownSetupControl);
  return *found;
}

ui::Rect setup_control_rect(const SetupPageLayout& layout, std::uint32_t control_id) {
  const SetupControlPlacement& placement = setup_control_placement(control_id);
  // The flag alone picks the branch, even if the geometry carries a template. The row is looked up
  // before this, so an unknown id reaches the crash path in both cases.
  if (layout.template_present) {
    return dialog_geometry::template_control_rect(layout.geometry, control_id, placement.default_units);
  }
  // With the page origin at (100, 50), the start button's offset (550, 244) and size (70, 88) give
  // the corners (650, 294) and (720, 382).
  const ui::Vec2 min{layout.origin.x + placement.offset.x, layout.origin.y + placement.offset.y};
  return ui::Rect{min, {min.x + placement.size.x, min.y + placement.size.y}};
}

}  // namespace zk::setup_control_rects
