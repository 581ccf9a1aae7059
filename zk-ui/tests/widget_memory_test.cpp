// Typed widget memory: values of different types under one id, replacement, copies, take, and the
// locked operations on the text edit's record and the context's rectangle map.
#include <gtest/gtest.h>

#include "zk/ui/ui_context.h"
#include "zk/ui/widget_memory.h"

namespace {

using namespace zk::ui;

// Counts the live copies of itself, so that a test sees a replaced value destroyed.
struct Counted {
  // The count is shared by all tests in this program, so a test has to end with its copies
  // destroyed for the next one to start from 0.
  static inline int live = 0;
  int value = 0;
  explicit Counted(int v) : value(v) { ++live; }
  Counted(const Counted& o) : value(o.value) { ++live; }
  // A move also adds one, because the moved-from object still runs its destructor and takes one
  // off.
  Counted(Counted&& o) noexcept : value(o.value) { ++live; }
  // Assignment neither creates nor destroys an object, so it must leave the count alone.
  Counted& operator=(const Counted&) = default;
  ~Counted() { --live; }
};

const WidgetId kId = widget_id_from_key("w");

// An entry is found by id and type together. The two puts under one id make two entries, and
// asking for a type or an id that was not stored gives an empty result.
TEST(WidgetMemory, TypesUnderOneIdStayApart) {
  TypedWidgetMemory memory;
  widget_state_put_vec2(memory, kId, Vec2{1.5F, 2.5F});
  widget_state_put_pair(memory, kId, {7, 8});
  EXPECT_EQ(widget_state_get_vec2(memory, kId), (Vec2{1.5F, 2.5F}));
  EXPECT_EQ(widget_state_get_pair(memory, kId), (std::array<std::uint64_t, 2>{7, 8}));
  EXPECT_FALSE(widget_state_get_text(memory, kId));
  EXPECT_FALSE(widget_state_get_vec2(memory, widget_id_from_key("other")));
  EXPECT_EQ(memory.size(), 2U);
}

TEST(WidgetMemory, PutReplacesAndDestroysTheOldValue) {
  {
    TypedWidgetMemory memory;
    // The temporary is counted too, but it is gone at the end of the statement, so only the stored
    // copy is left. After the second put, a count of 2 would mean that the old value was still
    // alive.
    memory.put(kId, Counted(1));
    EXPECT_EQ(Counted::live, 1);
    memory.put(kId, Counted(2));
    EXPECT_EQ(Counted::live, 1);
    EXPECT_EQ(memory.get<Counted>(kId)->value, 2);
    widget_state_put_text(memory, kId, "first");
    widget_state_put_text(memory, kId, "second");
    EXPECT_EQ(widget_state_get_text(memory, kId), "second");
  }
  // The inner block has destroyed the memory by now, and with it the last stored value.
  EXPECT_EQ(Counted::live, 0);
}

TEST(WidgetMemory, GetReturnsAnIndependentCopy) {
  TypedWidgetMemory memory;
  widget_state_put_text(memory, kId, "draft");
  widget_state_put_id_list(memory, kId, {widget_id_from_key("a")});
  // The text and the list are both changed after reading, and the stored ones must stay as they
  // were. A caller that wants to keep a change has to put the value back.
  std::string text = *widget_state_get_text(memory, kId);
  text += "!";
  std::vector<WidgetId> ids = *widget_state_get_id_list(memory, kId);
  ids.push_back(widget_id_from_key("b"));
  EXPECT_EQ(widget_state_get_text(memory, kId), "draft");
  EXPECT_EQ(widget_state_get_id_list(memory, kId)->size(), 1U);
}

TEST(WidgetMemory, TakeRemovesTheEntry) {
  TypedWidgetMemory memory;
  // Taking something absent gives null and makes no entry, so the size stays 0.
  EXPECT_EQ(widget_state_take(memory, kId, type_key_of<std::string>()), nullptr);
  EXPECT_EQ(memory.size(), 0U);
  widget_state_put_word(memory, kId, 99);
  widget_state_put_byte(memory, kId, 3);
  // The caller now owns the box. Only the entry of the requested type leaves; the byte under the
  // same id stays.
  std::unique_ptr<StoredValue> box = widget_state_take(memory, kId, type_key_of<std::uint64_t>());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->type_key(), type_key_of<std::uint64_t>());
  // The box is handed out as its base type, so the cast is valid only for the type whose key was
  // asked for.
  EXPECT_EQ(static_cast<Stored<std::uint64_t>*>(box.get())->value, 99U);
  EXPECT_FALSE(widget_state_get_word(memory, kId));
  EXPECT_EQ(widget_state_get_byte(memory, kId), 3);
}

