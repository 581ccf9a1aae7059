// The texts of the scheme selectors: the closed control's label and the rows' file labels.
#include <string>
#include <string_view>

#include "zk/data_source/pending_operations.h"
#include "zk/setup_selectors/scheme_selectors.h"

namespace zk::setup_selectors {

// Both slash kinds end a folder, and only the last dot counts: "weapons/Big.Bang.dat" gives
// "Big.Bang".
std::string scheme_file_label(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Without this check the last dot, at position 1, would cut ".." down to ".".
  if (name == "..") return std::string(name);
  const std::size_t dot = name.rfind('.');
  // A dot at the first character only (".hidden") is part of the name, not an extension.
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

std::optional<std::string> current_scheme_file(const SchemeChoiceRecord& record,
                                               const app::ChoiceRef& draft_scheme) {
  // The draft is tested for a scheme first, since an empty recorded identity would otherwise equal
  // an empty draft.
  if (!record.path || !draft_scheme || record.identity != draft_scheme) return std::nullopt;
  return record.path;
}

std::string scheme_choice_label(const SchemeChoiceRecord& record, const app::ChoiceRef& draft_scheme) {
  // This comes before the file lookup, which also answers none for an empty draft and would let
  // the label fall through to "Custom".
  if (!draft_scheme) return std::string(kChooseAScheme);
  if (const auto file = current_scheme_file(record, draft_scheme)) return scheme_file_label(*file);
  return std::string(kCustomScheme);
}

void settle_scheme_load_report(data_source::DataSourceState& data, bool on_setup,
                               std::string& terrain_status) {
  if (!on_setup || !data.slot.empty() || !data.scheme_load_awaited()) return;
  // Clearing the marker makes the copy below happen once per load, so later frames leave the
  // terrain status alone.
  data_source::end_scheme_load_wait(data);
  terrain_status = data.status_line();
}

void record_scheme_choice(SetupSchemeFields& schemes, SchemeKind kind, SchemeChoiceRecord record) {
  (kind == SchemeKind::Weapons ? schemes.weapon_record : schemes.option_record) = std::move(record);
}

void await_scheme_file(SetupSchemeFields& schemes, SchemeKind kind, std::string path) {
  (kind == SchemeKind::Weapons ? schemes.weapon_pending : schemes.option_pending) = std::move(path);
}

void record_applied_scheme(SetupSchemeFields& schemes, SchemeKind kind, const app::ChoiceRef& draft_scheme) {
  std::optional<std::string>& pending =
      kind == SchemeKind::Weapons ? schemes.weapon_pending : schemes.option_pending;
  if (!pending) return;
  SchemeChoiceRecord& record = kind == SchemeKind::Weapons ? schemes.weapon_record : schemes.option_record;
  record = SchemeChoiceRecord{std::move(pending), draft_scheme};
  // Moving from an optional leaves it engaged with a moved-from string, so only this reset makes
  // the next call return early.
  pending.reset();
}

}  // namespace zk::setup_selectors
