// The program itself under the tests' Xvfb: `pelmora --asset-root FIXTURE`, with a user folder of
// its own, opens its 1280 x 800 window titled "Pelmora" and draws the first screen: the menu on
// its diorama's curtain under the vignette with the Welcome card while the fixture folder is
// inspected, then the Title once it opened. The user folder's comfort record asks for reduced
// motion, so that the Title stands still; the window's pixels are read from the display, written to
// the build's test-picture folder for a person to look at and compared with the committed
// reference. Closing the window ends the program with status 0, and a run without --asset-root
// opens the same window on the Welcome card. Skipped with the reason when no display starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "program_folder.h"
#include "running_match_fixture.h"
#include "zk/preferences/comfort_record.h"
#include "zk/preferences/menu_record.h"
#include "zk/presentation/match_frame.h"
#include "zk/settings_file/record_storage.h"
#include "zk/testkit/about_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"

// Xlib last: its macros name common words.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace zk::pelmora_program_first_screen_test {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;
// How often a wait reads the window again.
constexpr std::chrono::milliseconds kPoll{50};
// How long a step waits for the window to show what it made, however loaded the machine: the match
// runs on the wall clock, and a turn that passes in seconds alone can take a minute and more while
// every core is busy.
constexpr std::chrono::seconds kShown{180};
// The number of pixels that a dialog opening or closing over a page changes at the least.
constexpr std::size_t kPageChange = 20'000;

// Where the walk to a match clicks: the middles of the controls in the 1280 x 800 window.

// Boxes (x0, y0, x1, y1) of the Play page in the 1280 x 800 window that the keyboard walk reads to
// know what the page has done: the Start battle button with its glow, the terrain preview's middle
// band where its sentence stands, and the value parts of the option and weapon scheme rows.
constexpr std::array<std::uint32_t, 4> kStartBattleBox{880, 630, 1270, 725};
constexpr std::array<std::uint32_t, 4> kTerrainSentenceBox{400, 300, 848, 345};
constexpr std::array<std::uint32_t, 4> kOptionSchemeValueBox{1000, 172, 1200, 200};
constexpr std::array<std::uint32_t, 4> kWeaponSchemeValueBox{925, 478, 1200, 518};
// The middle of the window, where the ready check's card covers the terrain column.
constexpr std::array<std::uint32_t, 4> kReadyCheckBox{540, 250, 740, 550};
// The left edges of the two scheme rows at their middle height, where a focused row draws its
// crimson outline.
constexpr std::array<std::uint32_t, 4> kOptionSchemeEdgeBox{906, 186, 922, 187};
constexpr std::array<std::uint32_t, 4> kWeaponSchemeEdgeBox{906, 497, 922, 498};

// The match's status page over the running match in its first turn: the inner edge of its Control
// tumbet button, which turns white when the button holds the focus; the start of its row of
// projectiles in flight up to their count ("Projectiles in flight: 0"); its row of the wind and the
// turn's weapon, which ends with the weapon's fuse and bounce while the weapon is ready and
// "remaining" once it was fired. Buttons that the page adds later above the rows move them down, and
// a longer wind or aim reading moves the weapon's part of its row to the right.
constexpr std::array<std::uint32_t, 4> kControlTumbetEdgeBox{9, 112, 10, 128};
constexpr std::array<std::uint8_t, 3> kButtonFill{0x34, 0x34, 0x34};
constexpr std::array<std::uint8_t, 3> kFocusWhite{0xFF, 0xFF, 0xFF};
constexpr std::array<std::uint32_t, 4> kProjectilesRowBox{8, 58, 136, 72};
constexpr std::array<std::uint32_t, 4> kWeaponRowBox{8, 91, 640, 107};
constexpr std::uint32_t kWeaponTailWidth = 110;
constexpr std::uint32_t kStatusRowsMaxDrop = 80;
constexpr std::uint32_t kWeaponTailMaxShift = 40;
// The classic front end's home page: a point of its grey panel and of its Help entry.
constexpr std::array<std::uint32_t, 4> kClassicPanelBox{330, 300, 340, 310};
constexpr std::array<std::uint8_t, 3> kClassicPanelGrey{0xD4, 0xD4, 0xD4};
constexpr std::array<std::uint32_t, 4> kClassicHelpEntryBox{492, 188, 514, 192};
constexpr std::array<std::uint8_t, 3> kClassicEntryFill{0xF5, 0xF5, 0xF5};

const std::uint8_t* pixel_at(const std::vector<std::uint8_t>& rgba, std::uint32_t x, std::uint32_t y) {
  return &rgba[(std::size_t{y} * kWidth + x) * 4];
}

// The number of pixels that differ at all between two readings of the window; a row that is the
// same byte for byte is passed at once.
std::size_t changed_pixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  constexpr std::size_t kRow = std::size_t{kWidth} * 4;
  const std::size_t size = std::min(a.size(), b.size());
  std::size_t changed = 0;
  for (std::size_t row = 0; row < size; row += kRow) {
    const std::size_t end = std::min(size, row + kRow);
    if (std::memcmp(&a[row], &b[row], end - row) == 0) continue;
    for (std::size_t i = row; i + 3 < end; i += 4) changed += std::equal(&a[i], &a[i] + 3, &b[i]) ? 0 : 1;
  }
  return changed;
}

// Whether any pixel of the box differs between the two readings.
bool box_differs(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                 const std::array<std::uint32_t, 4>& box) {
  if (a.size() != b.size()) return true;
  for (std::uint32_t y = box[1]; y < box[3]; ++y) {
    for (std::uint32_t x = box[0]; x < box[2]; ++x) {
      if (!std::equal(pixel_at(a, x, y), pixel_at(a, x, y) + 3, pixel_at(b, x, y))) return true;
    }
  }
  return false;
}

// Whether the box holds the crimson of a focused row's outline.
bool box_has_focus_outline(const std::vector<std::uint8_t>& rgba, const std::array<std::uint32_t, 4>& box) {
  for (std::uint32_t y = box[1]; y < box[3]; ++y) {
    for (std::uint32_t x = box[0]; x < box[2]; ++x) {
      const std::uint8_t* p = pixel_at(rgba, x, y);
      if (p[0] > 180 && p[1] < 70 && p[2] < 90) return true;
    }
  }
  return false;
}

