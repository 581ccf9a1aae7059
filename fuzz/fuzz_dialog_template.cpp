// Dialog templates on arbitrary bytes: a parse either refuses with a sentence or gives a template
// within every bound (controls, extents, text lengths, font values, maps by id), which the weapon
// field check then answers without failing; the field readers never read outside the bytes.
#include <cstdlib>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/frontend_templates/dialog_template.h"
#include "zk/frontend_templates/template_elements.h"
#include "zk/testkit/dialog_template_writer.h"

namespace {

using namespace zk::frontend_templates;

// 128 UTF-16 units take at most 4 UTF-8 bytes for each pair and 3 for each other unit.
constexpr std::size_t kMaxTextBytes = kMaxTemplateTextUnits * 3;

void check_rect(const zk::frontend_menu::DialogRect& rect) {
  require(rect.cx <= kMaxTemplateExtent && rect.cy <= kMaxTemplateExtent);
}

void check_template(const zk::frontend_menu::DialogTemplate& dialog) {
  require(dialog.controls.size() <= kMaxDialogControls);
  require(dialog.caption.size() <= kMaxTextBytes);
  check_rect(dialog.rect);
  if (dialog.font) {
    require(dialog.font->point_size >= 1 && dialog.font->point_size <= 72);
    require(!dialog.font->typeface.empty() && dialog.font->typeface.size() <= kMaxTextBytes);
    require(dialog.font->weight.value_or(0) <= 1000 && dialog.font->italic.value_or(0) <= 1);
  }
  require(dialog.control_rects.size() <= dialog.controls.size());
  for (const auto& control : dialog.controls) {
    check_rect(control.rect);
    require(control.window_class.name.size() <= kMaxTextBytes);
  }
  for (const auto& [id, text] : dialog.control_texts)
    require(dialog.control_rects.contains(id) && text.size() <= kMaxTextBytes);
  for (const auto& [id, kind] : dialog.button_kinds)
    require(dialog.control_rects.contains(id) && (kind == 2 || kind == 3));
  for (const std::uint16_t id : {std::uint16_t{200}, std::uint16_t{4900}, std::uint16_t{4937}}) {
    const auto checked = check_weapon_template(id, dialog.control_rects);
    require(checked.has_value() || !checked.error().message().empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zk::base::Bytes input(data, size);
  const auto parsed = parse_dialog_template(input);
  if (parsed) {
    check_template(*parsed);
  } else {
    require(!parsed.error().message().empty());
  }
  // The field readers walk the bytes from the start until the first refusal.
  TemplateCursor cursor{input, 0};
  for (int field = 0; field < 64; ++field) {
    const std::size_t before = cursor.position;
    if (!read_name_or_ordinal(cursor)) break;
    require(cursor.position > before && cursor.position <= input.size());
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const auto& [id, spec] : frontend_dialog_specs()) {
    if (id > 4901) continue;
    seeds.push_back(write_dialog_template(spec).bytes);
  }
  DialogTemplateSpec small;
  small.font = DialogFontSpec{};
  small.controls = {DialogControlSpec{}};
  small.controls[0].window_class = template_text("Button");
  small.controls[0].style |= 6;
  seeds.push_back(write_dialog_template(small).bytes);
  small.extended = true;
  seeds.push_back(write_dialog_template(small).bytes);
  auto cut = seeds.front();
  cut.resize(cut.size() / 2);
  seeds.push_back(cut);
  return seeds;
}
