// The terrain browser card: the previews first, the heading and note, the type fallback drop-down,
// the five cards in their frames, then the choice.
#include "zk/terrain_editor_browser/terrain_browser_card.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_family.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::terrain_editor_browser {
namespace {

// Draws the terrain browser into the caller's ui once per frame and reports what the user picked
// through the callbacks of TerrainBrowserServices. terrain_browser_card runs the preview callback
// first, then reads the family from the editor state and collects the drop-down's value and the
// index of a pressed card while drawing. Only after everything is drawn does it call at most one
// of the two choice callbacks. The family is only read here; the one editor field written is
// editor_status.
constexpr float kHeadingSize = 22.0F;
constexpr std::string_view kTypeLabel = "Landscape type";

// The standard button's id is built from its text as well as the ui's id, so the number at the end
// of the text keeps the buttons of different cards apart.
ui::Response card_button(ui::Ui& ui, const TerrainBrowserServices& services, const std::string& text) {
  if (services.button) return services.button(ui, text, true);
  ui::ButtonParams params;
  params.id = ui::widget_id_with_key_pair(ui.id(), "terrain-button", text);
  params.text = ui::widget_text_from_string(text);
  return ui::ui_button(ui, std::move(params));
}

// The drop-down of the type fallback; the value chosen in this frame (the current one otherwise).
std::uint8_t type_choice(ui::Ui& ui, std::uint8_t current) {
  const ui::Response caption = ui::ui_label(ui, std::string(kTypeLabel));
  // The rows work on this copy, so the family's preference stays untouched and the caller detects
  // a change by comparing the result with what it passed in.
  std::uint8_t value = current;
  ui::ChoicePopup popup{ui::widget_id_from_key("terrain-family-type-fallback"),
                        ui::widget_text_from_str(terrain_editor::family_type_text(current))};
  const ui::ChoicePopupResponse response = ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    // The row's position is the value it stands for, so reordering kFamilyTypeTexts would change
    // the meaning of stored preferences. The counter is one byte: a table of 256 texts would make
    // it wrap to 0 and never end.
    for (std::uint8_t n = 0; n < terrain_editor::kFamilyTypeTexts.size(); ++n)
      (void)ui::popup_value_row(list, value, n, terrain_editor::kFamilyTypeTexts[n]);
  });
  ui::ControlInfo info;
  info.kind = ui::kKindComboBox;
  info.label = std::string(kTypeLabel);
  info.value_text = std::string(terrain_editor::family_type_text(current));
  info.enabled = response.anchor.interactive;
  ui::describe_widget_node(ui.context(), response.anchor.id, response.anchor.rect, std::move(info));
  ui::update_widget_node(ui.context(), response.anchor.id,
                         [&](ui::AccessNode& node) { node.labelled_by = {caption.id}; });
  return value;
}