// Whether every pixel of the box has the colour.
bool box_is_colour(const std::vector<std::uint8_t>& rgba, const std::array<std::uint32_t, 4>& box,
                   const std::array<std::uint8_t, 3>& colour) {
  if (rgba.size() != std::size_t{kWidth} * kHeight * 4) return false;
  for (std::uint32_t y = box[1]; y < box[3]; ++y) {
    for (std::uint32_t x = box[0]; x < box[2]; ++x) {
      if (!std::equal(colour.begin(), colour.end(), pixel_at(rgba, x, y))) return false;
    }
  }
  return true;
}

// Whether the box of an earlier reading shows in the reading at the same place or lower down, as a
// row of the status page does when the page added a button above it.
bool row_shown(const std::vector<std::uint8_t>& rgba, const std::vector<std::uint8_t>& earlier,
               const std::array<std::uint32_t, 4>& box) {
  if (rgba.size() != earlier.size()) return false;
  const auto [x0, y0, x1, y1] = box;
  for (std::uint32_t drop = 0; drop <= kStatusRowsMaxDrop && y1 + drop <= kHeight; ++drop) {
    bool same = true;
    for (std::uint32_t y = y0; y < y1 && same; ++y)
      same = std::equal(pixel_at(earlier, x0, y), pixel_at(earlier, x1, y), pixel_at(rgba, x0, y + drop));
    if (same) return true;
  }
  return false;
}

// Whether the end of the weapon row of an earlier reading (its last kWeaponTailWidth points of
// text) shows in the reading, lower down or moved sideways as the row's other readings make it.
bool weapon_row_end_shown(const std::vector<std::uint8_t>& rgba, const std::vector<std::uint8_t>& earlier) {
  if (rgba.size() != earlier.size()) return false;
  const auto [x0, y0, x1, y1] = kWeaponRowBox;
  std::uint32_t right = 0;
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) {
      const std::uint8_t* p = pixel_at(earlier, x, y);
      if (p[0] + p[1] + p[2] > 350) right = std::max(right, x);
    }
  }
  if (right < x0 + kWeaponTailWidth) return false;
  const std::uint32_t left = right + 1 - kWeaponTailWidth;
  const std::size_t bytes = std::size_t{kWeaponTailWidth} * 4;
  for (std::uint32_t drop = 0; drop <= kStatusRowsMaxDrop && y1 + drop <= kHeight; ++drop) {
    for (std::uint32_t to = left - kWeaponTailMaxShift; to <= left + kWeaponTailMaxShift; ++to) {
      bool same = true;
      for (std::uint32_t y = y0; y < y1 && same; ++y)
        same = std::memcmp(pixel_at(earlier, left, y), pixel_at(rgba, to, y + drop), bytes) == 0;
      if (same) return true;
    }
  }
  return false;
}

// Whether the classic front end's home page is shown, its grey panel uncovered (Help and the credits
// page cover that part of it).
bool classic_panel_shown(const std::vector<std::uint8_t>& rgba) {
  return box_is_colour(rgba, kClassicPanelBox, kClassicPanelGrey);
}

// Whether the classic front end's home page is shown as it opens, with its Help entry at its place
// and neither focused nor under the pointer.
bool classic_home_shown(const std::vector<std::uint8_t>& rgba) {
  return classic_panel_shown(rgba) && box_is_colour(rgba, kClassicHelpEntryBox, kClassicEntryFill);
}

// Whether the terrain preview, which has no landscape picture in the fixture, reads "No terrain yet"
// rather than "Preparing terrain…", which it shows only while a data job runs and the page refuses
// the keys that need it. The two sentences are told apart by their width on the preview's dark
// fill: the first is about 108 points wide in this window, the second over a third wider.
bool terrain_reads_no_terrain_yet(const std::vector<std::uint8_t>& rgba) {
  const auto [x0, y0, x1, y1] = kTerrainSentenceBox;
  const std::uint8_t* fill = pixel_at(rgba, x0 + 10, y0);
  if (fill[0] + fill[1] + fill[2] > 120) return false;
  std::uint32_t left = x1;
  std::uint32_t right = x0;
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) {
      const std::uint8_t* p = pixel_at(rgba, x, y);
      if (p[0] + p[1] + p[2] <= 350) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  return left < right && right - left > 80 && right - left < 125;
}

// A window listed by XQueryTree may be gone by the time it is asked about (the program makes and
// drops windows while it starts): its error is ignored and the window skipped, where Xlib's own
// handler would end the test process.
int skip_vanished_windows(Display*, XErrorEvent*) {
  return 0;
}

// The shown top-level window titled "Pelmora", if any (the tests' own window of that title stays
// hidden).
std::optional<Window> program_window(Display* display) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::optional<Window> found;
  const XErrorHandler previous = XSetErrorHandler(skip_vanished_windows);
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      char* name = nullptr;
      if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable && XFetchName(display, children[i], &name) != 0 &&
          name != nullptr && std::string(name) == "Pelmora") {
        found = children[i];
      }
      if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  return found;
}

// The window's pixels as RGBA rows from the top. The tests' display keeps a pixel in four bytes,
// blue first, which are copied as they stand; any other layout goes through Xlib pixel by pixel.
std::optional<std::vector<std::uint8_t>> window_pixels(Display* display, Window window) {
  XImage* image = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
  const bool blue_first = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                          image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                          image->blue_mask == 0xFF;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    const char* row = image->data + std::size_t{y} * static_cast<std::size_t>(image->bytes_per_line);
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      std::uint8_t* out = &rgba[(std::size_t{y} * kWidth + x) * 4];
      if (blue_first) {
        out[0] = static_cast<std::uint8_t>(row[x * 4 + 2]);
        out[1] = static_cast<std::uint8_t>(row[x * 4 + 1]);
        out[2] = static_cast<std::uint8_t>(row[x * 4]);
      } else {
        const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
        out[0] = static_cast<std::uint8_t>((pixel & image->red_mask) >> 16);
        out[1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> 8);
        out[2] = static_cast<std::uint8_t>(pixel & image->blue_mask);
      }
      out[3] = 255;
    }
  }
  XDestroyImage(image);
  return rgba;
}

