// The headless UI harness, the fixed-advance text stand-in and the simple test widgets.
#include "zk/ui_testkit/harness.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "zk/ui/popup_layer.h"
#include "zk/ui/widget_memory.h"

namespace zk::ui_testkit {

using namespace zk::ui;

namespace {

// "abcd" at size 10 is 4 * 10 * 0.5 = 20 wide and 10 * 1.25 = 12.5 tall.
constexpr float kAdvancePerSize = 0.5F;
// A layout key's fixed fields: the colour (4 bytes), the size (4), the family's kind (1) and the
// length of the family's name (8).
constexpr std::size_t kKeyFixedBytes = 17;
// The drop-down also sizes its popup with this, so its rows and the laid-out text stay in step.
constexpr float kRowPerSize = 1.25F;
constexpr Vec2 kButtonPadding{8.0F, 4.0F};
constexpr float kPopupMinWidth = 120.0F;
constexpr Color32 kButtonFill = Color32::rgba(60, 60, 60, 255);
constexpr Color32 kPopupFill = Color32::rgba(30, 30, 30, 255);

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): a two-byte letter counts
// once.
std::size_t code_points(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

}  // namespace

std::shared_ptr<const Galley> FixedAdvanceTextLayout::layout_no_wrap(std::string text, const FontId& font,
                                                                     Color32 color) {
  // Held to the end, since calls share the key buffer as well as the map.
  const std::lock_guard lock(mutex_);
  // The key: the colour, the size and the family's kind as fixed fields, then the family's name and
  // the text, the name's length telling where the text starts.
  // The fixed fields go in as one piece: every label of every frame asks for its layout here.
  std::array<char, kKeyFixedBytes> fixed{};
  std::size_t at = 0;
  // Writes the low byte first and advances `at` without a bounds check, so the widths passed below
  // must add up to kKeyFixedBytes: 4 + 4 + 1 + 8 = 17.
  const auto put = [&](std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) fixed[at++] = static_cast<char>(value >> (8 * i));
  };
  put(color.packed, 4);
  put(std::bit_cast<std::uint32_t>(font.size), 4);
  put(static_cast<std::uint8_t>(font.family.kind), 1);
  // Without the length, family "ab" with text "c" and family "a" with text "bc" would give the
  // same key.
  put(font.family.name.size(), 8);
  key_.assign(fixed.data(), fixed.size());
  key_ += font.family.name;
  key_ += text;
  if (const auto kept = kept_.find(key_); kept != kept_.end()) return kept->second;
  auto job = std::make_shared<LayoutJob>();
  TextFormat format;
  format.font_id = font;
  format.color = color;
  const float width = static_cast<float>(code_points(text)) * font.size * kAdvancePerSize;
  layout_job_append(*job, text, 0.0F, format);
  auto galley = std::make_shared<Galley>();
  galley->rect = Rect{{0.0F, 0.0F}, {width, font.size * kRowPerSize}};
  galley->job = std::move(job);
  // Clearing before the insert keeps the map within its bound. Galleys already handed out live on
  // through their shared pointers.
  if (kept_.size() >= kKeptLayouts) kept_.clear();
  kept_.emplace(key_, galley);
  return galley;
}

std::string node_name(const AccessNode& node) {
  // A label that is present but empty still wins over the value.
  if (node.label) return *node.label;
  if (node.value) return *node.value;
  return {};
}

bool tree_mentions(const TreeUpdate& tree, std::string_view text) {
  // An absent field never matches, while an empty search text matches any field that is present.
  const auto holds = [text](const std::optional<std::string>& field) {
    return field && field->find(text) != std::string::npos;
  };
  return std::ranges::any_of(tree.nodes, [&](const std::pair<WidgetId, AccessNode>& entry) {
    return holds(entry.second.label) || holds(entry.second.value) || holds(entry.second.description);
  });
}

// Stands between the frame runner and the harness: it counts the calls, then passes them to the
// driven application or, for drawing, to the page. It looks up both on each call, so set_app and
// set_page need no new App.
class UiHarness::App final : public DesktopApp {
 public:
  explicit App(UiHarness& harness) : harness_(harness) {}
  void handle_input(const UiContext& context, FrameInput& input) override {
    if (harness_.driven_ != nullptr) harness_.driven_->handle_input(context, input);
  }
  void update(const UiContext& context, const FrameEnvironment& environment) override {
    harness_.update_calls_ += 1;
    if (harness_.driven_ != nullptr) harness_.driven_->update(context, environment);
  }
  void draw(Ui& root, const FrameEnvironment& environment) override {
    harness_.draw_calls_ += 1;
    if (harness_.driven_ != nullptr) {
      harness_.driven_->draw(root, environment);
      return;
    }
    if (harness_.page_) harness_.page_(root);
  }

