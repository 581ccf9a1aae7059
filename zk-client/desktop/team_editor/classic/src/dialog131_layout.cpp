// The table of the team dialog's built-in control rectangles and its lookup.
#include "zk/team_frontend/dialog131_layout.h"

#include <algorithm>
#include <array>

#include "zk/base/crash.h"

namespace zk::team_frontend {
namespace {

// Sorted by id so that the lookup is a binary search. The eight tumbet name fields (1007 to 1014)
// and their random-name buttons (1223 to 1230) stand 16 units apart below the team name row.
constexpr std::array<Dialog131Control, 33> kControls = {{
    {-1, {126, 107, 169, 62}},  {2, {130, 112, 73, 18}},    {3, {217, 112, 73, 18}},
    {1006, {5, 11, 74, 14}},    {1007, {5, 40, 74, 14}},    {1008, {5, 56, 74, 14}},
    {1009, {5, 72, 74, 14}},    {1010, {5, 88, 74, 14}},    {1011, {5, 104, 74, 14}},
    {1012, {5, 120, 74, 14}},   {1013, {5, 136, 74, 14}},   {1014, {5, 152, 74, 14}},
    {1015, {138, 17, 151, 10}}, {1016, {138, 35, 146, 10}}, {1023, {129, 133, 161, 32}},
    {1027, {148, 83, 125, 87}}, {1028, {1, 1, 101, 28}},    {1029, {106, 1, 213, 70}},
    {1030, {1, 30, 101, 139}},  {1031, {144, 73, 133, 29}}, {1061, {290, 30, 20, 20}},
    {1063, {112, 30, 20, 20}},  {1064, {112, 10, 20, 20}},  {1127, {115, 51, 192, 15}},
    {1222, {82, 11, 16, 14}},   {1223, {82, 40, 16, 14}},   {1224, {82, 56, 16, 14}},
    {1225, {82, 72, 16, 14}},   {1226, {82, 88, 16, 14}},   {1227, {82, 104, 16, 14}},
    {1228, {82, 120, 16, 14}},  {1229, {82, 136, 16, 14}},  {1230, {82, 152, 16, 14}},
}};

static_assert(std::ranges::is_sorted(kControls, {}, &Dialog131Control::control_id));
static_assert(std::ranges::adjacent_find(kControls, {}, &Dialog131Control::control_id) == kControls.end());

}  // namespace

std::span<const Dialog131Control> dialog131_controls() noexcept {
  return kControls;
}

Dialog131Rect dialog131_control_rect(std::int32_t control_id) noexcept {
  const auto* found = std::ranges::lower_bound(kControls, control_id, {}, &Dialog131Control::control_id);
  if (found == kControls.end() || found->control_id != control_id) base::crash(kUnknownDialog131Control);
  return found->rect;
}

}  // namespace zk::team_frontend