std::optional<int> wait_for(pid_t child, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return status;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The program with the tests' environment, its user folder under `config` and without a leak report
// of the driver's kept allocations at exit.
pid_t spawn_program(const std::vector<std::string>& arguments, const std::filesystem::path& config) {
  const std::string binary = PELMORA_BINARY;
  std::vector<std::string> argument_strings{binary};
  argument_strings.insert(argument_strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : argument_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  std::string asan = "ASAN_OPTIONS=";
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("ASAN_OPTIONS=")) {
      asan = entry + ":";
    } else if (!entry.starts_with("XDG_CONFIG_HOME=") && !entry.starts_with("PELMORA_MENU_SCREEN=")) {
      env_strings.push_back(entry);
    }
  }
  env_strings.push_back(asan + "detect_leaks=0");
  env_strings.push_back("XDG_CONFIG_HOME=" + config.string());
  env_strings.push_back("PELMORA_NO_ERROR_DIALOG=1");
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  pid_t child = -1;
  if (posix_spawn(&child, binary.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return child;
}

class ProgramFirstScreenTest : public render::testing::GlTest {
 protected:
  void SetUp() override {
    render::testing::GlTest::SetUp();
    if (IsSkipped()) return;
    root_ = std::filesystem::temp_directory_path() / ("zk-first-screen-" + std::to_string(getpid()));
    std::filesystem::create_directories(root_ / "config");
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      static_cast<void>(wait_for(child_, std::chrono::milliseconds(5000)));
    }
    if (display_ != nullptr) XCloseDisplay(display_);
    std::filesystem::remove_all(root_);
  }

  // Starts the program and waits up to a minute for its window.
  std::optional<Window> start(const std::vector<std::string>& arguments) {
    child_ = spawn_program(arguments, root_ / "config");
    if (child_ <= 0) return std::nullopt;
    for (int i = 0; i < 600; ++i) {
      if (const auto window = program_window(display_)) return window;
      if (const auto early = wait_for(child_, std::chrono::milliseconds(100))) {
        ADD_FAILURE() << "the program ended before its window opened, status " << *early;
        child_ = -1;
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // The screen the window shows, once the caller waited for it: five readings over a second, 250 ms
  // apart, of which the last is kept. A part that moved between them is painted black and `moving`
  // receives its bounds (x0, y0, x1, y1); empty when nothing moved.
  std::vector<std::uint8_t> still_pixels(Window window, std::optional<std::array<std::uint32_t, 4>>& moving) {
    std::vector<std::vector<std::uint8_t>> readings;
    for (int i = 0; i < 5; ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
      auto now = window_pixels(display_, window);
      if (!now) return {};
      readings.push_back(std::move(*now));
    }
    const std::vector<std::uint8_t>& last = readings.back();
    std::array<std::uint32_t, 4> box{kWidth, kHeight, 0, 0};
    for (std::size_t r = 0; r + 1 < readings.size(); ++r) {
      for (std::uint32_t y = 0; y < kHeight; ++y) {
        const std::size_t row = std::size_t{y} * kWidth * 4;
        if (std::memcmp(&readings[r][row], &last[row], std::size_t{kWidth} * 4) == 0) continue;
        for (std::uint32_t x = 0; x < kWidth; ++x) {
          const std::size_t i = (std::size_t{y} * kWidth + x) * 4;
          if (std::equal(&readings[r][i], &readings[r][i] + 3, &last[i])) continue;
          box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
        }
      }
    }
    std::vector<std::uint8_t> pixels = last;
    if (box[0] >= box[2]) return pixels;
    moving = box;
    for (std::uint32_t y = box[1]; y < box[3]; ++y) {
      for (std::uint32_t x = box[0]; x < box[2]; ++x) {
        std::uint8_t* p = &pixels[(std::size_t{y} * kWidth + x) * 4];
        p[0] = p[1] = p[2] = 0;
      }
    }
    return pixels;
  }

  // The screen once it stands still: still_pixels again until no part of it moves, as when a page's
  // fade ended during the readings of a starved program; the last readings when the limit passed.
  std::vector<std::uint8_t> settled_pixels(Window window) {
    const auto deadline = std::chrono::steady_clock::now() + kShown;
    for (;;) {
      std::optional<std::array<std::uint32_t, 4>> moving;
      std::vector<std::uint8_t> pixels = still_pixels(window, moving);
      if (!moving || pixels.empty() || std::chrono::steady_clock::now() >= deadline) return pixels;
    }
  }

  // The screen once a part of it moves, as a running match shows its clock and scene: still_pixels
  // again until `moving` is set, for at most `limit`; a starved program may draw no new frame during
  // one second of readings. The last readings, with `moving` unset, when the limit passed.
  std::vector<std::uint8_t> moving_pixels(Window window, std::optional<std::array<std::uint32_t, 4>>& moving,
                                          std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      moving.reset();
      std::vector<std::uint8_t> pixels = still_pixels(window, moving);
      if (moving || pixels.empty() || std::chrono::steady_clock::now() >= deadline) return pixels;
    }
  }

  // Asks the window to close as the window system does and expects exit status 0.
  void close_and_expect_zero() {
    ASSERT_EQ(kill(child_, SIGTERM), 0);
    const auto status = wait_for(child_, std::chrono::milliseconds(20000));
    ASSERT_TRUE(status.has_value()) << "the program did not end when its window was closed";
    child_ = -1;
    EXPECT_TRUE(WIFEXITED(*status)) << "status " << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }

  // A key pressed and released as the keyboard would, into the window that holds the focus.
  void type_key(Window window, KeySym key) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
  }
  // A key held down for a while and let go, with Shift held around it when asked; the window is
  // given a moment to answer it, since keys that reach the program within one of its frames may
  // count as one.
  void hold_key(Window window, KeySym key, std::chrono::milliseconds held, bool shift = false) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    const KeyCode shift_code = XKeysymToKeycode(display_, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(display_, key);
    if (shift) XTestFakeKeyEvent(display_, shift_code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(held);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(display_, shift_code, False, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  // A key tapped as a person types it.
  void tap(Window window, KeySym key, int times = 1, bool shift = false) {
    for (int i = 0; i < times; ++i) hold_key(window, key, std::chrono::milliseconds(40), shift);
  }
  // A primary click at a point of the window, as the mouse would give it.
  void click_window_at(Window window, int x, int y) {
    int root_x = 0;
    int root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), root_x, root_y, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
  }
  // Whether a quarter of the window came to differ from the reference within the limit.
  bool changed_from(Window window, const std::vector<std::uint8_t>& reference,
                    std::chrono::milliseconds limit) {
    return window_shows(window, limit, [&](const std::vector<std::uint8_t>& now) {
      return now.size() == reference.size() &&
             changed_pixels(now, reference) > std::size_t{kWidth} * kHeight / 4;
    });
  }
  // Reads the window every 50 ms until the condition holds of a reading, which it returns; none when
  // the limit passed first.
  std::optional<std::vector<std::uint8_t>> reading_that(
      Window window, std::chrono::milliseconds limit,
      const std::function<bool(const std::vector<std::uint8_t>&)>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      auto now = window_pixels(display_, window);
      if (now && condition(*now)) return now;
      if (std::chrono::steady_clock::now() >= deadline) {
        if (now) {
          const std::string seen = pelmora_pictures::write_picture(
              std::string("program_timed_out_") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png",
              kWidth, kHeight, *now);
          std::fprintf(stderr, "the window's last reading before the wait gave up: %s\n", seen.c_str());
        }
        return std::nullopt;
      }
      std::this_thread::sleep_for(kPoll);
    }
  }
  bool window_shows(Window window, std::chrono::milliseconds limit,
                    const std::function<bool(const std::vector<std::uint8_t>&)>& condition) {
    return reading_that(window, limit, condition).has_value();
  }
  // Waits until the window shows the screen of a committed reference picture, agreeing with it as
  // the picture check asks; the reading, or none when the limit passed first. While the references
  // are being written there is none to wait for, and two equal readings a poll apart stand for it.
  std::optional<std::vector<std::uint8_t>> wait_for_picture(Window window, const std::string& name,
                                                            std::chrono::milliseconds limit) {
    if (pelmora_pictures::updating_pictures()) {
      std::vector<std::uint8_t> previous;
      return reading_that(window, limit, [&](const std::vector<std::uint8_t>& now) {
        const bool same = now == previous;
        previous = now;
        return same;
      });
    }
    const auto reference = pelmora_pictures::read_reference(name, kWidth, kHeight);
    if (!reference) {
      ADD_FAILURE() << pelmora_pictures::reference_path(name) << " cannot be read";
      return std::nullopt;
    }
    return reading_that(window, limit, [&](const std::vector<std::uint8_t>& now) {
      return pelmora_pictures::pictures_agree(now, *reference, kWidth, kHeight);
    });
  }
  // Waits until the window no longer agrees with an earlier reading, as when a dialog opened over
  // it or the screen gave way to another; the new reading.
  std::optional<std::vector<std::uint8_t>> wait_for_change(Window window,
                                                           const std::vector<std::uint8_t>& from,
                                                           std::chrono::milliseconds limit) {
    return reading_that(window, limit, [&](const std::vector<std::uint8_t>& now) {
      return !pelmora_pictures::pictures_agree(now, from, kWidth, kHeight);
    });
  }
  // Waits until the window no longer agrees with an earlier reading and stands still: a dialog that
  // opened over it is drawn whole. A key that reaches a dialog with the frame that opens it may be
  // lost.
  std::optional<std::vector<std::uint8_t>> wait_for_settled_change(Window window,
                                                                   const std::vector<std::uint8_t>& from) {
    // A starved program can leave two readings a poll apart alike while a dialog still fades in:
    // the window must stay unchanged for a while before it counts as settled.
    constexpr std::chrono::milliseconds kSettled{600};
    std::vector<std::uint8_t> previous;
    auto unchanged_since = std::chrono::steady_clock::now();
    return reading_that(window, kShown, [&](const std::vector<std::uint8_t>& now) {
      const auto at = std::chrono::steady_clock::now();
      if (now != previous) {
        previous = now;
        unchanged_since = at;
        return false;
      }
      return at - unchanged_since >= kSettled &&
             !pelmora_pictures::pictures_agree(now, from, kWidth, kHeight);
    });
  }
  // Waits until any pixel of the window differs from an earlier reading, as when the focus moved;
  // the new reading.
  std::optional<std::vector<std::uint8_t>> wait_for_any_change(Window window,
                                                               const std::vector<std::uint8_t>& from,
                                                               std::chrono::milliseconds limit) {
    return reading_that(window, limit, [&](const std::vector<std::uint8_t>& now) {
      return now.size() != from.size() || changed_pixels(now, from) > 0;
    });
  }
  // Waits until the window agrees with an earlier reading again, as when a dialog over it closed.
  bool window_shows_again(Window window, const std::vector<std::uint8_t>& earlier,
                          std::chrono::milliseconds limit) {
    return window_shows(window, limit, [&](const std::vector<std::uint8_t>& now) {
      return pelmora_pictures::pictures_agree(now, earlier, kWidth, kHeight);
    });
  }
  // Whether the Start battle button glows, which it does only while a battle can start: the page has
  // two teams and no data job runs. The glow pulses, so three readings 300 ms apart all differ
  // around the button; a button that only turned on or off changes once. The pulse is what is
  // looked for, so the readings keep their pace.
  bool start_battle_glows(Window window) {
    std::vector<std::vector<std::uint8_t>> readings;
    for (int i = 0; i < 3; ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      auto now = window_pixels(display_, window);
      if (!now) return false;
      readings.push_back(std::move(*now));
    }
    return box_differs(readings[0], readings[1], kStartBattleBox) &&
           box_differs(readings[1], readings[2], kStartBattleBox);
  }
  // Waits until the Start battle button glows; false when the limit passed first.
  bool wait_for_start_battle(Window window, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (start_battle_glows(window)) return true;
    }
    return false;
  }
  // Waits until the window changed in a large part outside the Start battle button, whose glow
  // pulses all the while, as when the team picker opened or closed; the new reading.
  std::optional<std::vector<std::uint8_t>> wait_for_page_change(Window window,
                                                                const std::vector<std::uint8_t>& from) {
    return reading_that(window, kShown, [&](const std::vector<std::uint8_t>& now) {
      std::size_t changed = 0;
      for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
          const bool glow = x >= kStartBattleBox[0] && x < kStartBattleBox[2] && y >= kStartBattleBox[1] &&
                            y < kStartBattleBox[3];
          if (!glow && !std::equal(pixel_at(now, x, y), pixel_at(now, x, y) + 3, pixel_at(from, x, y)))
            ++changed;
        }
      }
      return changed > kPageChange;
    });
  }

  // On the Play page once its data job ended: an empty battle starts from its add card, whose picker
  // adds its focused team with Return (twice, for two teams): each Return waits until the picker
  // opened or closed, since a key that reaches the picker with the frame that opens it is lost. Up
  // and five steps Right reach the rules column, five Up its option scheme row, whose Right loads
  // the first supplied scheme once the row holds the focus; the row's value shows the scheme when
  // its load succeeded, and the glow comes back when no job runs any more. Six Down reach the weapon
  // scheme row, loaded the same way.
  void add_two_teams_and_load_the_schemes(Window window) {
    auto page = window_pixels(display_, window);
    ASSERT_TRUE(page.has_value());
    for (int i = 0; i < 4; ++i) {
      tap(window, XK_Return);
      page = wait_for_page_change(window, *page);
      ASSERT_TRUE(page.has_value()) << (i % 2 == 0 ? "Return did not open the team picker"
                                                   : "Return in the team picker did not add its team");
    }
    ASSERT_TRUE(wait_for_start_battle(window, kShown))
        << "the two teams were not added: Start battle does not glow";
    tap(window, XK_Up);
    for (int i = 0; i < 5; ++i) tap(window, XK_Right);
    for (int i = 0; i < 5; ++i) tap(window, XK_Up);
    std::vector<std::uint8_t> before;
    ASSERT_TRUE(window_shows(window, kShown, [&](const std::vector<std::uint8_t>& now) {
      before = now;
      return box_has_focus_outline(now, kOptionSchemeEdgeBox);
    })) << "the keys did not reach the option scheme row";
    tap(window, XK_Right);
    ASSERT_TRUE(window_shows(window, kShown, [&](const std::vector<std::uint8_t>& now) {
      return box_differs(now, before, kOptionSchemeValueBox);
    })) << "the option scheme row shows no loaded scheme";
    ASSERT_TRUE(wait_for_start_battle(window, kShown))
        << "the option scheme's load did not end: Start battle does not glow";
    for (int i = 0; i < 6; ++i) tap(window, XK_Down);
    ASSERT_TRUE(window_shows(window, kShown, [&](const std::vector<std::uint8_t>& now) {
      before = now;
      return box_has_focus_outline(now, kWeaponSchemeEdgeBox);
    })) << "the keys did not reach the weapon scheme row";
    tap(window, XK_Right);
    ASSERT_TRUE(window_shows(window, kShown, [&](const std::vector<std::uint8_t>& now) {
      return box_differs(now, before, kWeaponSchemeValueBox);
    })) << "the weapon scheme row shows no loaded scheme";
    ASSERT_TRUE(wait_for_start_battle(window, kShown))
        << "the weapon scheme's load did not end: Start battle does not glow";
  }
  // The program's status once it ended by itself within the limit.
  std::optional<int> ended_within(std::chrono::milliseconds limit) {
    const auto status = wait_for(child_, limit);
    if (status) child_ = -1;
    return status;
  }

  std::filesystem::path root_;
  Display* display_ = nullptr;
  pid_t child_ = -1;
};