 private:
  UiHarness& harness_;
};

namespace {

// The id of the window's root viewport in the frame's viewport reports.
constexpr std::uint64_t kRootViewport = 0;

}  // namespace

// App only stores the reference it gets here, so it does not matter that members declared after
// app_ are not yet initialised.
UiHarness::UiHarness(Page page, Vec2 screen_size)
    : page_(std::move(page)), screen_size_(screen_size), app_(std::make_unique<App>(*this)) {
  set_text_layout(context_, std::make_shared<FixedAdvanceTextLayout>());
  // Without this the frames carry no tree update, and every node lookup of the harness would come
  // back empty.
  set_accessibility_active(context_);
}

// Defined here because the unique_ptr's deleter needs the complete App, which the header only
// declares.
UiHarness::~UiHarness() = default;

const FrameOutput& UiHarness::frame() {
  FrameInput input;
  // Leaves the queue empty, so each event reaches one frame; what a page pushes while it runs
  // waits for the next.
  input.events = std::exchange(pending_, {});
  input.dialog_result = std::exchange(dialog_answer_, std::nullopt);
  input.screen_rect = Rect{{0.0F, 0.0F}, screen_size_};
  // The window reports its root viewport, focused and shown, as the program's window does every
  // frame: pages that trust the window's report only when it is there see the window they run in.
  input.viewports[kRootViewport] = ViewportInfo{};
  // Each frame adds its own sixtieth of a second on top of advance_time: after advance_time(1.0)
  // the next frame's clock is about 1.017 later.
  time_ += 1.0 / 60.0;
  input.time = time_;
  app_->handle_input(context_, input);
  first_pass_ = true;
  // The result goes to a local first, so a page that looks up nodes while it runs still reads the
  // previous frame's tree.
  FrameOutput next = run_ui_frame(context_, std::move(input), AppBundle{first_pass_, *app_, environment_});
  // The last frame's tree is read from its output; when the next frame runs it moves to the kept
  // trees, whose nodes keep their storage, instead of every tree being copied as it arrives.
  if (output_.accessibility_update) adapter_.updates.push_back(std::move(*output_.accessibility_update));
  output_ = std::move(next);
  return output_;
}

void UiHarness::frames(int count) {
  for (int i = 0; i < count; ++i) (void)frame();
}

const TreeUpdate& UiHarness::tree() const {
  static const TreeUpdate kEmpty{};
  // Before the first frame there is neither an output tree nor a kept one, and the shared empty
  // tree is returned.
  if (output_.accessibility_update) return *output_.accessibility_update;
  return adapter_.updates.empty() ? kEmpty : adapter_.updates.back();
}

void UiHarness::move_to(Vec2 pos) {
  // Presses and releases carry this remembered position, so the pointer has to be moved before
  // them.
  pointer_ = pos;
  push(InputEvent::pointer_moved(pos));
}

void UiHarness::press(PointerButton button) {
  push(InputEvent::pointer_button(pointer_, button, true));
}
void UiHarness::release(PointerButton button) {
  push(InputEvent::pointer_button(pointer_, button, false));
}

// All three events go into the same frame's input; the caller still has to run that frame.
void UiHarness::click_at(Vec2 pos, PointerButton button) {
  move_to(pos);
  press(button);
  release(button);
}

void UiHarness::key(Key key, Modifiers modifiers) {
  push(InputEvent::key_event(key, true, modifiers));
  push(InputEvent::key_event(key, false, modifiers));
}

// The event carries no position: test_scroll_area scrolls only when hovered, so move the pointer
// over it first.
void UiHarness::wheel(Vec2 delta, WheelUnit unit) {
  push(InputEvent::wheel(delta, unit));
}

const AccessNode* UiHarness::node(WidgetId id) const {
  for (const auto& [node_id, n] : tree().nodes) {
    if (node_id == id) return &n;
  }
  return nullptr;
}

