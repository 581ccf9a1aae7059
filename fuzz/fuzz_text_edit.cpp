// Random input over two text fields (a single-line field with a character limit and a multi-line
// field without one) and two numeric entries (decimal with a range, hexadecimal): any typed, pasted or
// composed bytes, any key with any modifiers, pointer presses and drags, clipboard events and accessibility
// requests with any run positions. After every frame both texts are valid UTF-8 within their limits, every
// stored offset lies on a character boundary inside its text, a composition range lies inside its
// composition, and the accessibility tree holds one text run per line of each field, and the ranged number
// stays in its range.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/utf8.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/numeric_entry.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/text_runs.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::ui_testkit::UiHarness;

constexpr std::size_t kFuzzMaxFrames = 48;
constexpr std::size_t kFuzzMaxEventsPerFrame = 128;
constexpr std::uint64_t kFuzzLimit = 40;
const WidgetId kFuzzLine = widget_id_from_key("fuzz-line");
const WidgetId kFuzzArea = widget_id_from_key("fuzz-area");

enum FuzzOp : std::uint8_t {
  kOpKey,
  kOpText,
  kOpPaste,
  kOpIme,
  kOpPress,
  kOpMove,
  kOpRelease,
  kOpCopy,
  kOpCut,
  kOpSetValue,
  kOpSelect,
  kOpFocus,
  kOpSelectAll,
  kOpEndFrame,
  kOpCount,
};