// One card; true when its button was activated.
bool card(ui::Ui& ui, const terrain_editor::TerrainFamily& family, std::size_t i,
          const TerrainBrowserServices& services) {
  const terrain_editor::TerrainFamilyCard& choice = family.cards[i];
  // Shapes are painted in the order they are added, but the frame's size is known only once the
  // content is laid out. An empty shape therefore holds the place behind the content until
  // painter_set fills it.
  const std::size_t frame_slot = ui::painter_add(ui.painter(), ui::Shape{});
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key_pair(ui.id(), "original-terrain-card", std::to_string(i));
  ui::Rect inner = ui.max_rect();
  inner.min = {ui.cursor().x + kCardMargin, ui.cursor().y + kCardMargin};
  inner.max.x -= kCardMargin;
  builder.max_rect = inner;
  ui::Ui content = ui::ui_new_child(ui, builder);
  (void)ui::wrapped_label(content, "Original terrain " + std::to_string(i + 1));
  (void)ui::wrapped_label(content, card_label_text(choice.label));
  if (const std::optional<ui::TextureHandle>& thumbnail = family.thumbnails[i]) {
    (void)ui::ui_image(content, ui::UiImage{thumbnail->id(), card_thumbnail_size(content.available_width())});
  } else {
    (void)ui::wrapped_label(content, std::string(kNoThumbnailText));
  }
  (void)ui::wrapped_label(content, "Code " + terrain_editor::decimal_text(card_code(choice.request)) +
                                       " \u00B7 decoration seed " +
                                       terrain_editor::decimal_text(choice.request.decoration_seed));
  (void)ui::wrapped_label(content, "Theme " + choice.request.theme + " \u00B7 water " + choice.request.water);
  (void)ui::wrapped_label(content, choice.drawing != nullptr
                                       ? "Saved edited drawing; complete grafitti terrain will be prepared."
                                       : "Seeded thumbnail; complete terrain will be generated.");
  const bool chosen =
      card_button(content, services, "Choose original terrain " + std::to_string(i + 1)).clicked;
  // The frame takes its height from what the content really used, with the margin cut from inner
  // added back on each side.
  const ui::Rect used = content.used_rect();
  const ui::Rect frame{{used.min.x - kCardMargin, used.min.y - kCardMargin},
                       {used.max.x + kCardMargin, used.max.y + kCardMargin}};
  const ui::WidgetLook& look = ui.style().widgets.noninteractive;
  // The child ui does not move the parent's cursor, so the frame's size is also claimed from the
  // parent below; otherwise the next card would be drawn over this one.
  ui::painter_set(ui.context(), frame_slot,
                  ui::Shape{ui::RectShape{.rect = frame, .fill = look.bg_fill, .stroke = look.bg_stroke}});
  (void)ui::ui_allocate_space(ui, frame.width(), frame.height());
  return chosen;
}

}  // namespace

// One byte outside 0x20 to 0x7E replaces the whole label, not just that character.
std::string card_label_text(const std::shared_ptr<const std::string>& label) {
  if (label == nullptr || label->empty()) return std::string(kNoLabelText);
  const bool printable = std::ranges::all_of(*label, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E;
  });
  return printable ? *label : std::string(kUnsupportedLabelText);
}

// Bit 0 of the seed gives way to the low bit of cavern, so seed 7 with cavern 0 gives 6.
std::uint32_t card_code(const terrain::TerrainRequest& request) noexcept {
  return (request.shape_seed & ~1U) | (request.cavern & 1U);
}

// The height follows the clamped width, which keeps the picture's proportions; a negative width
// gives an empty size.
ui::Vec2 card_thumbnail_size(float available_width) noexcept {
  const float width = std::clamp(available_width, 0.0F, kThumbnailWidth);
  return {width, width * kThumbnailHeight / kThumbnailWidth};
}

void terrain_browser_card(terrain_editor::TerrainEditorState& editor, ui::Ui& ui,
                          const TerrainBrowserServices& services) {
  // This runs before the family is tested and referenced, so what it changes in the editor is
  // already drawn in this frame.
  if (services.build_chooser_previews) services.build_chooser_previews();
  if (!editor.terrain_family) return;
  const terrain_editor::TerrainFamily& family = *editor.terrain_family;
  (void)ui::ui_label(ui,
                     ui::WidgetText{.text = "Current terrain and " +
                                            std::to_string(terrain_editor::kFamilyCards - 1) + " variations",
                                    .size = kHeadingSize},
                     ui::kWrapAtWidth);
  (void)ui::wrapped_label(
      ui,
      "An outer choice becomes the center and receives a new replacement. Setup changes only when you "
      "Apply.");
  const std::uint8_t fallback = family.cards[0].preference;
  const std::uint8_t type = type_choice(ui, fallback);
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < terrain_editor::kFamilyCards; ++i) {
    // card must stand before the test of chosen: the other way round, the cards after a pressed
    // one would not be drawn in that frame. The first pressed card is kept.
    if (card(ui, family, i, services) && !chosen) chosen = i;
  }
  // A type change wins over a card chosen in the same frame; the card never writes the fallback.
  if (type != fallback) {
    // An empty answer leaves the status line as it was. Nothing reads family after this call, so
    // the callback may replace it.
    if (services.change_family_type) {
      if (std::optional<std::string> text = services.change_family_type(type))
        editor.editor_status = std::move(*text);
    }
    return;
  }
  if (chosen && services.choose_card) services.choose_card(*chosen);
}

}  // namespace zk::terrain_editor_browser