// When several nodes share role and name, the first in the tree's node order wins.
std::optional<WidgetId> UiHarness::find_node_id(Role role, std::string_view name) const {
  for (const auto& [id, n] : tree().nodes) {
    if (n.role == role && node_name(n) == name) return id;
  }
  return std::nullopt;
}

const AccessNode* UiHarness::find_node(Role role, std::string_view name) const {
  const std::optional<WidgetId> id = find_node_id(role, name);
  return id ? node(*id) : nullptr;
}

bool UiHarness::click_node(Role role, std::string_view name) {
  const AccessNode* found = find_node(role, name);
  // A node without bounds cannot be clicked by position; no event is queued and no frame runs.
  if (found == nullptr || !found->bounds) return false;
  const auto& b = *found->bounds;
  // The bounds are two opposite corners: {10, 20, 110, 44} gives a click at (60, 32).
  click_at({static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)});
  (void)frame();
  return true;
}

// The request names the node by id, so it needs no bounds. True means that the node was found, not
// that the widget acted on the request.
bool UiHarness::act_on_node(Role role, std::string_view name, std::uint8_t action) {
  const std::optional<WidgetId> id = find_node_id(role, name);
  if (!id) return false;
  push(InputEvent::accessibility_action(*id, action));
  (void)frame();
  return true;
}

namespace {

// A framed text widget with its node.
Response framed_text(Ui& ui, WidgetId id, const std::string& text, Sense sense, ControlInfo info) {
  const std::shared_ptr<TextLayout> layout = context_text_layout(ui.context());
  const Color32 color = ui.style().block.text_color;
  std::shared_ptr<const Galley> galley = layout->layout_no_wrap(text, FontId{}, color);
  // The padding counts on both sides: a 20 by 12.5 text gives a 36 by 20.5 frame.
  const Vec2 size{galley->rect.width() + 2.0F * kButtonPadding.x,
                  galley->rect.height() + 2.0F * kButtonPadding.y};
  const Rect rect = ui_allocate_space(ui, size.x, size.y);
  Response response = ui_interact(ui, rect, id, sense);
  // The fill is painted before the text, which would otherwise be covered.
  painter_rect_filled(ui.painter(), rect, kButtonFill);
  painter_galley(ui.painter(), rect.min + kButtonPadding, std::move(galley), color);
  // Overrides whatever the caller put in `info`: the region decides whether the widget is enabled.
  info.enabled = ui.enabled();
  describe_widget_node(ui.context(), id, rect, std::move(info));
  return response;
}

}  // namespace

Response test_button(Ui& ui, std::string_view text) {
  ControlInfo info;
  info.label = std::string(text);
  info.kind = kKindButton;
  // The id comes from the region's id and the text, so changing the text makes it another widget.
  return framed_text(ui, widget_id_with_key(ui.id(), text), std::string(text), kSenseClickFocusable, info);
}

