// The credits page: its geometry, pictures, document area, action row and status line, and the
// modal dialog that holds it.
#include "zk/frontend_ui/credits_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "zk/about_document/about_document.h"
#include "zk/about_layout/about_layout.h"
#include "zk/data_source/data_source_state.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/frontend_ui/home_page.h"
#include "zk/frontend_ui/home_state.h"
#include "zk/hints/accessible_text.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/text.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::frontend_ui {
namespace {

using dialog_geometry::dialog_units_to_points;
using dialog_geometry::DialogAxis;

constexpr ui::Color32 kPageBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kPageWhite = ui::Color32::rgba(255, 255, 255, 255);
constexpr float kPageMinimumPageWidth = 120.0F;
constexpr float kPageMinimumContentHeight = 72.0F;
constexpr float kPageOneRowWidth = 400.0F;
constexpr float kPageScreenSlack = 4.0F;
constexpr float kPageRowInset = 8.0F;
constexpr float kPageBandGap = 2.0F;
constexpr float kPageScrollBarWidth = 8.0F;
// The text box is inset by 5 points on each side, so a box of 11 still leaves 1 point.
constexpr float kPageSmallestBox = 11.0F;
constexpr dialog_geometry::DialogUnitsRect kPageNestedArea{2, 15, 419, 218};
constexpr std::int64_t kPageCreditsWidthUnits = 420;
constexpr std::int64_t kPageCreditsHeightUnits = 209;
constexpr ui::Vec2 kPageBackgroundOffset{3.0F, 5.0F};
constexpr std::string_view kPageArtworkMissing =
    "{} Credits artwork is missing; reimport frontend resources in Settings.";

// The dialog's constants.

[[nodiscard]] const frontend_menu::DialogTemplate* page_find_dialog(const CreditsResources& resources,
                                                                    std::uint16_t id) {
  // The result points into the resources' own map and holds only as long as that entry stays
  // there. Null stands both for missing resources and for an unknown id.
  if (resources.dialogs == nullptr) return nullptr;
  const auto found = resources.dialogs->find(id);
  return found == resources.dialogs->end() ? nullptr : &found->second;
}

// Null covers a missing bitmap map as well as an unknown id, so callers need just one test.
[[nodiscard]] const ui::TextureHandle* page_find_bitmap(const CreditsResources& resources, std::uint16_t id) {
  if (resources.bitmaps == nullptr) return nullptr;
  const auto found = resources.bitmaps->find(id);
  return found == resources.bitmaps->end() ? nullptr : &found->second;
}

[[nodiscard]] ui::Rect page_shrink(const ui::Rect& rect, float by) {
  return ui::Rect{{rect.min.x + by, rect.min.y + by}, {rect.max.x - by, rect.max.y - by}};
}

// Rounds to the nearest device pixel: at a scale of 1.5, 10.2 becomes 15.3 pixels, then 15, which
// is 10.0 points.
[[nodiscard]] float page_snap(float value, float scale) {
  return std::round(value * scale) / scale;
}

// The width is unlimited, so the text does not wrap and the result is the height of a single line.
// A missing galley counts as 0, and the callers apply their own minimum.
[[nodiscard]] float page_text_height(const ui::Ui& ui, std::string_view text, std::string_view style) {
  const auto galley = ui::widget_text_galley(ui::widget_text_from_str(text), ui, 0,
                                             std::numeric_limits<float>::infinity(), std::string(style));
  return galley != nullptr ? galley->rect.height() : 0.0F;
}

// The passed width and height are defaults in dialog units, used only without a template. The two
// axes are converted separately.
[[nodiscard]] ui::Vec2 page_template_size(const frontend_menu::DialogTemplate* dialog, std::int64_t width,
                                          std::int64_t height) {
  if (dialog != nullptr) {
    width = dialog->rect.cx;
    height = dialog->rect.cy;
  }
  return {static_cast<float>(dialog_units_to_points(width, DialogAxis::Horizontal)),
          static_cast<float>(dialog_units_to_points(height, DialogAxis::Vertical))};
}

// The page's accessible name: string 3512 by the language rule, else the built-in name.
[[nodiscard]] std::string credits_page_name(const frontend_menu::FrontendStringTables* texts) {
  // An imported table is final: if its entry is missing or empty, the built-in name is used and
  // the base table is not asked. Without an imported table the base entry is returned even when it
  // is empty.
  if (texts != nullptr) {
    if (texts->imported) {
      const auto found = texts->imported->find(kCreditsNameString);
      if (found != texts->imported->end() && !found->second.empty()) return found->second;
    } else if (const auto found = texts->base.find(kCreditsNameString); found != texts->base.end()) {
      return found->second;
    }
  }
  return std::string(kCreditsBuiltInName);
}

// Paints from back to front: the backdrop, the black band for buttons and status, the pictures,
// and last the bevel around the text box.
void paint_credits_pictures(const ui::Ui& ui, const CreditsResources& resources, const CreditsGeometry& g) {
  const ui::Vec2 o = g.origin;
  if (resources.bitmaps != nullptr) {
    static_cast<void>(dialog_geometry::paint_frontend_bitmap227(*resources.bitmaps, ui.painter(), o.x, o.y));
  }
  // On a short screen the content is lower than the backdrop, so this band also covers what the
  // bitmap has painted below the content.
  static_cast<void>(ui::painter_rect_filled(
      ui.painter(), ui::Rect{{o.x, o.y + g.content_height}, {o.x + g.width, o.y + g.height}}, kPageBlack));
  // The pictures keep their full size on a small page, so they are clipped to the content and
  // cannot run over the action row.
  const ui::Painter content =
      ui::make_painter(ui.context(), ui.painter().layer,
                       ui.clip_rect().intersect(ui::Rect{o, {o.x + g.width, o.y + g.content_height}}));
  const auto picture = [&](std::uint16_t id, ui::Vec2 at) {
    const ui::TextureHandle* texture = page_find_bitmap(resources, id);
    // A missing picture is skipped; the status line reports the missing background instead.
    if (texture == nullptr) return;
    // The picture is drawn at one point per texture pixel and is not scaled to the page.
    const auto pixels = ui::texture_meta(ui.context(), texture->id());
    const ui::Rect rect{at, {at.x + static_cast<float>(pixels[0]), at.y + static_cast<float>(pixels[1])}};
    static_cast<void>(
        ui::painter_image(content, texture->id(), rect, ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}}, kPageWhite));
  };
  // The backdrop starts above the page's origin by its rise, and the clip removes the part that
  // sticks out.
  picture(dialog_geometry::kBackdropBitmapId, {o.x, o.y - dialog_geometry::kBackdropBitmapRise});
  picture(kCreditsBackgroundBitmapId, {o.x + kPageBackgroundOffset.x, o.y + kPageBackgroundOffset.y});
  frontend_controls::paint_bevel(content, g.text_box, true, kPageWhite);
}

