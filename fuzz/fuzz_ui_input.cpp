// Random input event streams over a small page (buttons, a label, a separator, a scroll area and a
// drop-down): no stream of any size or order may crash a frame, and every frame's accessibility tree
// stays well formed (the window node first, ids ascending, the focus on a node of the tree).
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::ui_testkit::UiHarness;

// Bounds the work of one input. The loop stops after 64 frames and one closing frame follows, so
// at most 65 are drawn.
constexpr std::size_t kMaxFrames = 64;
constexpr std::size_t kMaxEventsPerFrame = 256;

// Input bytes are reduced modulo kOpCount, so the order here gives saved inputs their meaning:
// byte 23 is 23 % 13 = 10, kEndFrame. Inserting an operation shifts the ones after it.
enum Op : std::uint8_t {
  kMove,
  kPress,
  kRelease,
  kSecondary,
  kKeyDown,
  kKeyUp,
  kWheel,
  kGone,
  kFocus,
  kAction,
  kEndFrame,
  kRawMove,
  kText,
  kOpCount,
};

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  [[nodiscard]] bool done() const { return at_ >= size_; }
  // Past the end this returns 0 instead of failing, so an operation cut off by the end of the
  // input still gets all its operands.
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Builds the float from four bytes, lowest first: 0, 0, 0xC0, 0xC1 gives 0xC1C00000, which is
  // -24. Any bit pattern can result, including infinities and NaN, which the scaled position bytes
  // can't produce.
  float raw_float() {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return std::bit_cast<float>(bits);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Lives outside the drawing callback, so the drop-down choice carries over from frame to frame.
// The ids are collected anew on every draw and describe the latest frame.
struct Page {
  std::size_t selected = 0;
  std::vector<WidgetId> ids;
  void draw(Ui& ui) {
    ids.clear();
    ids.push_back(zk::ui_testkit::test_button(ui, "Play").id);
    (void)ui_label(ui, "Pelmora");
    (void)ui_separator(ui);
    ids.push_back(zk::ui_testkit::test_drop_down(ui, "speed", {"Slow", "Fast", "Faster"}, selected).id);
    (void)zk::ui_testkit::test_scroll_area(ui, "list", {200, 80}, [&](Ui& content) {
      for (int i = 0; i < 8; ++i)
        ids.push_back(zk::ui_testkit::test_button(content, "Row " + std::to_string(i)).id);
    });
    UiBuilder builder;
    builder.layout = 0;
    builder.wrap = true;
    Ui row = ui_new_child(ui, builder);
    ids.push_back(zk::ui_testkit::test_button(row, "Back").id);
    // A 40 by 40 square that senses both drags and clicks, so that pointer streams have something
    // to drag.
    ids.push_back(allocate_sized_response(row, 40, 40, Sense{Sense::kDrag | Sense::kClick}).second.id);
  }
};

void check_tree(const UiHarness& harness) {
  const TreeUpdate& tree = harness.tree();
  require(!tree.nodes.empty() && tree.nodes[0].first == accessible_window_id());
  bool focus_found = false;
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    // Starts with the second and third nodes, because the window node comes first whatever its id.
    // The strict comparison also rules out duplicate ids after it.
    if (i > 1) require(tree.nodes[i - 1].first < tree.nodes[i].first);
    if (tree.nodes[i].first == tree.focus) focus_found = true;
  }
  require(focus_found);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Page page;
  // The harness callback holds a reference to the page, so the page has to be declared first and
  // outlive the harness.
  UiHarness harness([&](Ui& ui) { page.draw(ui); });
  Reader in(data, size);
  std::size_t frames = 0;
  std::size_t events = 0;
  // Draws a frame from the events pushed so far, then checks its tree. Resetting the event count
  // here serves both the explicit operation and the automatic end at the cap.
  auto end_frame = [&] {
    (void)harness.frame();
    check_tree(harness);
    ++frames;
    events = 0;
  };
  while (!in.done() && frames < kMaxFrames) {
    const auto op = static_cast<Op>(in.byte() % kOpCount);
    // Read for every operation, even those that ignore it, so each takes at least three bytes.
    // Braces fix the order, x before y: bytes 5 and 40 give 15, 80, and the largest position is
    // 765, 510.
    const Vec2 pos{static_cast<float>(in.byte()) * 3.0F, static_cast<float>(in.byte()) * 2.0F};
    switch (op) {
      case kMove:
        harness.move_to(pos);
        break;
      case kPress:
        harness.push(InputEvent::pointer_button(pos, PointerButton::Primary, true));
        break;
      case kRelease:
        harness.push(InputEvent::pointer_button(pos, PointerButton::Primary, false));
        break;
      case kSecondary:
        harness.push(
            InputEvent::pointer_button(pos, static_cast<PointerButton>(in.byte() % 8), in.byte() % 2 == 0));
        break;
      case kKeyDown:
      case kKeyUp: {
        Modifiers m;
        // Read in its own statement, so the modifier byte always comes before the key byte. The
        // operands 4, 5 mean shift with key value 5.
        const std::uint8_t bits = in.byte();
        m.alt = (bits & 1) != 0;
        m.ctrl = (bits & 2) != 0;
        m.shift = (bits & 4) != 0;
        m.mac_cmd = (bits & 8) != 0;
        m.command = (bits & 16) != 0;
        harness.push(InputEvent::key_event(static_cast<Key>(in.byte()), op == kKeyDown, m, (bits & 32) != 0));
        break;
      }
      case kWheel:
        harness.push(
            InputEvent::wheel({in.raw_float(), in.raw_float()}, static_cast<WheelUnit>(in.byte() % 3)));
        break;
      case kGone:
        harness.push(InputEvent::pointer_gone());
        break;
      case kFocus:
        harness.push(InputEvent::window_focus(in.byte() % 2 == 0));
        break;
      case kAction: {
        const std::uint8_t pick = in.byte();
        // Picks a widget from the last drawn page. Before the first frame the list is empty, and
        // then, or when the pick is past its end, the byte itself becomes an id, so requests for
        // ids that are not on the page occur too.
        const WidgetId target =
            page.ids.empty() || pick >= page.ids.size() ? widget_id_from_word(pick) : page.ids[pick];
        harness.push(InputEvent::accessibility_action(target, in.byte() % 3));
        break;
      }
      case kEndFrame:
        end_frame();
        break;
      case kRawMove:
        harness.push(InputEvent::pointer_moved({in.raw_float(), in.raw_float()}));
        break;
      case kText:
        // Zero to seven characters, so empty text is covered as well.
        harness.push(InputEvent::text_event(std::string(in.byte() % 8, 'x')));
        break;
      // The modulo above can't produce this value; the case only completes the switch.
      case kOpCount:
        break;
    }
    // Ends the frame once 256 operations have run without one. An explicit kEndFrame resets the
    // count before this line, so it counts as the first operation of the next frame.
    if (++events >= kMaxEventsPerFrame) end_frame();
  }
  // Delivers events still waiting when the input runs out. It also means that empty input draws
  // and checks one frame.
  end_frame();
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  // Op bytes followed by their operands; each op reads two position bytes first.
  const std::vector<std::uint8_t> click_play = {kEndFrame, 0,        0, kMove, 5,         5, kPress, 5,
                                                5,         kRelease, 5, 5,     kEndFrame, 0, 0};
  // Open the drop-down (second widget row), choose a row, then Escape and Tab around.
  const std::vector<std::uint8_t> drop_down = {
      kEndFrame, 0, 0,        kPress,   5, 40, kRelease,  5,         40, kEndFrame, 0, 0,
      kPress,    5, 70,       kRelease, 5, 70, kEndFrame, 0,         0,  kKeyDown,  0, 0,
      0,         5, kKeyDown, 0,        0, 4,  5,         kEndFrame, 0,  0};
  // Wheel over the list, drag the square, accessibility actions on known widgets.
  const std::vector<std::uint8_t> wheel_drag = {
      kEndFrame, 0,    0, kMove,     20, 60,      kWheel, 20, 60,  0,     0,         0,   0,         0, 0,
      0xC0,      0xC1, 1, kEndFrame, 0,  0,       kPress, 40, 120, kMove, 60,        130, kEndFrame, 0, 0,
      kAction,   0,    0, 1,         0,  kAction, 0,      0,  3,   1,     kEndFrame, 0,   0};
  // The fourth seed has no kEndFrame and relies on the closing frame to deliver its key press; the
  // last is empty input.
  return {click_play, drop_down, wheel_drag, {kKeyDown, 0, 0, 0, 7}, {}};
}
