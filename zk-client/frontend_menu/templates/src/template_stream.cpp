// The template stream of the artwork bundle. Every template is parsed on import and again on
// reading; the stream keeps the raw bytes so that a later parser sees what the executable held.
#include "zk/frontend_templates/template_stream.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/try.h"
#include "zk/formats/pe32.h"
#include "zk/frontend_menu/bundle_record.h"
#include "zk/frontend_menu/resource_directory.h"
#include "zk/frontend_templates/dialog_template.h"

namespace zk::frontend_templates {

namespace {

// Carries dialog templates from the executable's resources into the bundle and from there into a
// map by id. Import looks up each listed id, checks the template and gathers the entries in a
// local stream, which joins the bundle as the last step, so a failed import leaves the bundle
// unchanged. Reading walks the same groups in the same order. Both directions share
// template_groups and check_template, so the order of groups and ids is part of the stored format.
constexpr std::string_view kStreamTruncated = "Truncated original menu resource.";

std::unexpected<base::TextError> stream_failure(std::string_view message) {
  return std::unexpected(base::TextError(message));
}

// The ids are a borrowed view, so the arrays behind them must outlive the group. Import uses the
// missing and bound sentences, reading uses unordered. The first id also marks the start of the
// group in a stream.
struct TemplateGroup {
  std::span<const std::uint16_t> ids;
  std::string_view missing;
  std::string_view bound;
  std::string_view unordered;
  bool weapon = false;
};

constexpr std::array<std::uint16_t, 39> kWeaponIds = [] {
  std::array<std::uint16_t, 39> ids{};
  ids[0] = 200;
  // Slot 0 is taken by 200, so i = 0 puts 4900 in slot 1 and i = 37 puts 4937 in slot 38, the last
  // one.
  for (std::uint16_t i = 0; i < 38; ++i) ids[i + 1U] = static_cast<std::uint16_t>(4900 + i);
  return ids;
}();
constexpr std::array<std::uint16_t, 4> kMissionIds = {2141, 2142, 2144, 2145};

// Built once, on the first call. The weapon group must stay at index 0, since both directions
// treat that index as the required group.
const std::array<TemplateGroup, 5>& template_groups() {
  static const std::array<TemplateGroup, 5> groups = {{
      {kWeaponIds, "Original frontend template group is incomplete.",
       "Frontend template group exceeds its import bound.",
       "Frontend templates are incomplete, duplicate or unordered.", true},
      {kMissionIds, "Original mission template group is incomplete.",
       "Mission templates exceed their import bound.",
       "Mission templates are incomplete, duplicate or unordered.", false},
      {frontend_menu::kMainDialogList, "Original frontend layout template group is incomplete.",
       "Frontend layout templates exceed their import bound.",
       "Frontend layout templates are incomplete, duplicate or unordered.", false},
      {frontend_menu::kThirdDialogList, "Original terrain template group is incomplete.",
       "Terrain templates exceed their import bound.",
       "Terrain templates are incomplete, duplicate or unordered.", false},
      {frontend_menu::kSecondDialogList, "Original setup/team template group is incomplete.",
       "Setup/team templates exceed their import bound.",
       "Setup/team templates are incomplete, duplicate or unordered.", false},
  }};
  return groups;
}

// Import calls this for the verdict alone and drops the parsed form; reading keeps it in the map.
std::expected<frontend_menu::DialogTemplate, base::TextError> check_template(std::uint16_t id,
                                                                             base::Bytes bytes, bool weapon) {
  frontend_menu::DialogTemplate parsed = ZK_TRY(parse_dialog_template(bytes));
  if (weapon) ZK_TRY(check_weapon_template(id, parsed.control_rects));
  return parsed;
}

std::expected<void, base::TextError> append_entry(std::vector<std::uint8_t>& stream, std::uint16_t id,
                                                  base::Bytes bytes, std::string_view bound) {
  // Summed in 64 bits so that it cannot wrap where size_t is narrower. The test comes before any
  // write, and a stream of exactly 131072 bytes still fits.
  if (std::uint64_t{stream.size()} + frontend_menu::kBundleRecordHeaderBytes + bytes.size() >
      kMaxTemplateStreamBytes)
    return stream_failure(bound);
  // Id, then length, then the raw bytes: read_entry depends on this order and on the header
  // constant matching these 2 + 4 bytes.
  frontend_menu::append_u16_le(stream, id);
  frontend_menu::append_u32_le(stream, static_cast<std::uint32_t>(bytes.size()));
  stream.insert(stream.end(), bytes.begin(), bytes.end());
  return {};
}

}  // namespace

std::expected<void, base::TextError> import_frontend_templates(const formats::FrontendImage& image,
                                                               std::vector<std::uint8_t>& bundle) {
  const std::optional<std::uint32_t> type = ZK_TRY(
      frontend_menu::find_directory_entry(image.resources, 0, frontend_menu::kDialogResourceType, true));
  // Three outcomes: an error for a failed search, no value for an absent template, or a view of
  // its bytes. Without a dialog directory every id counts as absent.
  const auto lookup = [&](std::uint16_t id) -> std::expected<std::optional<base::Bytes>, base::TextError> {
    if (!type) return std::nullopt;
    return frontend_menu::find_resource_leaf(image, *type, id, frontend_menu::kDefaultFrontendLanguage,
                                             "Frontend dialog precedes resources.");
  };
  const auto& groups = template_groups();
  // Dialog 200 decides whether the executable is treated as holding templates at all.
  const std::optional<base::Bytes> first = ZK_TRY(lookup(kWeaponIds[0]));
  if (!first) {
    // Without dialog 200 the executable must hold none of the listed templates.
    for (const TemplateGroup& group : groups) {
      for (const std::uint16_t id : group.ids) {
        // A template from any group is refused here with the weapon group's sentence, for example
        // 2141 in an executable without 200.
        if (ZK_TRY(lookup(id))) return stream_failure(groups[0].missing);
      }
    }
    // Finding none of them is a success, and no record is added to the bundle.
    return {};
  }
  std::vector<std::uint8_t> stream;
  // Starts at 200 again, because the lookup above only tested its presence and put nothing in the
  // stream.
  for (const std::uint16_t id : kWeaponIds) {
    const std::optional<base::Bytes> bytes = ZK_TRY(lookup(id));
    if (!bytes) return stream_failure(groups[0].missing);
    ZK_TRY(check_template(id, *bytes, true));
    ZK_TRY(append_entry(stream, id, *bytes, groups[0].bound));
  }
  for (std::size_t g = 1; g < groups.size(); ++g) {
    const TemplateGroup& group = groups[g];
    // The whole group is looked up before anything is judged, since a gap matters only if another
    // member exists. With 2141 alone the group is refused; with none of its ids it is skipped.
    std::vector<std::optional<base::Bytes>> found;
    found.reserve(group.ids.size());
    bool any = false;
    for (const std::uint16_t id : group.ids) {
      found.push_back(ZK_TRY(lookup(id)));
      any = any || found.back().has_value();
    }
    if (!any) continue;
    for (std::size_t i = 0; i < group.ids.size(); ++i) {
      if (!found[i]) return stream_failure(group.missing);
      ZK_TRY(check_template(group.ids[i], *found[i], false));
      ZK_TRY(append_entry(stream, group.ids[i], *found[i], group.bound));
    }
  }
  // Checked before the append, so a stream that does not fit leaves the bundle as it was.
  if (!frontend_menu::bundle_record_fits(bundle.size(), stream.size()))
    return stream_failure("Original frontend resources exceed the bounded import.");
  frontend_menu::append_bundle_record(bundle, kTemplateStreamTag, stream);
  return {};
}

std::expected<frontend_menu::DialogTemplates, base::TextError> read_template_stream(base::Bytes bytes) {
  if (bytes.size() > kMaxTemplateStreamBytes)
    return stream_failure("Frontend template group exceeds its bound.");
  if (bytes.size() < 2) return stream_failure(kStreamTruncated);
  frontend_menu::DialogTemplates templates;
  std::size_t position = 0;
  // Gives the next entry and moves the shared position past it; on failure the position stays. The
  // body is a view into the caller's bytes, not a copy.
  const auto read_entry = [&]() -> std::expected<std::pair<std::uint16_t, base::Bytes>, base::TextError> {
    if (bytes.size() - position < frontend_menu::kBundleRecordHeaderBytes)
      return stream_failure(kStreamTruncated);
    const std::uint16_t id = base::read_u16_le(bytes, position);
    const std::uint32_t length = base::read_u32_le(bytes, position + 2);
    const std::size_t start = position + frontend_menu::kBundleRecordHeaderBytes;
    // Compared with what is left rather than added to start, so a length near 0xFFFFFFFF cannot
    // wrap past the check.
    if (length > bytes.size() - start) return stream_failure(kStreamTruncated);
    position = start + length;
    return std::pair{id, bytes.subspan(start, length)};
  };
  const auto& groups = template_groups();
  const auto read_group = [&](const TemplateGroup& group) -> std::expected<void, base::TextError> {
    for (const std::uint16_t expected : group.ids) {
      const auto [id, body] = ZK_TRY(read_entry());
      // Comparing against the list catches a gap, a repeated id and a wrong order with one test.
      if (id != expected) return stream_failure(group.unordered);
      templates.insert_or_assign(id, ZK_TRY(check_template(id, body, group.weapon)));
    }
    return {};
  };
  // The weapon group must come first and complete; the later groups are optional.
  ZK_TRY(read_group(groups[0]));
  for (std::size_t g = 1; g < groups.size() && position < bytes.size(); ++g) {
    if (bytes.size() - position < 2) return stream_failure(kStreamTruncated);
    // Peeks at the next id without moving. If it is not this group's first id, the group counts as
    // absent and the next one is tried at the same position. Once it matches, the whole group must
    // follow.
    if (base::read_u16_le(bytes, position) != groups[g].ids[0]) continue;
    ZK_TRY(read_group(groups[g]));
  }
  // Each group gets one turn, so an unknown entry, or a group placed after its turn, is left
  // unread and ends here.
  if (position != bytes.size()) return stream_failure("Unexpected trailing frontend template group.");
  return templates;
}

}  // namespace zk::frontend_templates