Vec2 test_scroll_area(Ui& ui, std::string_view key, Vec2 size, const std::function<void(Ui&)>& add) {
  const WidgetId id = widget_id_with_key(ui.id(), key);
  ScrollState state;
  std::optional<ScrollRequest> request;
  {
    // The guard ends with this block, so it is not held while `add` runs, which may take one
    // itself, as a nested scroll area does.
    WidgetMemoryGuard guard(ui.context());
    state = scroll_state_get(guard.memory(), id).value_or(ScrollState{});
    request = guard.memory().take_value<ScrollRequest>(widget_id_with_key(id, "scroll-request"));
  }
  const Rect viewport = ui_allocate_space(ui, size.x, size.y);
  const Response response = ui_interact(ui, viewport, id, kSenseNone);
  // With a viewport 100 tall and a target from 180 to 200, Center gives offset 140 and Max gives
  // 100. Any other alignment scrolls only as far as needed: from offset 0 to 100, and not at all
  // when the target is already in view.
  if (request) {
    const float top = request->target.min.y;
    const float bottom = request->target.max.y;
    if (request->align == static_cast<std::uint8_t>(Align::Center)) {
      state.offset.y = (top + bottom) * 0.5F - size.y * 0.5F;
    } else if (request->align == static_cast<std::uint8_t>(Align::Max)) {
      state.offset.y = bottom - size.y;
    } else if (top < state.offset.y) {
      state.offset.y = top;
    } else if (bottom > state.offset.y + size.y) {
      state.offset.y = bottom - size.y;
    }
  }
  if (response.hovered) {
    const float wheel = with_input(ui.context(), [](InputState& input) { return input.raw_scroll.y; });
    state.offset.y -= wheel;
  }
  // The limit uses the content height stored by the previous call, as this call's content is not
  // drawn yet. Content 300 tall in a viewport of 100 allows 0 to 200; shorter content stays at 0.
  state.offset.y = std::clamp(state.offset.y, 0.0F, std::max(0.0F, state.content_size.y - size.y));
  // The content's own coordinates start at the viewport's top-left corner.
  UiBuilder builder;
  builder.id = widget_id_with_key(id, "content");
  // Scrolling moves the content's origin up: viewport top 50 and offset 30 put it at 20. The large
  // height keeps the viewport from limiting the layout.
  builder.max_rect = Rect{{viewport.min.x, viewport.min.y - state.offset.y},
                          {viewport.max.x, viewport.min.y - state.offset.y + 1.0e6F}};
  Ui content = ui_new_child(ui, builder);
  content.set_bounded(false);
  // The entry's offset is where the content's origin lies on screen, so that a scroll request (the
  // rectangle minus that offset) arrives in content coordinates.
  content.push_scroll_chain_entry(ScrollChainEntry{viewport, id, builder.max_rect->min, false, true});
  // Intersecting with the parent's clip keeps a nested area from painting outside the outer one.
  ui_set_clip_rect(content, viewport.intersect(ui.clip_rect()));
  add(content);
  // Measured from the shifted origin, so the offset cancels out: a lowest edge at 220 with the
  // origin at 20 is 200 tall.
  state.content_size = {viewport.width(), content.used_rect().max.y - (viewport.min.y - state.offset.y)};
  WidgetMemoryGuard guard(ui.context());
  scroll_state_put(guard.memory(), id, state);
  return state.offset;
}

Response test_drop_down(Ui& ui, std::string_view key, const std::vector<std::string>& rows,
                        std::size_t& selected) {
  const UiContext& context = ui.context();
  const WidgetId id = widget_id_with_key(ui.id(), key);
  // An index past the end shows an empty text, which also covers an empty row list.
  const std::string shown = selected < rows.size() ? rows[selected] : std::string{};
  ControlInfo info;
  info.label = std::string(key);
  info.value_text = shown;
  info.kind = kKindComboBox;
  Response button = framed_text(ui, id, shown, kSenseClickFocusable, info);
  if (button.clicked) {
    // A second click on the button closes its own popup.
    if (open_popup_id(context) == id) {
      close_popup(context);
    } else {
      open_popup(context, id);
      request_focus_and_scroll(button);
    }
  }
  // Asked again after the click handling, so a popup opened just now is drawn in this same call
  // and one just closed is not.
  if (open_popup_id(context) != id) return button;

  const LayerId layer = popup_layer(id, ui.layer());
  set_modal_layer(context, layer);
  // Has to match the height test_button takes plus the spacing between rows, because the popup's
  // area is fixed before the rows are drawn.
  const float row_height = FontId{}.size * kRowPerSize + 2.0F * kButtonPadding.y + ui.style().item_spacing.y;
  const Rect area{{button.rect.min.x, button.rect.max.y},
                  {button.rect.min.x + std::max(button.rect.width(), kPopupMinWidth),
                   button.rect.max.y + row_height * static_cast<float>(rows.size())}};
  set_layer_rect(context, layer, area);
  UiBuilder builder;
  builder.id = popup_content_id(id);
  builder.layer = layer;
  builder.max_rect = area;
  Ui popup = ui_new_child(ui, builder);
  painter_rect_filled(popup.painter(), area, kPopupFill);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (test_button(popup, rows[i]).clicked) {
      selected = i;
      close_popup(context);
      // Leaves before the later rows and the closing checks. The button was drawn with the old
      // row, so the new choice shows from the next call on.
      return button;
    }
  }
  const bool escape =
      with_input(context, [](InputState& input) { return consume_key(input, Modifiers{}, Key::Escape) > 0; });
  // Presses on the button are left out because its click already toggles the popup: closing on the
  // press would let the click that follows open it again.
  const bool outside = with_input(context, [&](InputState& input) {
    return std::any_of(input.events.begin(), input.events.end(), [&](const InputEvent& e) {
      return e.kind == EventKind::PointerButton && e.pressed && !area.contains(e.pos) &&
             !button.rect.contains(e.pos);
    });
  });
  if (escape || outside) close_popup(context);
  return button;
}

}  // namespace zk::ui_testkit
