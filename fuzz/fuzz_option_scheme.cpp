// Option schemes on arbitrary bytes: an imported scheme always has a length its accessors can read
// and within the import limit, only an exact-length image becomes a view, checked views project
// without ending the program, and the option document keeps its histories bounded whatever edits
// the bytes spell.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/option_scheme.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/testkit/scheme_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::formats;
  using namespace zk::scheme_editor;
  const zk::base::Bytes bytes(data, size);
  for (std::size_t i = 0; i < 34; ++i) (void)option_word(bytes, i);
  (void)fixed_option_scheme(bytes);

  if (auto scheme = read_option_scheme(bytes)) {
    // The import takes any length from the shortest image the accessors can read up to the import
    // limit, as it was given; only an image of exactly 131 or 135 bytes passes the check that makes a
    // view, and only such an image is projected.
    require(size >= kOptionShortBytes && size <= kMaxOptionImportBytes);
    require(std::ranges::equal(scheme->bytes(), bytes));
    const bool exact = size == kOptionShortBytes || size == kOptionFullBytes;
    require(check_option_scheme_bytes(scheme->bytes()).has_value() == exact);
    const auto checked = scheme->view();
    require(checked.has_value() == exact);
    if (checked) {
      const OptionSchemeView view = *checked;
      (void)option_round_time_seconds(view);
      (void)option_friction(view, 40);
      const OptionRuleFields fields = project_option_scheme(view, 40);
      require(fields.has_word31 == (size == kOptionFullBytes));
      const std::array<WeaponInventory, kSetupTeams> carried{};
      const WeaponInventory base{};
      (void)apply_setup_rule_effects(view, carried, base);
    }
  } else {
    // Whatever passes the exact check is also imported.
    require(!check_option_scheme_bytes(bytes).has_value());
    (void)scheme.error().message();
  }
  if (auto ranged = check_option_scheme_ranges(bytes); !ranged) (void)ranged.error().message();

  auto document = open_option_scheme_document(bytes);
  if (!document) return 0;
  // The tail of the input doubles as a list of word edits.
  std::vector<OptionWordEdit> edits;
  for (std::size_t at = 7; at + 5 <= size && edits.size() < 64; at += 5)
    edits.push_back({static_cast<std::uint64_t>(data[at] % 40),
                     static_cast<std::int32_t>(zk::base::read_u16_le(bytes, at + 1)) - 100});
  for (const OptionWordEdit& edit : edits) (void)apply_option_word_edits(*document, std::span(&edit, 1));
  (void)extend_option_draft(*document);
  (void)set_option_draft(*document, bytes);
  const std::vector<std::uint8_t> before_import = document->working;
  if (import_option_bytes(*document, bytes)) require(std::ranges::equal(document->working, bytes));
  else require(document->working == before_import);
  undo_scheme_edit(*document);
  redo_scheme_edit(*document);
  (void)check_option_draft(*document);
  require(document->undo.size() <= kSchemeHistoryLimit && document->redo.size() <= kSchemeHistoryLimit);

  // The legacy import of either kind into an editor with and without documents.
  SchemeEditorDocuments editor;
  for (const SchemeKind kind : {SchemeKind::Options, SchemeKind::Weapons}) {
    (void)replace_weapon_scheme_in_editor(editor, kind, bytes);
    (void)replace_weapon_scheme_in_editor(editor, kind, bytes);
    (void)load_weapon_scheme_into_editor(editor, kind, bytes);
  }
  require(editor.options.has_value());
  require(std::ranges::equal(editor.options->working, bytes));
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  std::vector<std::vector<std::uint8_t>> seeds = {write_default_option_scheme(true),
                                                  write_default_option_scheme(false)};
  auto words = default_option_words();
  words[1] = 14;
  seeds.push_back(write_option_scheme(words));
  seeds.push_back(std::vector<std::uint8_t>(seeds[0].begin(), seeds[0].begin() + 39));
  return seeds;
}