// A flag reads the same whether its writer kept it as a bool or as a byte.
TEST(WidgetMemory, AFlagIsReadFromABoolOrAByte) {
  struct Case {
    std::optional<bool> flag;
    std::optional<std::uint8_t> byte;
    std::optional<bool> read;
  };
  // A stored byte need not be 1 to count as set: 2 reads as true and 0 as false. With neither form
  // stored the result is empty, which is distinct from false.
  const Case cases[] = {
      {true, std::nullopt, true}, {false, std::nullopt, false}, {std::nullopt, 1, true},
      {std::nullopt, 0, false},   {std::nullopt, 2, true},      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh memory, since a bool and a byte under one id are separate entries
    // and one left from an earlier case could answer the read.
    TypedWidgetMemory memory;
    if (c.flag) widget_state_put_flag(memory, kId, *c.flag);
    if (c.byte) widget_state_put_byte(memory, kId, *c.byte);
    EXPECT_EQ(widget_state_get_flag(memory, kId), c.read);
  }
}

// The context's stored flag is read under its key, as a bool or a byte, and is false when absent.
TEST(WidgetMemory, StoredFlagOfTheContext) {
  // The context is const, yet the guard gives write access to its memory, so stored state can
  // change through a const context.
  const UiContext context;
  EXPECT_FALSE(stored_flag(context, "flag"));
  {
    // The inner block releases the guard before stored_flag, which is handed only the context,
    // reads the memory for itself.
    const WidgetMemoryGuard guard(context);
    widget_state_put_byte(guard.memory(), widget_id_from_key("flag"), 1);
    widget_state_put_flag(guard.memory(), widget_id_from_key("other"), false);
  }
  EXPECT_TRUE(stored_flag(context, "flag"));
  EXPECT_FALSE(stored_flag(context, "other"));
  {
    const WidgetMemoryGuard guard(context);
    widget_state_put_flag(guard.memory(), widget_id_from_key("other"), true);
  }
  EXPECT_TRUE(stored_flag(context, "other"));
}

TEST(WidgetMemory, NamedKindsRoundTrip) {
  TypedWidgetMemory memory;
  widget_state_put_u16(memory, kId, 0xBEEF);
  widget_state_put_f64(memory, kId, 0.25);
  widget_state_put_pair16(memory, kId, {1, 2, 3, 4});
  scroll_state_put(memory, kId, ScrollState{{0, 40}, {100, 400}});
  widget_state_put_flag(memory, kId, true);
  EXPECT_EQ(widget_state_get_u16(memory, kId), 0xBEEF);
  EXPECT_EQ(widget_state_get_f64(memory, kId), 0.25);
  // The pair holds four 32-bit numbers, sixteen bytes in all.
  EXPECT_EQ(widget_state_get_pair16(memory, kId), (std::array<std::uint32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(scroll_state_get(memory, kId)->offset.y, 40.0F);
  EXPECT_EQ(memory.get<bool>(kId), true);
  // A scroll request is kept apart from the scroll state: storing the state under this id does not
  // make a request appear.
  EXPECT_FALSE(scroll_request_get(memory, kId));
}

TEST(WidgetMemory, TextEditRecord) {
  UiContext context;
  const WidgetId edit = widget_id_from_key("name-field");
  EXPECT_FALSE(text_edit_cursor_get(context, edit));
  // Loading creates the record when there is none. It starts with select-all requested and no
  // cursor, and is kept under the edit's id combined with "edit-state", not under the edit's id
  // itself.
  text_edit_state_load(context, edit);
  {
    WidgetMemoryGuard guard(context);
    const auto state = guard.memory().get<TextEditState>(widget_id_with_key(edit, "edit-state"));
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->select_all_requested);
    EXPECT_FALSE(state->cursor);
  }
  // The record exists but holds no cursor.
  EXPECT_FALSE(text_edit_cursor_get(context, edit));
  {
    WidgetMemoryGuard guard(context);
    // Replaces the whole record: the cursor is at 5 and select-all is no longer requested.
    guard.memory().put(widget_id_with_key(edit, "edit-state"), TextEditState{5, false});
  }
  EXPECT_EQ(text_edit_cursor_get(context, edit), 5U);
}

TEST(WidgetMemory, PreviewTexturesShareTheirHandle) {
  UiContext context;
  TextureHandle handle = load_ui_texture(context, "girder", color_image_new({1, 1}, {Color32{}}), {});
  preview_texture_put_locked(context, kId, PreviewTexture{handle, 17});
  // One reference is the local handle and one is the stored entry; the temporary PreviewTexture
  // has already gone. Reading a copy below adds a third reference to the same texture.
  EXPECT_EQ(handle.use_count(), 2);
  const std::optional<PreviewTexture> copy = preview_texture_get_locked(context, kId);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->image_identity, 17U);
  EXPECT_EQ(copy->handle.id(), handle.id());
  EXPECT_EQ(handle.use_count(), 3);
}

TEST(WidgetMemory, AreaRectangles) {
  UiContext context;
  EXPECT_FALSE(memory_rect(context, kId));
  memory_insert_rect(context, kId, Rect{{1, 2}, {3, 4}});
  memory_insert_rect(context, kId, Rect{{5, 6}, {7, 8}});
  // The second insert replaces the first rectangle. Merging them would have given {1, 2} to {7,
  // 8}.
  EXPECT_EQ(memory_rect(context, kId), (Rect{{5, 6}, {7, 8}}));
}

}  // namespace