// The document, or the placeholder, in the text box; writes this frame's layout note.
void credits_document_area(AboutDesktop desktop, ui::Ui& ui, const CreditsGeometry& g) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), kCreditsTextKey);
  builder.max_rect = g.text_rect;
  builder.layout = 1;
  ui::Ui area = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(area);
  std::string note;
  // The copied pointer keeps the document alive until the end of this function, which the layout
  // callback and the text buffer rely on.
  const std::shared_ptr<const about_document::AboutDocument> document = desktop.about.about_document;
  if (document == nullptr) {
    static_cast<void>(ui::ui_label(area, ui::widget_text_from_str(kAboutPlaceholder), ui::kWrapAtWidth));
    // Without this the status line would go on showing the note of an earlier document.
    desktop.about.about_layout_note.clear();
    return;
  }
  // Part of the scroll and text ids, so a newly loaded document does not take over the scroll
  // position or selection of the one before.
  const std::uint64_t serial = desktop.about.about_document_serial;
  ui::ScrollArea scroll;
  scroll.id_salt = ui::widget_id_from_key_index(kCreditsScrollKey, serial).value;
  // Keeps the scroll height positive when a very small page leaves no room for text.
  const float available_height = std::max(g.text_rect.height(), 1.0F);
  scroll.max_width = g.text_rect.width();
  scroll.max_height = available_height;
  scroll.min_scrolled_height = std::min(available_height, 16.0F);
  scroll.auto_shrink_x = false;
  scroll.auto_shrink_y = false;
  scroll.bar_thickness = kPageScrollBarWidth;
  const ui::Response view =
      ui::scroll_area_show(area, scroll, [&](ui::Ui& content) {
        ui::ui_style_mut(content).override_text_color = kPageBlack;
        ui::ReadOnlyTextBuffer text(document->text);
        ui::TextEditOptions options;
        options.text = &text;
        options.id = ui::widget_id_with_key_index(content.id(), kCreditsDocumentKey, serial);
        options.multiline = true;
        options.draw_frame = false;
        // Leaves room for the scroll bar so that the text does not run under it: 300 available
        // points give 292, and a width of 5 gives the minimum of 1.
        options.desired_width =
            std::max(std::max(content.available_width(), 0.0F) - kPageScrollBarWidth, 1.0F);
        // Lays out the document itself and ignores the buffer passed in. It fills the note as a
        // side effect through a reference, so both captured locals must live until the text edit
        // returns.
        options.layouter = [&document, &note](const ui::Ui&, const ui::TextBuffer&, float width) {
          return about_layout::about_layout_kept(document, note, width);
        };
        const ui::Response response = ui::text_edit_show(content, std::move(options));
        ui::update_widget_node(content.context(), response.id,
                               [](ui::AccessNode& node) { node.label = std::string(kAboutTextName); });
        return response;
      }).inner;
  if (ui::response_has_focus(view)) {
    // The text edit has no frame of its own, so the focus is shown by an outline one point inside
    // the bevelled box.
    const ui::Rect outline = page_shrink(g.text_box, 1.0F);
    static_cast<void>(ui::painter_add(
        ui::make_painter(ui.context(), ui.painter().layer, ui.clip_rect()),
        ui::Shape{ui::RectShape{
            outline, {}, ui::Color32{}, ui::Stroke{1.0F, kPageBlack}, ui::StrokeKind::Inside}}));
  }
  // Stored only after the text has been laid out. The status line reads it later in the same
  // frame, so the document area has to come first.
  desktop.about.about_layout_note = std::move(note);
}