class FuzzReader {
 public:
  FuzzReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  [[nodiscard]] bool done() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string bytes() {
    const std::size_t n = std::min<std::size_t>(byte(), size_ - std::min(at_, size_));
    std::string out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct FuzzPage {
  std::string line = "start";
  std::string area = "one\ntwo\xC3\xA9";
  std::uint8_t count = 3;
  std::uint32_t word = 0xABCD;
  void draw(Ui& ui) {
    StringTextBuffer line_buffer(line);
    TextEditOptions single{.text = &line_buffer, .id = kFuzzLine, .hint_text = "Name"};
    single.char_limit = kFuzzLimit;
    (void)text_edit_show(ui, std::move(single));
    StringTextBuffer area_buffer(area);
    TextEditOptions multi{.text = &area_buffer, .id = kFuzzArea};
    multi.multiline = true;
    multi.desired_rows = 3;
    (void)text_edit_show(ui, std::move(multi));
    // Numeric entries read the same events through their own text edits.
    (void)numeric_entry(ui,
                        NumericEntry<std::uint8_t>{&count, {}, {}, NumericRange<std::uint8_t>{1, 5}, false});
    (void)numeric_entry(ui, NumericEntry<std::uint32_t>{&word, {}, HexFormat{8, true}, {}, false});
  }
};

void check_field(const UiHarness& harness, WidgetId id, const std::string& text, bool multiline) {
  require(zk::base::is_utf8(text));
  if (!multiline) require(count_chars(text) <= kFuzzLimit && text.find('\n') == std::string::npos);
  std::optional<TextEditState> state;
  {
    WidgetMemoryGuard guard(harness.context());
    state = guard.memory().get<TextEditState>(widget_id_with_key(id, "edit-state"));
  }
  require(state.has_value() && state->cursor.has_value());
  require(*state->cursor <= text.size() && is_char_boundary(text, *state->cursor));
  if (state->anchor) require(*state->anchor <= text.size() && is_char_boundary(text, *state->anchor));
  if (state->preedit) {
    require(!state->preedit->text.empty() && zk::base::is_utf8(state->preedit->text));
    if (const auto range = state->preedit->cursor_range) {
      require(range->first <= range->second && range->second <= count_chars(state->preedit->text));
    }
  }
  const AccessNode* node = harness.node(id);
  require(node != nullptr);
  require(node->children.size() == build_text_runs(text, id).size());
}

Modifiers fuzz_modifiers(std::uint8_t bits) {
  return Modifiers{.alt = (bits & 1) != 0,
                   .ctrl = (bits & 2) != 0,
                   .shift = (bits & 4) != 0,
                   .mac_cmd = (bits & 8) != 0,
                   .command = (bits & 16) != 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzPage page;
  UiHarness harness([&](Ui& ui) { page.draw(ui); });
  FuzzReader in(data, size);
  std::size_t frames = 0;
  std::size_t events = 0;
  auto end_frame = [&] {
    (void)harness.frame();
    check_field(harness, kFuzzLine, page.line, false);
    check_field(harness, kFuzzArea, page.area, true);
    require(page.count >= 1 && page.count <= 5);
    ++frames;
    events = 0;
  };
  end_frame();
  while (!in.done() && frames < kFuzzMaxFrames) {
    const auto op = static_cast<FuzzOp>(in.byte() % kOpCount);
    const WidgetId target = in.byte() % 2 == 0 ? kFuzzLine : kFuzzArea;
    switch (op) {
      case kOpKey: {
        const Modifiers m = fuzz_modifiers(in.byte());
        harness.push(InputEvent::key_event(static_cast<Key>(in.byte() % kKeyCount), in.byte() % 4 != 0, m));
        break;
      }
      case kOpText:
        harness.push(InputEvent::text_event(in.bytes()));
        break;
      case kOpPaste:
        harness.push(InputEvent::paste_event(in.bytes()));
        break;
      case kOpIme: {
        const auto kind = static_cast<ImeKind>(in.byte() % 4);
        std::optional<std::pair<std::uint64_t, std::uint64_t>> range;
        if (in.byte() % 2 == 0) range = std::pair<std::uint64_t, std::uint64_t>{in.byte(), in.byte()};
        harness.push(InputEvent::ime_event(kind, in.bytes(), range));
        break;
      }
      case kOpPress:
      case kOpMove:
      case kOpRelease: {
        const Vec2 pos{static_cast<float>(in.byte()) * 2.5F, static_cast<float>(in.byte()) * 0.5F};
        if (op == kOpMove) {
          harness.move_to(pos);
        } else {
          harness.push(InputEvent::pointer_button(pos, PointerButton::Primary, op == kOpPress));
        }
        break;
      }
      case kOpCopy:
        harness.push(InputEvent{.kind = EventKind::Copy});
        break;
      case kOpCut:
        harness.push(InputEvent{.kind = EventKind::Cut});
        break;
      case kOpSetValue:
        harness.push(InputEvent::set_value_text(target, in.bytes()));
        break;
      case kOpSelect: {
        const auto position = [&] {
          return TextRunPosition{widget_id_with_key_index(target, "text-run", in.byte() % 8), in.byte()};
        };
        const TextRunPosition anchor = position();
        harness.push(InputEvent::set_text_selection(target, TextSelection{anchor, position()}));
        break;
      }
      case kOpFocus:
        harness.push(InputEvent::accessibility_action(target, kActionFocus));
        break;
      case kOpSelectAll:
        text_edit_state_load(harness.context(), target);
        break;
      case kOpEndFrame:
      case kOpCount:
        end_frame();
        break;
    }
    if (++events >= kFuzzMaxEventsPerFrame) end_frame();
  }
  end_frame();
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  // Focus the single-line field, type over a selection, compose and commit.
  const std::vector<std::uint8_t> type = {kOpFocus, 0, kOpEndFrame, 0,   kOpKey, 0,    4,           1, 1,
                                          kOpText,  0, 3,           'a', 0xC3,   0xA9, kOpIme,      0, 0,
                                          0,        1, 2,           2,   'k',    'a',  kOpEndFrame, 0, kOpIme,
                                          0,        2, 1,           2,   0xC3,   0xA4, kOpEndFrame, 0};
  // The multi-line field: paste lines, move by line, cut the selection, set a selection.
  const std::vector<std::uint8_t> lines = {
      kOpFocus,    1, kOpPaste,  1, 7, 'x',    '\n', 'y', '\r',        '\n', 'z',    'z',
      kOpKey,      1, 4,         0, 1, kOpKey, 1,    4,   3,           1,    kOpCut, 1,
      kOpEndFrame, 1, kOpSelect, 1, 0, 1,      1,    2,   kOpEndFrame, 1};
  // Pointer press, drag and release over both fields; select all and delete.
  const std::vector<std::uint8_t> pointer = {
      kOpPress,   0,           10, 10, kOpEndFrame,  0, kOpMove,  0, 40,     10, kOpEndFrame, 0,
      kOpRelease, 0,           40, 10, kOpSelectAll, 1, kOpFocus, 1, kOpKey, 1,  0,           6,
      1,          kOpEndFrame, 0};
  return {type, lines, pointer, {}};
}
