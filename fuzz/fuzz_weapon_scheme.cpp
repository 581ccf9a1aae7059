// Weapon schemes on arbitrary bytes: checked images project, give an inventory and survive any
// sequence of editor inputs and word edits with bounded histories; refusals carry their messages.
#include <cstdlib>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/testkit/scheme_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::formats;
  using namespace zk::scheme_editor;
  using zk::frontend_menu::DialogTemplates;
  using zk::frontend_menu::FrontendStringTables;
  const zk::base::Bytes bytes(data, size);
  auto view = check_weapon_scheme_image(bytes);
  (void)check_weapon_scheme_bytes(SchemeKind::Weapons, bytes);
  (void)check_weapon_scheme_bytes(SchemeKind::Options, bytes);
  // The legacy import of either kind, into an empty editor and over what it then holds.
  SchemeEditorDocuments editor;
  for (const SchemeKind kind : {SchemeKind::Weapons, SchemeKind::Options}) {
    (void)replace_weapon_scheme_in_editor(editor, kind, bytes);
    (void)load_weapon_scheme_into_editor(editor, kind, bytes);
    (void)replace_weapon_scheme_in_editor(editor, kind, bytes);
  }
  require((editor.weapons != nullptr) == view.has_value());
  if (!view) {
    (void)view.error().message();
    return 0;
  }
  (void)project_weapon_scheme(bytes);
  (void)weapon_scheme_inventory(bytes, false);
  auto document = std::move(*open_weapon_scheme_document(bytes));
  // The header bytes and the first row choose the edits; the rest of the image stays as the input has it.
  for (std::size_t i = 0; i + 4 <= 24; i += 4) {
    const std::uint8_t row = static_cast<std::uint8_t>(data[i] % 40);
    const auto input = static_cast<std::uint16_t>(5000 + data[i + 1] % 180);
    const auto value = static_cast<std::int32_t>(zk::base::read_u16_le(bytes, i + 2)) - 200;
    (void)set_weapon_editor_input(*document, row, input, value);
    const WeaponWordEdit edit{row, static_cast<std::uint64_t>(data[i + 1] % 37), value};
    (void)apply_weapon_word_edits(*document, std::span(&edit, 1));
  }
  (void)load_weapon_draft(*document, bytes);
  (void)replace_weapon_draft(*document, bytes);
  undo_weapon_edit(*document);
  redo_weapon_edit(*document);
  require(document->undo.size() <= kSchemeHistoryLimit);
  const std::vector<std::size_t> words = {0, 3, 4, 8, 14, 34, 35};
  DialogTemplates dialogs;
  dialogs[4900].controls = {{5016, 2}};
  (void)weapon_field_rows(*document, data[0] % 40, words, FrontendStringTables{}, &dialogs);
  (void)weapon_field_rows(*document, data[1] % 40, words, FrontendStringTables{}, nullptr);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  std::vector<std::vector<std::uint8_t>> seeds = {write_playable_weapon_scheme()};
  auto broken = write_playable_weapon_scheme();
  set_weapon_scheme_word(broken, 20, 21, 0);
  seeds.push_back(broken);
  seeds.push_back(std::vector<std::uint8_t>(seeds[0].begin(), seeds[0].begin() + 30));
  return seeds;
}