void credits_status_line(AboutDesktop desktop, const CreditsResources& resources, ui::Ui& ui,
                         const CreditsGeometry& g) {
  const ui::Vec2 o = g.origin;
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), kCreditsStatusKey);
  // Starts one slack below the action row and ends at the page's bottom edge, which leaves exactly
  // status_height, because the bands in credits_geometry add up the same parts.
  builder.max_rect =
      ui::Rect{{o.x + kPageRowInset, o.y + g.content_height + g.action_height + kPageScreenSlack},
               {o.x + g.width - kPageRowInset, o.y + g.height}};
  ui::Ui line = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(line);
  const std::string text = credits_status_text(
      desktop.about.document_status, page_find_bitmap(resources, kCreditsBackgroundBitmapId) != nullptr,
      desktop.about.about_layout_note);
  const ui::Rect rect = line.max_rect();
  ui::LayoutJob job;
  ui::layout_job_append(
      job, text, 0.0F,
      ui::TextFormat{.font_id = ui::resolve_font_id(line.style(), "body"), .color = kPageWhite});
  job.wrap.max_width = std::max(rect.width(), 1.0F);
  // A long status is cut to one row on screen, while the accessible label below carries the whole
  // text.
  job.wrap.max_rows = 1;
  static_cast<void>(
      ui::painter_galley(line.painter(), rect.min, ui::layout_job_galley(std::move(job)), kPageWhite));
  const ui::WidgetId id = ui::widget_id_with_key(line.id(), "status");
  // Reacts to no input; it exists so that the painted text has a widget node for accessibility.
  const ui::Response response = ui::ui_interact(line, rect, id, ui::kSenseNone);
  ui::describe_widget_node(line.context(), response.id, rect,
                           ui::ControlInfo{.label = text, .value_text = text, .kind = ui::kKindLabel});
  ui::update_widget_node(line.context(), response.id, [&text](ui::AccessNode& node) { node.label = text; });
}

}  // namespace

