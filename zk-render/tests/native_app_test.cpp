// The native handler and the event loop under Xvfb: SDL events become frame input, frames run the
// application and present, platform commands and dialogs, and the loop's ends.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <thread>

#include "gl_fixture.h"
#include "native_app_handler.h"
#include "zk/render/native_app.h"
#include "zk/ui/index_plane.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widgets.h"

namespace zk::render {
namespace {

// Keeps a copy of what the handler passes to the application and lets a test steer it through
// `close_after` and `queued`. The handler owns the object, so a test reads it through a raw
// pointer that holds only while the handler lives.
class RecordingApp final : public ui::DesktopApp {
 public:
  void handle_input(const ui::UiContext&, ui::FrameInput& input) override {
    // Counted apart from `updates` because the two can differ: losing the window's focus calls
    // handle_input without running a frame.
    ++handle_input_calls;
    last_focused = input.focused;
    inputs.push_back(input);
  }
  void update(const ui::UiContext& context, const ui::FrameEnvironment& environment) override {
    ++updates;
    // Asks for another frame on each update, so after a frame the next one is due as soon as the
    // handler's pacing permits. The pacing test rests on this.
    ui::request_repaint(context);
    saw_gpu = environment.gpu != nullptr;
    // Zero means the app does not close itself. With 3, the first two updates push nothing and the
    // third pushes the close command.
    if (close_after > 0 && updates >= close_after) ui::push_platform_command(context, ui::CommandClose{});
    // Queued commands go out once, in the next update, and the list is then emptied. A test can
    // therefore add a command between two frames without it being repeated in later ones.
    for (auto& command : queued) ui::push_platform_command(context, command);
    queued.clear();
  }
  void draw(ui::Ui&, const ui::FrameEnvironment&) override { ++draws; }
  int handle_input_calls = 0;
  int updates = 0;
  int draws = 0;
  int close_after = 0;
  // Starts as true so that a false seen after a focus loss must have come from the input passed to
  // handle_input.
  bool last_focused = true;
  bool saw_gpu = false;
  std::vector<ui::FrameInput> inputs;
  std::vector<ui::PlatformCommand> queued;
};

class NativeAppTest : public testing::GlTest {
 protected:
  // A handler on its own window, with the app kept for inspection.
  std::unique_ptr<NativeAppHandler> make_handler(RecordingApp*& app) {
    // The constructor callback runs inside ensure_native_window and fills the caller's pointer
    // through the captured reference. A caller's pointer that is still null afterwards means the
    // app was not built, which is why the tests assert on it before going on.
    auto handler = std::make_unique<NativeAppHandler>(
        "Pelmora", NativeWindowOptions{"Pelmora", 320, 240, 64, 48, false},
        [&app](const ui::UiContext&,
               RenderGpuContext&) -> std::expected<std::unique_ptr<ui::DesktopApp>, std::string> {
          auto made = std::make_unique<RecordingApp>();
          app = made.get();
          return made;
        });
    // Set before the window is made and before any key is sent: the key test expects Ctrl+V to
    // give a key event with no paste beside it.
    handler->set_clipboard_available(false);
    handler->ensure_native_window();
    // GoogleTest's fatal ASSERT macros work only in functions returning void, so this one records
    // a failure and carries on. The handler is returned even then, and the caller's own null check
    // stops the test.
    EXPECT_FALSE(handler->start_error().has_value()) << handler->start_error().value_or("");
    return handler;
  }
  void TearDown() override {
    // The handlers in these tests bring windows and contexts of their own, so the fixture's
    // context is made current again before its teardown goes on.
    if (window_ != nullptr) window_->make_current();
  }
};

// Builds the event SDL would send for this handler's window. The window id must match, because the
// events of other windows are a separate case. Fields not set here, such as the repeat count, stay
// zero.
SDL_Event key_event(NativeAppHandler& h, SDL_Keycode key, Uint16 mod, bool pressed = true) {
  SDL_Event e{};
  e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = h.window()->id();
  e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event text_event(NativeAppHandler& h, const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = h.window()->id();
  // The text field of an SDL event is a fixed array, so the copy is bounded by its size: a longer
  // text would be cut and still end in a zero byte.
  std::snprintf(e.text.text, sizeof(e.text.text), "%s", text);
  return e;
}

SDL_Event window_event(NativeAppHandler& h, Uint8 kind) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = h.window()->id();
  e.window.event = kind;
  return e;
}

// Seven events go in and six come out. The "a" that follows Ctrl+A and the tab give nothing, while
// Ctrl+C gives two: a Copy and then its Key.
TEST_F(NativeAppTest, KeysAndTextBecomeEvents) {
  RecordingApp* app = nullptr;
  auto h = make_handler(app);
  ASSERT_NE(app, nullptr);
  // Ctrl+V without a clipboard: the key event only. Ctrl+A: a key and no text.
  h->handle_event(key_event(*h, SDLK_v, KMOD_LCTRL));
  h->handle_event(key_event(*h, SDLK_a, KMOD_LCTRL));
  h->handle_event(text_event(*h, "a"));
  h->handle_event(key_event(*h, SDLK_a, KMOD_NONE, false));
  h->handle_event(text_event(*h, "\t"));
  h->handle_event(text_event(*h, "\xc3\xa9"));
  h->handle_event(key_event(*h, SDLK_c, KMOD_LCTRL));
  // This refers to the handler's live queue, so it is taken after the last handle_event. By index,
  // 0 and 1 are the presses of V and A, 2 is the release of A, 3 is the accented text, and 4 and 5
  // come from Ctrl+C.
  const auto& events = h->pending_input().events;
  std::vector<ui::EventKind> kinds;
  for (const auto& e : events) kinds.push_back(e.kind);
  using K = ui::EventKind;
  EXPECT_EQ(kinds, (std::vector<K>{K::Key, K::Key, K::Key, K::Text, K::Copy, K::Key}));
  EXPECT_EQ(events[0].key, ui::Key::V);
  EXPECT_TRUE(events[0].modifiers.command);
  EXPECT_EQ(events[3].text, "\xc3\xa9");
  EXPECT_FALSE(events[2].pressed);
}

// No frame is run here, so the single handle_input call can only come from handle_event itself.
// The focus event also stays in the pending input for the next frame.
TEST_F(NativeAppTest, FocusLossCallsHandleInputAtOnce) {
  RecordingApp* app = nullptr;
  auto h = make_handler(app);
  ASSERT_NE(app, nullptr);
  h->handle_event(window_event(*h, SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_EQ(app->handle_input_calls, 1);
  EXPECT_FALSE(app->last_focused);
  EXPECT_EQ(h->pending_input().events.back().kind, ui::EventKind::WindowFocus);
}

TEST_F(NativeAppTest, FramesRunTheAppAndSkipWhileHiddenOrUnmeasurable) {
  RecordingApp* app = nullptr;
  auto h = make_handler(app);
  ASSERT_NE(app, nullptr);
  ASSERT_TRUE(h->run_native_frame().has_value());
  EXPECT_EQ(app->updates, 1);
  // Only a lower bound is checked for draws, while updates are counted exactly: one frame may draw
  // the page in more than one pass but updates the app once.
  EXPECT_GE(app->draws, 1);
  EXPECT_TRUE(app->saw_gpu);
  // Zero-sized, unmeasurable and hidden windows get no frame and keep their pending events.
  h->handle_event(text_event(*h, "x"));
  auto real = h->size_query;
  // The comma expression stores zero in both sizes and then returns true, so this is a window that
  // was measured and found empty. The next query returns false instead, which is a window that
  // could not be measured.
  h->size_query = [](std::uint32_t& w, std::uint32_t& hh) { return w = 0, hh = 0, true; };
  ASSERT_TRUE(h->run_native_frame().has_value());
  h->size_query = [](std::uint32_t&, std::uint32_t&) { return false; };
  ASSERT_TRUE(h->run_native_frame().has_value());
  EXPECT_FALSE(h->wake_after().has_value());  // sleeps until the next event
  h->size_query = real;
  h->handle_event(window_event(*h, SDL_WINDOWEVENT_HIDDEN));
  // The count is taken after the hidden event has been handled, so the comparison below covers the
  // skipped frame alone.
  const int calls = app->handle_input_calls;
  ASSERT_TRUE(h->run_native_frame().has_value());
  EXPECT_EQ(app->handle_input_calls, calls);
  EXPECT_EQ(app->updates, 1);
  h->handle_event(window_event(*h, SDL_WINDOWEVENT_SHOWN));
  ASSERT_TRUE(h->run_native_frame().has_value());
  // Five frames have been asked for and two have run: the first one, and this one after the window
  // was shown again.
  EXPECT_EQ(app->updates, 2);
  // The "x" was queued before three skipped frames. Finding it in the input of the first frame
  // that runs shows that skipping does not empty the pending events.
  bool saw_text = false;
  for (const auto& e : app->inputs.back().events)
    saw_text = saw_text || (e.kind == ui::EventKind::Text && e.text == "x");
  EXPECT_TRUE(saw_text);
  // The idle deadline is at most one second ahead.
  const auto wait = h->wake_after();
  ASSERT_TRUE(wait.has_value());
  EXPECT_LE(*wait, std::chrono::seconds(1));
  // A graphics error reported by the driver does not stop the frame, and is not left for the next.
  glEnable(0xFFFF);
  // The first bad glEnable proves that the driver reports this value as an error, and reading the
  // error clears it. The second call then leaves a fresh error pending for the frame to meet.
  ASSERT_NE(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glEnable(0xFFFF);
  ASSERT_TRUE(h->run_native_frame().has_value());
  EXPECT_EQ(app->updates, 3);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The virtual display's software driver cannot make the swap wait for a vertical blank, so there the
// loop itself keeps frames one display refresh apart, however soon the UI asks for the next one.
TEST_F(NativeAppTest, FramesAskedForAtOnceKeepTheDisplaysPaceWhereTheSwapDoesNotWait) {
  RecordingApp* app = nullptr;
  auto h = make_handler(app);
  ASSERT_NE(app, nullptr);
  // How long the loop itself must wait between frames. It is zero where the swap already waits for
  // the display, and the checks below then demand no extra delay.
  const auto interval = unsynchronised_frame_interval(*h->window());
  if (h->window()->synchronised()) {
    EXPECT_EQ(interval, std::chrono::steady_clock::duration::zero());
  } else {
    // One refresh of a display between 24 and 1000 hertz (60 where it reports none).
    EXPECT_GE(interval, std::chrono::milliseconds(1));
    // The slowest display allowed for is 24 hertz: 1000 / 24 is about 41.7 ms, rounded up to 42.
    // The lower limit of 1 ms matches 1000 hertz.
    EXPECT_LE(interval, std::chrono::milliseconds(42));
  }
  for (int frame = 0; frame < 3; ++frame) {
    // Taken before the frame begins. The frame's own start lies between this moment and the one
    // read after it returns, so adding the interval to each gives a lower and an upper limit for
    // the next due time.
    const auto before = std::chrono::steady_clock::now();
    h->clear_redraw();
    ASSERT_TRUE(h->run_native_frame().has_value());
    // The app asked for its next frame at once; it is due one refresh after this one began.
    EXPECT_GE(h->next_repaint_at(), before + interval);
    EXPECT_LE(h->next_repaint_at(), std::chrono::steady_clock::now() + interval);
    const auto wait = h->wake_after();
    ASSERT_TRUE(wait.has_value());
    // The wait may be as long as the interval but no longer. Where the interval is zero, the limit
    // becomes 1 ms, so a very short sleep still passes.
    EXPECT_LE(*wait, std::max(interval, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                            std::chrono::milliseconds(1))));
  }
  EXPECT_EQ(app->updates, 3);
}

TEST_F(NativeAppTest, CompositionsCarryTheirCursorAndTheFrameItsFlag) {
  RecordingApp* app = nullptr;
  auto h = make_handler(app);
  ASSERT_NE(app, nullptr);
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  e.edit.windowID = h->window()->id();
  std::snprintf(e.edit.text, sizeof(e.edit.text), "%s", "k\xc3\xa4");
  // SDL counts characters here, not bytes. Start 1 and length 1 mark the second character, which
  // takes bytes 1 to 3 of the text, and the event then carries the character range {1, 2}.
  e.edit.start = 1;
  e.edit.length = 1;
  h->handle_event(e);
  e.edit.start = 5;  // past the text: no cursor
  h->handle_event(e);
  // Both compositions are queued. A cursor that does not fit the text costs the event its cursor
  // range, not its place in the queue.
  ASSERT_EQ(h->pending_input().events.size(), 2U);
  const ui::InputEvent& marked = h->pending_input().events[0];
  EXPECT_EQ(marked.kind, ui::EventKind::Ime);
  EXPECT_EQ(marked.ime, ui::ImeKind::Preedit);
  EXPECT_EQ(marked.text, "k\xc3\xa4");
  EXPECT_EQ(marked.ime_cursor_range, (std::pair<std::uint64_t, std::uint64_t>{1, 2}));
  EXPECT_FALSE(h->pending_input().events[1].ime_cursor_range.has_value());

  // No text field asked for text input yet: the frame holds no composition.
  ASSERT_TRUE(h->run_native_frame().has_value());
  ASSERT_FALSE(app->inputs.empty());
  EXPECT_FALSE(app->inputs.back().composition_allowed);
  // The command is carried out between frames, so the input of the very next frame shows its
  // effect.
  h->execute_commands({ui::CommandSetTextInput{true}});
  ASSERT_TRUE(h->run_native_frame().has_value());
  EXPECT_TRUE(app->inputs.back().composition_allowed);
  // Losing the window's focus ends it again.
  h->handle_event(window_event(*h, SDL_WINDOWEVENT_FOCUS_LOST));
  // The app asks for text input again during the frame in which the window has no focus. The flag
  // needs both the focus and a text field, so the request alone must not bring it back.
  app->queued.push_back(ui::CommandSetTextInput{true});
  ASSERT_TRUE(h->run_native_frame().has_value());
  EXPECT_FALSE(app->inputs.back().composition_allowed);
}

// A page with one text field that takes the keyboard focus in its first frame.
class TextFieldApp final : public ui::DesktopApp {
 public:
  void handle_input(const ui::UiContext&, ui::FrameInput& input) override {
    // One entry is added for each call, so a focus loss adds one outside a frame as well. Tests
    // that send such an event look at the last entry and not at the whole list.
    composition_allowed.push_back(input.composition_allowed);
  }
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& ui, const ui::FrameEnvironment&) override {
    // The options hold only a pointer to this buffer, so it must stay alive until text_edit_show
    // has returned. The widget id comes from a fixed key, which makes it the same field in each
    // frame.
    ui::StringTextBuffer owned(text);
    ui::TextEditOptions options{.id = ui::widget_id_from_key("native-field")};
    options.text = &owned;
    const ui::Response field = ui::text_edit_show(ui, std::move(options));
    // Focus is requested once, in the first draw. Repeating it would take the focus back in later
    // frames whatever events had arrived in between.
    if (!focused) ui::request_focus(ui.context(), field.id);
    focused = true;
  }
  std::string text;
  // Records that the focus was asked for, not that the field holds it at the moment.
  bool focused = false;
  std::vector<bool> composition_allowed;
};

TEST_F(NativeAppTest, AFocusedTextFieldAllowsCompositionsInTheNextFrame) {
  TextFieldApp* app = nullptr;
  auto h = std::make_unique<NativeAppHandler>(
      "Pelmora", NativeWindowOptions{"Pelmora", 320, 240, 64, 48, false},
      [&app](const ui::UiContext&,
             RenderGpuContext&) -> std::expected<std::unique_ptr<ui::DesktopApp>, std::string> {
        auto made = std::make_unique<TextFieldApp>();
        app = made.get();
        return made;
      });
  h->ensure_native_window();
  ASSERT_NE(app, nullptr);
  // Three frames are the fewest that show the delay: one to ask for the focus, one in which the
  // field is first focused, and one whose input carries the result.
  for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(h->run_native_frame().has_value());
  // The first frame gives the field the focus and the second is its first focused frame: from the
  // frame after that, compositions may go on.
  EXPECT_EQ(app->composition_allowed, (std::vector<bool>{false, false, true}));
  // This adds an entry at once through handle_input and the frame below adds another. Only the
  // latter is checked.
  h->handle_event(window_event(*h, SDL_WINDOWEVENT_FOCUS_LOST));
  ASSERT_TRUE(h->run_native_frame().has_value());
  EXPECT_FALSE(app->composition_allowed.back());
}

class TextureApp final : public ui::DesktopApp {
 public:
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext& context, const ui::FrameEnvironment&) override {
    // The test moves the handle away after the first frame, so loading is guarded by a flag of its
    // own. Guarding by an empty handle would load a new texture in the next update.
    if (!loaded) {
      handle =
          ui::load_ui_texture(context, "dot", ui::color_image_new({1, 1}, {ui::Color32{0xffffffffU}}), {});
      loaded = true;
    }
  }
  void draw(ui::Ui&, const ui::FrameEnvironment&) override {}
  bool loaded = false;
  std::optional<ui::TextureHandle> handle;
};

TEST_F(NativeAppTest, AHandleDroppedOnAnotherThreadIsReleasedByTheNextFrame) {
  TextureApp* app = nullptr;
  NativeAppHandler h(
      "Pelmora", NativeWindowOptions{"Pelmora", 320, 240, 64, 48, false},
      [&app](const ui::UiContext&,
             RenderGpuContext&) -> std::expected<std::unique_ptr<ui::DesktopApp>, std::string> {
        auto made = std::make_unique<TextureApp>();
        app = made.get();
        return made;
      });
  h.ensure_native_window();
  ASSERT_NE(app, nullptr);
  ASSERT_TRUE(h.run_native_frame().has_value());
  // The id is copied first because the handle itself is about to move into the worker's closure,
  // which leaves app->handle empty. The id can still be looked up in the renderer after the handle
  // is gone.
  const ui::TextureId id = app->handle->id();
  ASSERT_TRUE(h.gpu()->renderer().texture_info(DrawTexture{id}).has_value());
  // The worker only queues the removal: the GPU texture stays until the main thread's next frame.
  std::thread([handle = std::exchange(app->handle, std::nullopt)]() mutable { handle.reset(); }).join();
  // The thread has been joined, so the handle's destruction is complete by now. The texture is
  // still found because dropping the handle does no graphics work on the worker.
  EXPECT_TRUE(h.gpu()->renderer().texture_info(DrawTexture{id}).has_value());
  ASSERT_TRUE(h.run_native_frame().has_value());
  EXPECT_FALSE(h.gpu()->renderer().texture_info(DrawTexture{id}).has_value());
}

// An app that shows a nearest-sampled colour checker, an indexed image expanded on the GPU, a filled
// rectangle and a label, and can load a spare texture to be freed later.
class PictureApp final : public ui::DesktopApp {
 public:
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext& context, const ui::FrameEnvironment&) override {
    // The checker stands for all three textures, which are loaded in the same update. Testing only
    // this handle lets a test drop the spare one without having it loaded again.
    if (checker) return;
    const ui::Color32 blue = ui::Color32::rgba(0, 0, 255, 255);
    const ui::Color32 yellow = ui::Color32::rgba(255, 255, 0, 255);
    // The rows are blue, yellow and then yellow, blue. Drawn 40 points wide from x 10, each texel
    // covers 20 points, so (15, 65) lands in the blue top-left texel and (45, 65) in the yellow
    // one beside it.
    checker = ui::load_ui_texture(context, "checker",
                                  ui::color_image_new({2, 2}, {blue, yellow, yellow, blue}), {});
    // Sixteen entries fill a 4 x 4 plane in blocks of two by two. Drawn 40 points wide from x 110,
    // each texel covers 10 points: (115, 65) falls in column 0 with entry 0, and (145, 65) in
    // column 3 with entry 1.
    const std::vector<std::uint8_t> indices{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0};
    auto image = std::make_shared<ui::IndexedImage>();
    image->plane = *ui::index_plane_from_bytes({4, 4}, indices);
    image->palette = {ui::Color32::rgba(255, 0, 255, 255), ui::Color32::rgba(0, 255, 255, 255)};
    // The texture begins as a single texel to obtain a handle, and the next call gives that handle
    // its indexed content.
    indexed = ui::load_ui_texture(context, "indexed", ui::color_image_new({1, 1}, {ui::Color32{}}), {});
    ui::set_ui_texture_indexed(*indexed, image, {});
    // Loaded but not drawn, so freeing it later cannot change the pixels that are compared.
    spare = ui::load_ui_texture(context, "spare", ui::color_image_new({1, 1}, {blue}), {});
  }
  void draw(ui::Ui& ui, const ui::FrameEnvironment&) override {
    const ui::Painter& painter = ui.painter();
    ui::painter_rect_filled(painter, {{10, 10}, {50, 40}}, ui::Color32::rgba(255, 0, 0, 255));
    ui::painter_image(painter, checker->id(), {{10, 60}, {50, 100}}, {{0, 0}, {1, 1}},
                      ui::Color32{0xffffffffU});
    ui::painter_image(painter, indexed->id(), {{110, 60}, {150, 100}}, {{0, 0}, {1, 1}},
                      ui::Color32{0xffffffffU});
    (void)ui::ui_label(ui, ui::widget_text_from_str("Pelmora"), 0);
  }
  std::optional<ui::TextureHandle> checker;
  std::optional<ui::TextureHandle> indexed;
  std::optional<ui::TextureHandle> spare;
};

// The app pointer refers to an object owned by the handler and must not be used once the handler
// is reset.
struct PictureHandler {
  std::unique_ptr<NativeAppHandler> handler;
  PictureApp* app = nullptr;
};

PictureHandler make_picture_handler() {
  PictureHandler made;
  made.handler = std::make_unique<NativeAppHandler>(
      "Pelmora", NativeWindowOptions{"Pelmora", 320, 240, 64, 48, false},
      [&made](const ui::UiContext&,
              RenderGpuContext&) -> std::expected<std::unique_ptr<ui::DesktopApp>, std::string> {
        auto app = std::make_unique<PictureApp>();
        made.app = app.get();
        return app;
      });
  made.handler->set_clipboard_available(false);
  made.handler->ensure_native_window();
  return made;
}

// The drawn frame as the window's back buffer holds it after the swap.
std::vector<std::uint8_t> window_pixels(NativeAppHandler& h, std::uint32_t& width, std::uint32_t& height) {
  // Both sizes are cleared first, and a failed size query gives an empty vector, so a caller must
  // check for that before reading a pixel.
  width = height = 0;
  if (!h.size_query(width, height)) return {};
  h.window()->make_current();
  // The window's own framebuffer must be bound before GL_BACK is chosen: that name belongs to the
  // default framebuffer and is an error while a framebuffer object is bound.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  return testing::read_back(width, height);
}

std::array<std::uint8_t, 4> pixel_at(const std::vector<std::uint8_t>& rows, std::uint32_t width,
                                     std::uint32_t x, std::uint32_t y) {
  // Rows follow one another with four bytes per pixel. In a picture 320 wide, (20, 20) starts at
  // (20 * 320 + 20) * 4 = 25680. The widening comes before the multiplication so that the product
  // is not limited to 32 bits. The position must lie inside the picture, as nothing here checks
  // it.
  const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
  return {rows[at], rows[at + 1], rows[at + 2], rows[at + 3]};
}

TEST_F(NativeAppTest, ALostContextIsMadeAnewAndTheNextFrameDrawsTheSamePixels) {
  auto [h, app] = make_picture_handler();
  ASSERT_NE(app, nullptr) << h->start_error().value_or("");
  ASSERT_TRUE(h->run_native_frame().has_value());
  // The very first frame uploads the textures; the second draws what every later frame draws.
  ASSERT_TRUE(h->run_native_frame().has_value());
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const auto before = window_pixels(*h, width, height);
  ASSERT_FALSE(before.empty());
  ASSERT_GE(width, 160U);
  ASSERT_GE(height, 120U);
  const float ppp = ui::display_scale(h->context());
  // The positions are written in points by the app and read in pixels here, so any other scale
  // would make the checks look in the wrong places.
  ASSERT_EQ(ppp, 1.0F) << "the pixel checks below assume one pixel per point";
  using P = std::array<std::uint8_t, 4>;
  EXPECT_EQ(pixel_at(before, width, 20, 20), (P{255, 0, 0, 255}));     // the rectangle
  EXPECT_EQ(pixel_at(before, width, 15, 65), (P{0, 0, 255, 255}));     // checker top-left
  EXPECT_EQ(pixel_at(before, width, 45, 65), (P{255, 255, 0, 255}));   // checker top-right
  EXPECT_EQ(pixel_at(before, width, 115, 65), (P{255, 0, 255, 255}));  // indexed, entry 0
  EXPECT_EQ(pixel_at(before, width, 145, 65), (P{0, 255, 255, 255}));  // indexed, entry 1
  EXPECT_EQ(pixel_at(before, width, 300, 220), (P{0, 0, 0, 255}));     // cleared

  // The id is kept because the handle is reset before the lost frame, and the test still has to
  // ask the renderer about the texture afterwards.
  const ui::TextureId spare = app->spare->id();
  ASSERT_TRUE(h->gpu()->renderer().texture_info(DrawTexture{spare}).has_value());
  const auto old_checker = h->gpu()->renderer().texture_info(DrawTexture{app->checker->id()});
  ASSERT_TRUE(old_checker.has_value());
  // The context is reported lost once; the spare texture is freed in that very frame.
  int resets = 1;
  // The first call compares 1 with 0 and reports a loss, and later calls see 0 or less and report
  // none. The frame after the lost one can therefore draw normally.
  h->reset_query = [&resets] { return resets-- > 0; };
  // Dropped before the frame so that its removal is still waiting when the loss is found. A
  // rebuild that ignored it would bring the texture back on the new context.
  app->spare.reset();
  // Clears earlier requests, so the redraw found after the lost frame must have been asked for
  // during it. Without such a request nothing would replace the picture that was not drawn.
  h->clear_redraw();
  const std::uint64_t frames = h->gpu()->renderer().frame_counter();
  const auto lost = h->run_native_frame();
  ASSERT_TRUE(lost.has_value()) << lost.error();
  EXPECT_EQ(h->gpu()->renderer().frame_counter(), frames) << "a lost frame draws nothing";
  EXPECT_TRUE(h->redraw_requested());
  EXPECT_FALSE(h->gpu()->renderer().texture_info(DrawTexture{spare}).has_value());
  // The held textures are on the new context again, the indexed one expanded on the GPU.
  const auto checker = h->gpu()->renderer().texture_info(DrawTexture{app->checker->id()});
  ASSERT_TRUE(checker.has_value());
  EXPECT_EQ(checker->width, 2U);
  const auto indexed = h->gpu()->renderer().texture_info(DrawTexture{app->indexed->id()});
  ASSERT_TRUE(indexed.has_value());
  EXPECT_TRUE(indexed->indexed);
  // The renderer's own white texture has no handle in the app, so it has to be restored separately
  // from the textures the app holds.
  EXPECT_TRUE(h->gpu()->renderer().texture_info(DrawTexture{WhiteTexture{}}).has_value());

  ASSERT_TRUE(h->run_native_frame().has_value());
  std::uint32_t width_after = 0;
  std::uint32_t height_after = 0;
  const auto after = window_pixels(*h, width_after, height_after);
  ASSERT_EQ(width_after, width);
  ASSERT_EQ(height_after, height);
  EXPECT_EQ(pixel_at(after, width, 115, 65), (P{255, 0, 255, 255}));
  std::size_t differing = 0;
  // Counts differing bytes, not pixels. The asserts above made both sizes equal, so indexing the
  // second picture by the length of the first stays in range.
  for (std::size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i] ? 1 : 0;
  EXPECT_EQ(differing, 0U);
  // The two pictures are written only on a mismatch, to show where the frames differ.
  if (differing != 0) {
    testing::write_png(testing::picture_path("lost_context_before.png"), width, height, before);
    testing::write_png(testing::picture_path("lost_context_after.png"), width, height, after);
  }
}

TEST_F(NativeAppTest, ALostContextWithoutAWindowEndsTheFrameAndStillFreesTextures) {
  auto [h, app] = make_picture_handler();
  ASSERT_NE(app, nullptr) << h->start_error().value_or("");
  ASSERT_TRUE(h->run_native_frame().has_value());
  const ui::TextureId spare = app->spare->id();
  ASSERT_TRUE(h->gpu()->renderer().texture_info(DrawTexture{spare}).has_value());
  // The window goes while the renderer stays; its context stays current for the renderer's work.
  std::unique_ptr<GlWindow> window = h->release_window();
  ASSERT_TRUE(window);
  // The renderer's calls act on whichever context is current, so the released window's context
  // must be current for the texture to be deleted there.
  window->make_current();
  h->reset_query = [] { return true; };
  ui::FrameOutput output;
  // The removal is placed in the output by hand because present is called directly, without a
  // frame that would have collected it.
  output.texture_changes.free_list.push_back(spare);
  const auto presented = h->present(output, 320, 240, 1.0F);
  ASSERT_FALSE(presented.has_value());
  EXPECT_EQ(presented.error(), "The graphics instance is absent");
  EXPECT_FALSE(h->gpu()->renderer().texture_info(DrawTexture{spare}).has_value());
  // Without a reset and without the window there is nothing to draw into.
  h->reset_query = [] { return false; };
  // The same output is used again, so the spare texture is named for removal a second time
  // although it is already gone. The missing window is still the error reported.
  const auto absent = h->present(output, 320, 240, 1.0F);
  ASSERT_FALSE(absent.has_value());
  EXPECT_EQ(absent.error(), "The native GPU surface is absent");
  // The renderer's objects belong to the released window's context: it goes after the handler.
  app = nullptr;
  // The handler is destroyed while the window and its context still exist. Dropping the window
  // first would leave the renderer deleting objects of a context that is gone.
  h.reset();
  window.reset();
}

TEST_F(NativeAppTest, TheWindowsContextReportsResetsWhereTheDriverCan) {
  RecordingApp* app = nullptr;
  auto h = make_handler(app);
  ASSERT_NE(app, nullptr);
  // The context asks for robust access and for reset notification. Mesa's software rasteriser
  // grants robust access; where the window system offers no reset notification (Xvfb's does not),
  // the context reports none and its reset status is never asked.
  h->window()->make_current();
  GLint flags = 0;
  // Starts at zero because a driver that does not know the query raises an error and leaves the
  // variable alone. Zero differs from GL_LOSE_CONTEXT_ON_RESET, so the test then expects no reset
  // reports.
  GLint strategy = 0;
  glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
  glGetIntegerv(GL_RESET_NOTIFICATION_STRATEGY, &strategy);
  // Reads off any errors the two queries raised, so that they are not taken for errors of the
  // calls that follow.
  while (glGetError() != GL_NO_ERROR) {
  }
  const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (renderer.find("llvmpipe") != std::string::npos) {
    EXPECT_NE(flags & GL_CONTEXT_FLAG_ROBUST_ACCESS_BIT, 0);
  }
  EXPECT_EQ(h->window()->reports_resets(), strategy == GL_LOSE_CONTEXT_ON_RESET);
  EXPECT_FALSE(h->window()->context_reset());
  // A context made anew keeps drawing and reports no reset of its own.
  ASSERT_TRUE(h->window()->renew_context().has_value());
  EXPECT_FALSE(h->window()->context_reset());
  // Renewing replaces only the context. The renderer's objects belonged to the old one, so they
  // must be rebuilt before a frame can draw.
  ASSERT_TRUE(h->gpu()->renderer().rebuild_gpu_objects().has_value());
  ASSERT_TRUE(h->run_native_frame().has_value());
}

TEST_F(NativeAppTest, AScaleChangeRescalesQueuedPointerPositionsButNotLineWheels) {
  RecordingApp* app = nullptr;
  auto h = make_handler(app);
  ASSERT_NE(app, nullptr);
  h->size_query = [](std::uint32_t& w, std::uint32_t& hh) { return w = 640, hh = 480, true; };
  ASSERT_TRUE(h->run_native_frame().has_value());
  // Read after one frame at the smaller size, so the events pushed next are in points of this
  // scale. The larger size then changes the scale before they are delivered.
  const float old_ppp = ui::display_scale(h->context());
  h->pending_input().events.push_back(ui::InputEvent::pointer_moved({100.0F, 60.0F}));
  h->pending_input().events.push_back(ui::InputEvent::wheel({0.0F, 8.0F}, ui::WheelUnit::Point));
  h->pending_input().events.push_back(ui::InputEvent::wheel({0.0F, 3.0F}, ui::WheelUnit::Line));
  h->size_query = [](std::uint32_t& w, std::uint32_t& hh) { return w = 1280, hh = 960, true; };
  ASSERT_TRUE(h->run_native_frame().has_value());
  const float new_ppp = ui::display_scale(h->context());
  ASSERT_NE(old_ppp, new_ppp);
  // A position in points is pixels divided by the scale, so keeping the same pixel means
  // multiplying by old over new. If the scale went from 1 to 2, the pointer at (100, 60) would
  // become (50, 30) and the wheel's 8 points would become 4, while 3 lines stay 3.
  const float factor = old_ppp / new_ppp;
  const auto& events = app->inputs.back().events;
  ASSERT_GE(events.size(), 3U);
  EXPECT_FLOAT_EQ(events[0].pos.x, 100.0F * factor);
  EXPECT_FLOAT_EQ(events[0].pos.y, 60.0F * factor);
  EXPECT_FLOAT_EQ(events[1].delta.y, 8.0F * factor);
  EXPECT_FLOAT_EQ(events[2].delta.y, 3.0F);
  ASSERT_TRUE(app->inputs.back().screen_rect.has_value());
  // The screen rectangle is in points of the new scale, so it agrees with the rescaled pointer
  // positions in the same input.
  EXPECT_FLOAT_EQ(app->inputs.back().screen_rect->max.x, 1280.0F / new_ppp);
}

// Stands in for the system's dialogs and answers at once. The counter is atomic because the test
// polls it while the dialog may be running on another thread; the other two fields are read only
// after the result has come back through a frame.
class CountingDialogs final : public NativeDialogs {
 public:
  ui::DialogResult pick_file(const ui::CommandPickFile& request) override {
    ++files;
    filters = request.extensions.size();
    had_folder = request.starting_folder.has_value();
    return {std::string("/tmp/chosen.txt")};
  }
  ui::DialogResult pick_folder(const ui::CommandPickFolder&) override { return {}; }
  std::atomic<int> files{0};
  // This value and the one below differ from what the test expects, so a request that did not
  // reach pick_file would show.
  std::size_t filters = 99;
  bool had_folder = true;
};

TEST_F(NativeAppTest, OneDialogAtATimeAndItsResultInOneFrame) {
  RecordingApp* app = nullptr;
  auto h = make_handler(app);
  ASSERT_NE(app, nullptr);
  auto dialogs = std::make_shared<CountingDialogs>();
  h->set_dialogs(dialogs);
  // The folder request arrives while the file dialog is still open, and the single result that
  // comes back is the file's path.
  h->execute_commands(
      {ui::CommandPickFile{"Open", "Maps", {}, std::string()}, ui::CommandPickFolder{"Folder", {}}});
  EXPECT_TRUE(h->dialog_open());
  // Waits up to 200 times 5 ms, about one second, for the dialog to start. The next loop runs
  // frames for about as long, since a result reaches the app only through a frame's input.
  for (int i = 0; i < 200 && dialogs->files == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::optional<ui::DialogResult> result;
  for (int i = 0; i < 200 && !result; ++i) {
    ASSERT_TRUE(h->run_native_frame().has_value());
    result = app->inputs.back().dialog_result;
    if (!result) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->path, std::optional<std::string>("/tmp/chosen.txt"));
  EXPECT_EQ(dialogs->files, 1);
  EXPECT_EQ(dialogs->filters, 0U);
  EXPECT_FALSE(dialogs->had_folder);  // an empty starting folder is none
  EXPECT_FALSE(h->dialog_open());
  // One more frame shows that the result is handed over once and does not stay in the input.
  ASSERT_TRUE(h->run_native_frame().has_value());
  EXPECT_FALSE(app->inputs.back().dialog_result.has_value());
}

// Without a dialog facility the dialog's answer says that no dialog could be shown, which is not a
// cancel.
TEST_F(NativeAppTest, WithoutDialogsTheAnswerSaysNoDialogCouldBeShown) {
  RecordingApp* app = nullptr;
  auto h = make_handler(app);
  ASSERT_NE(app, nullptr);
  h->set_dialogs(default_native_dialogs());
  h->execute_commands({ui::CommandPickFolder{"Folder", {}}});
  std::optional<ui::DialogResult> result;
  // Allows 400 tries of 5 ms, about two seconds. Frames have to run while waiting because the
  // answer is delivered in a frame's input.
  for (int i = 0; i < 400 && !result; ++i) {
    ASSERT_TRUE(h->run_native_frame().has_value());
    result = app->inputs.back().dialog_result;
    if (!result) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(result.has_value());
  // An empty path alone would read as a cancelled dialog, so the flag checked next is what tells
  // the two apart.
  EXPECT_FALSE(result->path.has_value());
  EXPECT_TRUE(result->unavailable);
  EXPECT_FALSE(h->dialog_open());
}

TEST_F(NativeAppTest, CloseStillRunsTheRestOfTheCommands) {
  RecordingApp* app = nullptr;
  auto h = make_handler(app);
  ASSERT_NE(app, nullptr);
  h->execute_commands(
      {ui::CommandClose{}, ui::CommandSetTitle{"After close"}, ui::CommandSetTextInput{true}});
  // Closing only sets a request, and the handler and its window stay usable. The new title shows
  // that the commands listed after the close were carried out.
  EXPECT_TRUE(h->exit_requested());
  EXPECT_STREQ(SDL_GetWindowTitle(h->window()->window()), "After close");
}

// Any sequence of window events, well formed or not, keeps the loop running: frames neither fail
// nor crash, with a text field taking what is typed, pasted and composed. The events come from a
// fixed seed: keys and modifiers of every value, texts of any bytes, compositions with any cursor,
// pointer positions and wheel deltas far off the window or not numbers at all, unknown buttons,
// every window event but the close request, and events of other windows.
TEST_F(NativeAppTest, NoEventSequenceStopsTheLoop) {
  TextFieldApp* app = nullptr;
  auto h = std::make_unique<NativeAppHandler>(
      "Pelmora", NativeWindowOptions{"Pelmora", 320, 240, 64, 48, false},
      [&app](const ui::UiContext&,
             RenderGpuContext&) -> std::expected<std::unique_ptr<ui::DesktopApp>, std::string> {
        auto made = std::make_unique<TextFieldApp>();
        app = made.get();
        return made;
      });
  h->set_clipboard_available(false);
  h->ensure_native_window();
  ASSERT_NE(app, nullptr);
  // The generator is an xorshift, which would stay at zero for good if it started there, so the
  // seed must not be zero. A fixed seed gives the same events on each run, which makes a failure
  // repeatable.
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  const std::uint32_t id = h->window()->id();
  const float odd[] = {NAN, INFINITY, -INFINITY, 1e30F, -1e30F, 0.0F, -0.5F, 3.25F};
  for (int i = 0; i < 4000; ++i) {
    // Cleared for each event, so no field of the previous one is carried over and the texts below
    // end in zero bytes.
    SDL_Event e{};
    const std::uint64_t r = next();
    // About one event in seventeen names a window id one above the handler's own.
    const std::uint32_t window = r % 17 == 0 ? id + 1 : id;
    // Of nine equally likely values, two give keys, two give texts, one each gives motion, wheel
    // and button, and the remaining two fall to the window events. The finer choices use higher
    // bits of the same number.
    switch (r % 9) {
      case 0:
      case 1:
        e.type = (r >> 8) % 2 == 0 ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = window;
        e.key.state = e.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = static_cast<Uint8>((r >> 9) % 2);
        // About a third of the key codes are arbitrary 32-bit values. The others stay below 128,
        // where the printable characters lie, so that ordinary typing is covered too.
        e.key.keysym.sym =
            (r >> 10) % 3 == 0 ? static_cast<SDL_Keycode>(next()) : static_cast<SDL_Keycode>((r >> 12) % 128);
        e.key.keysym.mod = static_cast<Uint16>(next());
        break;
      case 2:
      case 3: {
        e.type = (r >> 8) % 2 == 0 ? SDL_TEXTINPUT : SDL_TEXTEDITING;
        char* text = e.type == SDL_TEXTINPUT ? e.text.text : e.edit.text;
        // At most 30 bytes are written into SDL's 32-byte array, so the cleared remainder ends the
        // text. The bytes run from 1 to 255: a zero would cut the text short.
        const std::size_t length = (r >> 9) % 31;
        for (std::size_t k = 0; k < length; ++k) text[k] = static_cast<char>(next() % 255 + 1);
        if (e.type == SDL_TEXTINPUT) {
          e.text.windowID = window;
        } else {
          e.edit.windowID = window;
          // Start and length each run from -16 to 47, which covers negative values, positions
          // inside the text and positions past its end.
          e.edit.start = static_cast<Sint32>(next() % 64) - 16;
          e.edit.length = static_cast<Sint32>(next() % 64) - 16;
        }
        break;
      }
      case 4:
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window;
        // The x position can be any 32-bit value, while y stays between -100 and 499, so some
        // points are just outside the window and others far away.
        e.motion.x = static_cast<Sint32>(next());
        e.motion.y = static_cast<Sint32>(next() % 600) - 100;
        break;
      case 5:
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = window;
        e.wheel.preciseX = odd[(r >> 8) % 8];
        e.wheel.preciseY = odd[(r >> 11) % 8];
        e.wheel.direction = static_cast<Uint32>((r >> 14) % 2);
        break;
      case 6:
        e.type = (r >> 8) % 2 == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = window;
        e.button.button = static_cast<Uint8>(next());
        e.button.state = e.type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        break;
      default: {
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window;
        Uint8 kind = static_cast<Uint8>((r >> 8) % 20);
        // A close request properly ends the loop, so it is replaced by an expose event. Otherwise
        // the last check, that no exit was requested, would say nothing about the other events.
        if (kind == SDL_WINDOWEVENT_CLOSE) kind = SDL_WINDOWEVENT_EXPOSED;
        e.window.event = kind;
        break;
      }
    }
    h->handle_event(e);
    // A frame runs for events 0, 7, 14 and so on, so several events pile up between frames and are
    // delivered together.
    if (i % 7 == 0) {
      const auto frame = h->run_native_frame();
      ASSERT_TRUE(frame.has_value()) << frame.error();
    }
  }
  EXPECT_FALSE(h->exit_requested());
  EXPECT_FALSE(h->start_error().has_value());
}

TEST_F(NativeAppTest, TheLoopEndsWhenTheAppClosesAndReportsSetUpFailures) {
  RecordingApp* seen = nullptr;
  const auto ok = run_native_app(
      "Pelmora", {"Pelmora", 320, 240, 64, 48, false},
      [&seen](const ui::UiContext&,
              RenderGpuContext&) -> std::expected<std::unique_ptr<ui::DesktopApp>, std::string> {
        auto app = std::make_unique<RecordingApp>();
        // The app closes in its third update, which ends the loop from inside and counts as
        // success. Without it the app would ask for frames without end and the call would not
        // return.
        app->close_after = 3;
        seen = app.get();
        return app;
      });
  EXPECT_TRUE(ok.has_value()) << (ok ? "" : ok.error());
  const auto failed =
      run_native_app("Pelmora", {},
                     [](const ui::UiContext&,
                        RenderGpuContext&) -> std::expected<std::unique_ptr<ui::DesktopApp>, std::string> {
                       // The window exists by the time the constructor runs, but the app does not.
                       // Its message must come back from run_native_app word for word.
                       return std::unexpected(std::string("The page data is missing."));
                     });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "The page data is missing.");
}

// The returned callback keeps a reference to the caller's pointer, so that variable must still
// exist when the handler builds the app.
AppConstructor recording_constructor(RecordingApp*& app) {
  return [&app](const ui::UiContext&,
                RenderGpuContext&) -> std::expected<std::unique_ptr<ui::DesktopApp>, std::string> {
    auto made = std::make_unique<RecordingApp>();
    app = made.get();
    return made;
  };
}

TEST_F(NativeAppTest, CreatingTheWindowShowsItAndAGoneFactoryIsReportedUnwrapped) {
  RecordingApp* app = nullptr;
  NativeAppHandler h("Pelmora", NativeWindowOptions{"Pelmora", 320, 240, 64, 48, false},
                     recording_constructor(app));
  h.set_clipboard_available(false);
  // Cleared beforehand so that the redraw request found later must come from creating the window.
  h.clear_redraw();
  ASSERT_EQ(h.window(), nullptr);
  const auto created = h.create_native_window();
  ASSERT_TRUE(created.has_value()) << created.error();
  ASSERT_NE(h.window(), nullptr);
  EXPECT_NE(app, nullptr);
  EXPECT_NE(SDL_GetWindowFlags(h.window()->window()) & SDL_WINDOW_SHOWN, 0U);
  EXPECT_TRUE(h.redraw_requested());
  EXPECT_EQ(h.applied_cursor(), 255);
  // The limit is already in the pending input before any frame has run, so the app's first frame
  // can respect it.
  ASSERT_TRUE(h.pending_input().max_texture_side.has_value());
  EXPECT_EQ(*h.pending_input().max_texture_side, static_cast<float>(h.gpu()->renderer().max_texture_side()));

  // The factory is used once: without it the text is its own, not wrapped as a graphics failure,
  // and the handler's resume keeps it as the run's error.
  NativeAppHandler gone("Pelmora", NativeWindowOptions{"Pelmora", 320, 240, 64, 48, false}, AppConstructor{});
  const auto failed = gone.create_native_window();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "The native app was already initialized");
  NativeAppHandler resumed("Pelmora", NativeWindowOptions{"Pelmora", 320, 240, 64, 48, false},
                           AppConstructor{});
  // The earlier handler returned the error from create_native_window. This entry point returns
  // nothing, so it stores the text and asks the loop to end.
  resumed.ensure_native_window();
  EXPECT_EQ(resumed.start_error(), "The native app was already initialized");
  EXPECT_TRUE(resumed.exit_requested());
}

TEST_F(NativeAppTest, TheSurfaceIsConfiguredOnlyToANonZeroSize) {
  RecordingApp* app = nullptr;
  auto h = make_handler(app);
  struct Case {
    bool answers;
    std::uint32_t width;
    std::uint32_t height;
    bool configured;
  };
  // Both dimensions must be non-zero and the query must succeed. The last case writes a usable 300
  // x 200 but answers false, so its values must be ignored.
  const std::vector<Case> cases{
      {true, 300, 200, true}, {true, 0, 200, false}, {true, 300, 0, false}, {false, 300, 200, false}};
  for (const auto& c : cases) {
    h->size_query = [c](std::uint32_t& w, std::uint32_t& hh) {
      w = c.width;
      hh = c.height;
      return c.answers;
    };
    // The 7 and 9 mark the variables as untouched: a refused configuration has to leave the
    // caller's sizes as they were.
    std::uint32_t width = 7;
    std::uint32_t height = 9;
    EXPECT_EQ(h->configure_surface(width, height), c.configured) << c.width << " x " << c.height;
    EXPECT_EQ(width, c.configured ? c.width : 7U);
    EXPECT_EQ(height, c.configured ? c.height : 9U);
  }
  // Without a window there is no surface to configure.
  NativeAppHandler windowless("Pelmora", NativeWindowOptions{}, AppConstructor{});
  // The query itself answers with a good size, so the refusal below can only be due to the absent
  // window.
  windowless.size_query = [](std::uint32_t& w, std::uint32_t& hh) { return w = 300, hh = 200, true; };
  std::uint32_t width = 7;
  std::uint32_t height = 9;
  EXPECT_FALSE(windowless.configure_surface(width, height));
  EXPECT_EQ(width, 7U);
}

class BlankApp final : public ui::DesktopApp {
 public:
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui&, const ui::FrameEnvironment&) override {}
};

// Runs one frame straight on the context, without a window or a handler's frame, and tells whether
// its output holds an accessibility tree. The blank app keeps the page's own content out of the
// question.
bool frame_builds_a_tree(const ui::UiContext& context) {
  BlankApp app;
  bool first_pass = true;
  const ui::FrameEnvironment environment{};
  ui::FrameInput input;
  input.screen_rect = ui::Rect{{0, 0}, {320, 240}};
  return ui::run_ui_frame(context, std::move(input), {first_pass, app, environment})
      .accessibility_update.has_value();
}

TEST_F(NativeAppTest, AnInitialTreeRequestTurnsTheTreeOnForTheNextFrame) {
  // A handler without a window: nothing else has turned the accessibility switch on.
  NativeAppHandler h("Pelmora", NativeWindowOptions{}, AppConstructor{});
  // Events left in SDL's queue by earlier tests are discarded, so the loop below meets the request
  // and not something older.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  EXPECT_FALSE(frame_builds_a_tree(h.context()));
  h.clear_redraw();
  // The answer is that no tree is ready; the request waits in the event queue.
  EXPECT_FALSE(h.request_initial_tree().has_value());
  // Asking is not enough to switch the tree on: until the queued event has been handled, frames
  // still build none.
  EXPECT_FALSE(frame_builds_a_tree(h.context()));
  SDL_Event event;
  bool handled = false;
  while (SDL_PollEvent(&event) != 0) {
    h.handle_event(event);
    // SDL reserves the types from SDL_USEREVENT upwards for the application's own events, so this
    // shows that the request really travelled through the queue.
    handled = handled || event.type >= SDL_USEREVENT;
  }
  ASSERT_TRUE(handled);
  EXPECT_TRUE(h.redraw_requested());
  // The handler's part is the switch and the redraw request. The tree itself is built by the next
  // frame, which is run here by hand.
  EXPECT_TRUE(frame_builds_a_tree(h.context()));
}

}  // namespace
}  // namespace zk::render