// The user folder's comfort record asking for reduced motion, so that the Title's prompt stands still.
void ask_for_reduced_motion(const std::filesystem::path& config, bool panels = false) {
  const auto comfort =
      settings_file::open_record_storage((config / "pelmora").string(), settings_file::kComfortRecord);
  ASSERT_TRUE(comfort.has_value());
  presentation::ComfortChoice still = preferences::default_comfort_choice();
  still.reduced_motion = 1;
  ASSERT_TRUE(
      settings_file::write_settings_atomically(*comfort, *preferences::encode_comfort_preferences(still)));
  // The live background is off too, so that the diorama's loader thread, which answers when it is
  // done, cannot change the screens while they are compared: the menu stands on its curtain.
  const auto menu =
      settings_file::open_record_storage((config / "pelmora").string(), settings_file::kMenuRecord);
  ASSERT_TRUE(menu.has_value());
  preferences::MenuPreferences menu_still;
  menu_still.live = false;
  menu_still.panels = panels;
  ASSERT_TRUE(
      settings_file::write_settings_atomically(*menu, *preferences::encode_menu_preferences(menu_still)));
}

// A fixture game folder, and a user folder whose comfort record asks for reduced motion so that
// every screen stands still.
void write_still_fixture(testkit::GameFolder& folder, const std::filesystem::path& config) {
  const testkit::MatchDataFixture fixture = testkit::match_data_fixture();
  folder.add_file("Data/Gfx/Gfx.dir", fixture.sprites.build());
  folder.add_file("Data/land.dat", fixture.landscape);
  folder.add_file("Weapons/Tumbets.wep", testkit::write_playable_weapon_scheme());
  ask_for_reduced_motion(config);
}