// Fits the page to the screen: the button and status bands keep their height, and the content
// gives way. The text measurements use the style of the given region, so its fonts must be set
// before the call.
CreditsGeometry credits_geometry(const ui::Ui& ui, const CreditsResources& resources) {
  const frontend_menu::DialogTemplate* page = page_find_dialog(resources, kHomePageDialogId);
  const frontend_menu::DialogTemplate* credits = page_find_dialog(resources, kCreditsDialogId);
  const ui::Vec2 page_size = page_template_size(page, dialog_geometry::kDefaultDialogWidthUnits,
                                                dialog_geometry::kDefaultDialogHeightUnits);
  const ui::Vec2 credits_size = page_template_size(credits, kPageCreditsWidthUnits, kPageCreditsHeightUnits);
  const ui::Style& style = ui.style();
  const float button_height =
      std::max(2.0F * style.button_padding.y + page_text_height(ui, "Ag", "button"), style.interact_size.y);
  const ui::Rect screen = ui::screen_rect(ui.context());
  const float sw = screen.width();
  const float sh = screen.height();

  CreditsGeometry g;
  // A screen 320 wide gives at most 316 points. One 100 wide gives 120, because the minimum wins
  // over the screen.
  g.width = std::min(page_size.x, std::max(sw - kPageScreenSlack, kPageMinimumPageWidth));
  g.stacked_buttons = g.width < kPageOneRowWidth;
  // Stacked buttons need two heights and the spacing between them: 21 point buttons with a spacing
  // of 4 take 46, while a single row of them takes the minimum of 24.
  g.action_height =
      g.stacked_buttons ? 2.0F * button_height + style.item_spacing.y : std::max(button_height, 24.0F);
  g.status_height = std::max(page_text_height(ui, "M", "body"), 18.0F);
  const float bands = g.action_height + g.status_height + kPageScreenSlack;
  // With bands of 46 points, a screen 600 high leaves up to 550 for the content and one 150 high
  // leaves 100. With stacked bands of 68, a screen 100 high would leave 120 - 68 = 52, so the
  // minimum of 72 applies.
  g.content_height = std::min(
      page_size.y,
      std::max(std::max(sh - kPageScreenSlack, kPageMinimumPageWidth) - bands, kPageMinimumContentHeight));
  g.height = bands + g.content_height;
  const float scale = ui::display_scale(ui.context());
  // Centres the page and snaps its corner to a device pixel, so that the pictures do not start
  // between two pixels.
  g.origin = {page_snap(screen.min.x + sw * 0.5F - g.width * 0.5F, scale),
              page_snap(screen.min.y + sh * 0.5F - g.height * 0.5F, scale)};

  dialog_geometry::DialogGeometry geometry;
  if (page != nullptr) geometry.dialog_template = *page;
  geometry.origin = g.origin;
  const ui::Rect nested =
      dialog_geometry::template_control_rect(geometry, kCreditsNestedControl, kPageNestedArea);
  const ui::Vec2 o{nested.min.x, nested.min.y + 2.0F};
  // The box loses as much as the page had to give up: a page cut from 630 to 500 points makes it
  // 130 narrower. The difference is never positive, so the box does not grow beyond its template.
  const float box_width = std::max(credits_size.x - 1.0F + (g.width - page_size.x), kPageSmallestBox);
  const float box_height =
      std::max(credits_size.y - 1.0F + (g.content_height - page_size.y), kPageSmallestBox);
  g.text_box = ui::Rect{{o.x + 5.0F, o.y + 5.0F}, {o.x + box_width - 5.0F, o.y + box_height - 5.0F}};
  // Keeps the text 2 points clear of the bevel drawn along the box.
  g.text_rect = page_shrink(g.text_box, 2.0F);
  return g;
}

// Joins up to three parts: the document status, the artwork warning after it if the background is
// missing, and the layout note at the end. An empty note adds no trailing space.
std::string credits_status_text(std::string_view document_status, bool credits_artwork,
                                std::string_view layout_note) {
  std::string base = credits_artwork ? std::string(document_status)
                                     : fmt::format(fmt::runtime(kPageArtworkMissing), document_status);
  if (layout_note.empty()) return base;
  return fmt::format("{} {}", base, layout_note);
}

// Returns the row's region and whether Back was clicked. A click on the document button is handled
// here, while leaving the page is left to the caller.
std::pair<ui::Response, bool> credits_action_row(AboutDesktop desktop, ui::Ui& ui,
                                                 const ui::UiBuilder& builder) {
  ui::Ui row = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(row);
  // Read once before the buttons, so the label shown and the action taken on a click agree.
  const bool loading = desktop.about.about_loading.has_value();
  ui::ButtonParams first;
  first.text = ui::widget_text_from_str(loading ? kCancelLoading : kReloadAbout);
  // Mirrors the folder and busy checks of start_about_loading. Its other refusals are not tested
  // here and show up in the status after a click.
  const bool reload_enabled = desktop.data.record.asset_store() != nullptr && desktop.data.slot.empty();
  const bool was_enabled = row.enabled();
  // Cancel stays enabled during a load, although the load itself occupies the slot and so makes
  // reload_enabled false.
  if (!loading && !reload_enabled) row.set_enabled(false);
  const ui::Response document_button = ui::ui_button(row, std::move(first));
  row.set_enabled(was_enabled);
  frontend_controls::paint_focus_cue(row, document_button, kPageBlack, true);

  // Help counts as the origin while it is still open or when the credits were opened from it.
  const bool from_help = desktop.home.help_open || desktop.about.credits_opened_from_help;
  ui::ButtonParams back_params;
  back_params.text = ui::widget_text_from_str(from_help ? kBackToHelp : kBackToMainMenu);
  const ui::Response back = ui::ui_button(row, std::move(back_params));
  frontend_controls::paint_focus_cue(row, back, kPageBlack, true);
  // The first focus goes to Back, not to the button that starts or cancels a load.
  frontend_controls::claim_dialog_focus(row, back);

  // Handled after both buttons are drawn; the changed label appears when the row is next drawn.
  if (document_button.clicked) {
    if (loading) {
      cancel_about_loading(desktop);
    } else {
      start_about_loading(desktop);
    }
  }
  const ui::Response region = ui::ui_interact(ui, row.max_rect(), row.id(), ui::kSenseNone);
  return {region, back.clicked};
}