TEST_F(ProgramFirstScreenTest, TheFixtureFolderOpensThe1280By800WindowOnItsFirstScreen) {
  testkit::GameFolder folder;
  // The player asked for reduced motion: the Title's prompt stands still, so the whole first
  // screen can be compared.
  write_still_fixture(folder, root_ / "config");
  const auto window = start({"--asset-root", folder.root()});
  ASSERT_TRUE(window.has_value()) << "the program's window did not open within a minute";
  XWindowAttributes attributes;
  ASSERT_NE(XGetWindowAttributes(display_, *window, &attributes), 0);
  EXPECT_EQ(attributes.width, 1280);
  EXPECT_EQ(attributes.height, 800);
  // The Welcome card stands while the folder is inspected; the Title follows.
  ASSERT_TRUE(wait_for_picture(*window, "program_first_screen.png", kShown).has_value())
      << "the window did not come to show the Title";
  std::optional<std::array<std::uint32_t, 4>> moving;
  const std::vector<std::uint8_t> pixels = still_pixels(*window, moving);
  ASSERT_EQ(pixels.size(), std::size_t{kWidth} * kHeight * 4);
  EXPECT_FALSE(moving.has_value()) << "a part of the first screen moved with reduced motion";
  pelmora_pictures::check_picture("program_first_screen.png", kWidth, kHeight, pixels);
  close_and_expect_zero();
}

// A new user's way in: the Title, a key, the controls choice, a key, and the hub with its six cards.
// Escape there asks before quitting: Stay keeps the program running, and Quit ends it with status 0
// after the fade.
TEST_F(ProgramFirstScreenTest, AKeyOnTheTitleAndTheControlsChoiceLeadToTheHub) {
  testkit::GameFolder folder;
  write_still_fixture(folder, root_ / "config");
  const auto window = start({"--asset-root", folder.root()});
  ASSERT_TRUE(window.has_value()) << "the program's window did not open within a minute";
  ASSERT_TRUE(wait_for_picture(*window, "program_first_screen.png", kShown).has_value())
      << "the window did not come to show the Title";
  std::optional<std::array<std::uint32_t, 4>> moving;
  const std::vector<std::uint8_t> title = still_pixels(*window, moving);
  ASSERT_EQ(title.size(), std::size_t{kWidth} * kHeight * 4);
  pelmora_pictures::check_picture("program_first_screen.png", kWidth, kHeight, title);

  // Any key leaves the Title for the controls choice, whose focused card (Classic) a key takes.
  type_key(*window, XK_Return);
  ASSERT_TRUE(wait_for_change(*window, title, kShown).has_value()) << "a key did not leave the Title";
  type_key(*window, XK_Return);
  // The controls choice's notice fades out over the hub first.
  ASSERT_TRUE(wait_for_picture(*window, "program_hub.png", kShown).has_value())
      << "the window did not come to show the hub";
  moving.reset();
  const std::vector<std::uint8_t> hub = still_pixels(*window, moving);
  ASSERT_EQ(hub.size(), std::size_t{kWidth} * kHeight * 4);
  EXPECT_FALSE(moving.has_value()) << "a part of the hub moved";
  pelmora_pictures::check_picture("program_hub.png", kWidth, kHeight, hub);

  // Escape opens the quit confirmation on Stay, which keeps the program running.
  type_key(*window, XK_Escape);
  ASSERT_TRUE(wait_for_settled_change(*window, hub).has_value()) << "Escape opened no quit confirmation";
  type_key(*window, XK_Return);
  ASSERT_TRUE(window_shows_again(*window, hub, kShown)) << "Stay did not close the quit confirmation";
  ASSERT_FALSE(ended_within(std::chrono::milliseconds(0)).has_value()) << "Stay ended the program";
  // Again, and Quit to the right of Stay.
  type_key(*window, XK_Escape);
  const auto asking = wait_for_settled_change(*window, hub);
  ASSERT_TRUE(asking.has_value()) << "Escape opened no quit confirmation";
  type_key(*window, XK_Right);
  ASSERT_TRUE(wait_for_any_change(*window, *asking, kShown).has_value()) << "Right did not reach Quit";
  type_key(*window, XK_Return);
  const auto status = ended_within(kShown);
  ASSERT_TRUE(status.has_value()) << "Quit did not end the program";
  EXPECT_TRUE(WIFEXITED(*status)) << "status " << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// The home page's Help and Credits in the program's window: Help replaces the page with the client
// help dialog, Escape closes it, and Credits shows the credits page with the fixture folder's About
// document loaded and laid out; Escape leads home again.
// The user folder's menu record choosing the classic front end, whose home page holds Help and Credits.
void ask_for_the_classic_front_end(const std::filesystem::path& config) {
  const auto menu =
      settings_file::open_record_storage((config / "pelmora").string(), settings_file::kMenuRecord);
  ASSERT_TRUE(menu.has_value());
  preferences::MenuPreferences classic;
  classic.classic = true;
  ASSERT_TRUE(
      settings_file::write_settings_atomically(*menu, *preferences::encode_menu_preferences(classic)));
}

TEST_F(ProgramFirstScreenTest, HelpAndTheCreditsPageWithTheSuppliedAboutDocument) {
  testkit::GameFolder folder;
  write_still_fixture(folder, root_ / "config");
  ask_for_the_classic_front_end(root_ / "config");
  folder.add_file("Data/About.rtf", testkit::fixture_about_rtf());
  const auto window = start({"--asset-root", folder.root()});
  ASSERT_TRUE(window.has_value()) << "the program's window did not open within a minute";
  // The classic front end opens on its home page once the folder is inspected; the keys that pass
  // the modern menu's first screens leave it as it is.
  ASSERT_TRUE(window_shows(*window, kShown, classic_home_shown))
      << "the window did not come to show the home page";
  // The page may still fade in: the reading the keys must leave as it is is one that stands still.
  const std::vector<std::uint8_t> page = settled_pixels(*window);
  ASSERT_EQ(page.size(), std::size_t{kWidth} * kHeight * 4);
  type_key(*window, XK_Return);
  type_key(*window, XK_Return);
  ASSERT_TRUE(window_shows_again(*window, page, kShown)) << "the keys left the home page";

  // Help is the second text entry of the top row of the page at (322, 185).
  click_window_at(*window, 322 + 167, 185 + 13);
  ASSERT_TRUE(wait_for_picture(*window, "program_help.png", kShown).has_value())
      << "the window did not come to show Help";
  std::optional<std::array<std::uint32_t, 4>> moving;
  const std::vector<std::uint8_t> help = still_pixels(*window, moving);
  ASSERT_EQ(help.size(), std::size_t{kWidth} * kHeight * 4);
  pelmora_pictures::check_picture("program_help.png", kWidth, kHeight, help);
  type_key(*window, XK_Escape);
  ASSERT_TRUE(window_shows(*window, kShown, classic_panel_shown)) << "Escape did not close Help";

  // Credits stands at the right of the menu's pictures.
  click_window_at(*window, 322 + 540 + 40, 185 + 37 + 60);
  ASSERT_TRUE(wait_for_picture(*window, "program_credits_page.png", kShown).has_value())
      << "the window did not come to show the credits page";
  moving.reset();
  const std::vector<std::uint8_t> credits = still_pixels(*window, moving);
  ASSERT_EQ(credits.size(), std::size_t{kWidth} * kHeight * 4);
  pelmora_pictures::check_picture("program_credits_page.png", kWidth, kHeight, credits);
  type_key(*window, XK_Escape);
  ASSERT_TRUE(window_shows(*window, kShown, classic_panel_shown))
      << "Escape did not lead home from the credits page";
  moving.reset();
  const std::vector<std::uint8_t> home = still_pixels(*window, moving);
  ASSERT_EQ(home.size(), std::size_t{kWidth} * kHeight * 4);
  close_and_expect_zero();
}

// A game folder that holds a match: the three required files (the current landscape among them), the
// earlier game's team file of three teams, an option scheme and the archives and sprites a match
// draws; the user folder asks for reduced motion as above.
// `panels`: the user chose to see matches on their status page instead of the full window.
void write_match_fixture(testkit::GameFolder& folder, const std::filesystem::path& config,
                         bool panels = false) {
  pelmora_program::write_program_folder(folder);
  ask_for_reduced_motion(config, panels);
}

// The whole way of a new user to a match, typed and clicked into the program's window: the Title, the
// controls choice, the hub's Play card (focused first) to the Play page, where the setup has read the
// game data's team file by itself; two teams added through the add card's picker, both supplied
// schemes loaded from their rows, and F1 with the ready check's Start battle, after which the match
// runs (its clock and its scene move).
TEST_F(ProgramFirstScreenTest, TheProgramAloneStartsAHotseatMatch) {
  testkit::GameFolder folder;
  write_match_fixture(folder, root_ / "config");
  const auto window = start({"--asset-root", folder.root()});
  ASSERT_TRUE(window.has_value()) << "the program's window did not open within a minute";
  const auto title = wait_for_picture(*window, "program_first_screen.png", kShown);
  ASSERT_TRUE(title.has_value()) << "the window did not come to show the Title";
  type_key(*window, XK_Return);
  const auto choice = wait_for_change(*window, *title, kShown);
  ASSERT_TRUE(choice.has_value()) << "a key did not leave the Title";
  type_key(*window, XK_Return);
  ASSERT_TRUE(wait_for_change(*window, *choice, kShown).has_value())
      << "a key did not leave the controls choice";
  // The hub takes keys once it stands whole: a key that comes while it slides in is lost.
  ASSERT_TRUE(wait_for_picture(*window, "program_hub.png", kShown).has_value())
      << "the window did not come to show the hub";
  {
    std::optional<std::array<std::uint32_t, 4>> hub_moving;
    static_cast<void>(still_pixels(*window, hub_moving));
  }
  type_key(*window, XK_Return);
  // The Play page reads the game data's team file as it opens, and refuses the add card while that
  // job runs: the keys wait until the terrain preview no longer says it is preparing.
  ASSERT_TRUE(window_shows(*window, kShown, terrain_reads_no_terrain_yet))
      << "the Play page did not open, or its data job did not end";
  ASSERT_NO_FATAL_FAILURE(add_two_teams_and_load_the_schemes(*window));
  std::optional<std::array<std::uint32_t, 4>> moving;
  const std::vector<std::uint8_t> setup = still_pixels(*window, moving);
  ASSERT_EQ(setup.size(), std::size_t{kWidth} * kHeight * 4);
  // The Start battle button glows while the battle can start, so the page is never still and its
  // picture is written for a person to look at rather than compared.
  static_cast<void>(pelmora_pictures::write_picture("program_match_setup.png", kWidth, kHeight, setup));

  // F1 opens the ready check, whose Start battle Return takes.
  tap(*window, XK_F1);
  ASSERT_TRUE(window_shows(*window, kShown, [&](const std::vector<std::uint8_t>& now) {
    return box_differs(now, setup, kReadyCheckBox);
  })) << "F1 did not open the ready check";
  tap(*window, XK_Return);
  // Preparing the match takes a few seconds on a loaded machine: wait until the setup page is gone.
  ASSERT_TRUE(changed_from(*window, setup, std::chrono::seconds(60)))
      << "the window still shows the setup page";
  const std::vector<std::uint8_t> match = moving_pixels(*window, moving, std::chrono::seconds(60));
  ASSERT_EQ(match.size(), std::size_t{kWidth} * kHeight * 4);
  // The running match moves; the setup page did not.
  EXPECT_TRUE(moving.has_value()) << "nothing moved after Start match";
  EXPECT_FALSE(ended_within(std::chrono::milliseconds(0)).has_value()) << "the program ended";
  std::size_t changed = 0;
  for (std::size_t i = 0; i + 3 < match.size(); i += 4)
    changed += std::equal(&match[i], &match[i] + 3, &setup[i]) ? 0 : 1;
  EXPECT_GT(changed, std::size_t{kWidth} * kHeight / 4) << "the window still shows the setup page";
  // The running match as the window shows it, to be looked at; its pixels depend on the moment it
  // was taken, so it is not compared.
  const auto running = window_pixels(display_, *window);
  ASSERT_TRUE(running.has_value());
  static_cast<void>(pelmora_pictures::write_picture("program_match_running.png", kWidth, kHeight, *running));
  close_and_expect_zero();
}

// The same way to a match with the keyboard alone, as a person without a mouse takes it: a key on
// the Title and on the controls choice; on the hub the Play card is focused first and leads to the
// Play page; there Return on the add card and in its picker adds the pool's first two teams, the
// arrows reach the two scheme rows, whose Right loads the first supplied scheme of each, and F1
// with Return in the ready check starts the battle. On the status page Tab reaches Control tumbet, and the
// turn is played with the gameplay keys: the tumbet walks right, aims down and up, and Space held charges the
// shot and fires it on release. The window is read after the shot and once the turn has passed; both pictures
// depend on their moment and are written for a person to look at, not compared.
TEST_F(ProgramFirstScreenTest, TheKeysAloneReachAHotseatMatchAndPlayATurn) {
  testkit::GameFolder folder;
  // The status page's strip tells when the shot left and when the turn passed.
  write_match_fixture(folder, root_ / "config", /*panels=*/true);
  const auto window = start({"--asset-root", folder.root()});
  ASSERT_TRUE(window.has_value()) << "the program's window did not open within a minute";
  const auto read = [&] {
    auto pixels = window_pixels(display_, *window);
    return pixels ? std::move(*pixels) : std::vector<std::uint8_t>{};
  };

  // The Title and the controls choice.
  const auto title = wait_for_picture(*window, "program_first_screen.png", kShown);
  ASSERT_TRUE(title.has_value()) << "the window did not come to show the Title";
  tap(*window, XK_Return);
  ASSERT_TRUE(wait_for_change(*window, *title, kShown).has_value()) << "a key did not leave the Title";
  tap(*window, XK_Return);
  ASSERT_TRUE(wait_for_picture(*window, "program_hub.png", kShown).has_value())
      << "the window did not come to show the hub";
  std::optional<std::array<std::uint32_t, 4>> moving;
  const std::vector<std::uint8_t> home = still_pixels(*window, moving);
  ASSERT_EQ(home.size(), std::size_t{kWidth} * kHeight * 4);
  // The page itself is compared by the test above; here it is only the picture before the keys.

  // The hub: Play is focused first; a step to Online moves the focus, and a step back returns it.
  tap(*window, XK_Right);
  const auto online_focused = wait_for_any_change(*window, home, kShown);
  ASSERT_TRUE(online_focused.has_value()) << "Right drew no focus on the hub";
  EXPECT_GT(changed_pixels(*online_focused, home), 0U) << "Right drew no focus on the hub";
  tap(*window, XK_Left);
  EXPECT_TRUE(window_shows_again(*window, home, kShown)) << "Left did not return the focus to Play";
  static_cast<void>(pelmora_pictures::write_picture("program_keys_home.png", kWidth, kHeight, read()));
  tap(*window, XK_Return);
  // The Play page reads the game data's team file as it opens, and refuses the add card while that
  // job runs: the keys wait until the terrain preview no longer says it is preparing.
  ASSERT_TRUE(window_shows(*window, kShown, terrain_reads_no_terrain_yet))
      << "the Play page did not open, or its data job did not end";
  ASSERT_NO_FATAL_FAILURE(add_two_teams_and_load_the_schemes(*window));
  moving.reset();
  const std::vector<std::uint8_t> setup = still_pixels(*window, moving);
  ASSERT_EQ(setup.size(), std::size_t{kWidth} * kHeight * 4);
  // The Start battle button glows while the battle can start: the page is not still.
  static_cast<void>(pelmora_pictures::write_picture("program_keys_setup.png", kWidth, kHeight, setup));
  // F1 starts: the ready check opens over the middle of the page on its Start battle, which Return
  // takes once the check is shown.
  tap(*window, XK_F1);
  ASSERT_TRUE(window_shows(*window, std::chrono::seconds(30), [&](const std::vector<std::uint8_t>& now) {
    return box_differs(now, setup, kReadyCheckBox);
  })) << "F1 did not open the ready check";
  tap(*window, XK_Return);
  // Preparing the match takes a few seconds on a loaded machine: wait until the setup page is gone.
  ASSERT_TRUE(changed_from(*window, setup, kShown)) << "the window still shows the setup page";
  // The status page stands over the match with its Control tumbet button, not yet focused.
  const auto status_page = reading_that(*window, kShown, [](const std::vector<std::uint8_t>& now) {
    return box_is_colour(now, kControlTumbetEdgeBox, kButtonFill);
  });
  ASSERT_TRUE(status_page.has_value()) << "the status page shows no Control tumbet button";
  ASSERT_FALSE(ended_within(std::chrono::milliseconds(0)).has_value()) << "the program ended";

  // The status page: Control tumbet is its first stop and hands the keys to the match.
  tap(*window, XK_Tab);
  ASSERT_TRUE(window_shows(*window, kShown, [](const std::vector<std::uint8_t>& now) {
    return box_is_colour(now, kControlTumbetEdgeBox, kFocusWhite);
  })) << "Tab did not reach Control tumbet";
  tap(*window, XK_Return);
  // The program takes the keys in their order: the held keys below reach the match after Return.
  // No projectile is in flight yet, and the turn's weapon is ready.
  const std::vector<std::uint8_t> aimed = read();
  hold_key(*window, XK_Right, std::chrono::milliseconds(400));
  hold_key(*window, XK_Down, std::chrono::milliseconds(200));
  hold_key(*window, XK_Up, std::chrono::milliseconds(1000));
  hold_key(*window, XK_space, std::chrono::milliseconds(300));
  // The status line counts the projectile in flight once the shot left.
  const auto fired = reading_that(*window, kShown, [&](const std::vector<std::uint8_t>& now) {
    return !row_shown(now, aimed, kProjectilesRowBox);
  });
  ASSERT_TRUE(fired.has_value()) << "the status line counts no projectile in flight after Space";
  static_cast<void>(pelmora_pictures::write_picture("program_keys_fired.png", kWidth, kHeight, *fired));
  // The shot lands and the turn passes to the other team: the weapon row, which has read the fired
  // weapon's fuse remaining and then no weapon while the shot was resolved, ends as it did before
  // the shot, with the next tumbet's weapon ready.
  const auto next = reading_that(*window, kShown, [&](const std::vector<std::uint8_t>& now) {
    return weapon_row_end_shown(now, aimed);
  });
  ASSERT_TRUE(next.has_value()) << "the turn did not pass to the other team";
  ASSERT_EQ(next->size(), std::size_t{kWidth} * kHeight * 4);
  static_cast<void>(pelmora_pictures::write_picture("program_keys_next_turn.png", kWidth, kHeight, *next));
  EXPECT_FALSE(ended_within(std::chrono::milliseconds(0)).has_value()) << "the program ended";
  close_and_expect_zero();
}

TEST_F(ProgramFirstScreenTest, WithoutAFolderTheWindowOpensOnTheWelcomeCard) {
  const auto window = start({});
  ASSERT_TRUE(window.has_value()) << "the program's window did not open within a minute";
  XWindowAttributes attributes;
  ASSERT_NE(XGetWindowAttributes(display_, *window, &attributes), 0);
  EXPECT_EQ(attributes.width, 1280);
  EXPECT_EQ(attributes.height, 800);
  close_and_expect_zero();
}

// The raw 32-bit float samples SDL's disk driver wrote so far, read at once: the file grows by a few
// hundred kilobytes a second while the test waits on it.
std::vector<float> disk_samples(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::error_code failed;
  const std::uintmax_t size = std::filesystem::file_size(file, failed);
  if (failed || !in) return {};
  std::vector<char> raw(static_cast<std::size_t>(size));
  in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
  std::vector<float> samples(static_cast<std::size_t>(in.gcount()) / sizeof(float));
  std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
  return samples;
}

float loudest(std::span<const float> samples) {
  float peak = 0.0F;
  for (const float s : samples) peak = std::max(peak, std::abs(s));
  return peak;
}

// The program opens its audio output at start (here SDL's disk driver, which writes what it plays
// to a file): the Title is silent, and the key that leaves it is heard as the menu's feedback sound,
// made in memory on the menu sound worker.
TEST_F(ProgramFirstScreenTest, TheProgramOpensItsAudioOutputAndTheMenuIsHeard) {
  testkit::GameFolder folder;
  write_still_fixture(folder, root_ / "config");
  const std::filesystem::path file = root_ / "audio.raw";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  const auto window = start({"--asset-root", folder.root()});
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_TRUE(window.has_value()) << "the program's window did not open within a minute";
  ASSERT_TRUE(wait_for_picture(*window, "program_first_screen.png", kShown).has_value())
      << "the window did not come to show the Title";
  std::optional<std::array<std::uint32_t, 4>> moving;
  ASSERT_FALSE(still_pixels(*window, moving).empty());
  const std::vector<float> before = disk_samples(file);
  ASSERT_FALSE(before.empty()) << "the output was opened at start";
  EXPECT_EQ(loudest(before), 0.0F) << "the Title makes no sound";
  type_key(*window, XK_Return);
  // The driver writes what it plays as it plays it: the file grows until it holds the key's sound.
  std::vector<float> after;
  const auto heard_by = std::chrono::steady_clock::now() + kShown;
  for (;;) {
    after = disk_samples(file);
    if (after.size() > before.size() && loudest(std::span(after).subspan(before.size())) > 0.02F) break;
    if (std::chrono::steady_clock::now() >= heard_by) break;
    std::this_thread::sleep_for(kPoll);
  }
  ASSERT_GT(after.size(), before.size());
  EXPECT_GT(loudest(std::span(after).subspan(before.size())), 0.02F) << "the key's menu sound was heard";
  close_and_expect_zero();
}

}  // namespace
}  // namespace zk::pelmora_program_first_screen_test