bool credits_page(AboutDesktop desktop, const CreditsResources& resources, ui::Ui& ui) {
  const frontend_menu::DialogTemplate* credits = page_find_dialog(resources, kCreditsDialogId);
  // The fonts come first, because credits_geometry measures button and status text with them.
  font_roles::apply_template_fonts(ui, credits != nullptr && credits->font ? &*credits->font : nullptr);
  frontend_controls::apply_original_visuals(ui);

  // Computed once and passed on, so the pictures, text, buttons and status line share the same
  // rectangles within a frame.
  const CreditsGeometry g = credits_geometry(ui, resources);
  const ui::Rect page{g.origin, {g.origin.x + g.width, g.origin.y + g.height}};
  // The page's size is allocated in the region like any widget, so that the dialog measures it: the
  // dialog centres its region as the page centres itself, and from the frame after it has taken the
  // page's size the allocation covers the page exactly.
  static_cast<void>(ui::ui_allocate_space(ui, page.width(), page.height()));
  paint_credits_pictures(ui, resources, g);
  credits_document_area(desktop, ui, g);

  ui::UiBuilder row;
  row.id = ui::widget_id_with_key(ui.id(), kCreditsActionsKey);
  row.max_rect = ui::Rect{
      {g.origin.x + kPageRowInset, g.origin.y + g.content_height + kPageBandGap},
      {g.origin.x + g.width - kPageRowInset, g.origin.y + g.content_height + kPageBandGap + g.action_height}};
  // 1 stacks the buttons and 0 puts them side by side, matching the height reserved in
  // action_height.
  row.layout = g.stacked_buttons ? 1 : 0;
  // Runs before the status line, so a load started or cancelled by a click shows its new status in
  // the same frame.
  const bool back = credits_action_row(desktop, ui, row).second;
  credits_status_line(desktop, resources, ui, g);

  // Senses no input; it ties the page's accessible name to the region's own id.
  const ui::Response named = ui::ui_interact(ui, ui.used_rect(), ui.id(), ui::kSenseNone);
  const std::string name = credits_page_name(desktop.texts);
  ui::update_widget_node(ui.context(), named.id, [&name](ui::AccessNode& node) { node.label = name; });
  return back;
}

// Shows the page while the home state has it open and returns the wish to close it; the flag
// itself is not changed here.
HomeChanges show_supplied_about_dialog(AboutDesktop desktop, const CreditsResources& resources,
                                       const ui::UiContext& context) {
  HomeChanges changes;
  if (!desktop.home.about_document_open) return changes;
  // The document's page is the window's content itself, unframed, on a black screen.
  const ui::WidgetId id = ui::widget_id_from_key(kSuppliedAboutKey);
  frontend_controls::ClassicModal modal(
      context, frontend_controls::ClassicModalIds(id, id),
      {.inner_margin = 0.0F, .backdrop = kPageBlack, .painted_frame = false});
  const bool back = credits_page(desktop, resources, modal.content());
  // The outside click is tested against the rectangle measured here, so this has to follow the
  // page.
  const ui::Rect used = modal.finish();

  // Called even when Back was clicked, so an Escape pressed in the same frame is consumed too.
  const bool escape = frontend_controls::consume_escape(context);
  const bool closing = escape || modal.clicked_outside(used);
  if (closing) modal.forget_presence();
  if (back || closing) {
    // Does nothing without a pending load, so a loaded document and its status stay for the next
    // opening. With one, a late result finds no matching request and is dropped.
    cancel_about_loading(desktop);
    changes.push_back(HomeChange{.kind = HomeChangeKind::CloseCredits});
  }
  return changes;
}

}  // namespace zk::frontend_ui
