// The SDL window and its OpenGL core context, and the window icon the program draws for itself.
#include "zk/render/gl_window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zk::render {
namespace {

constexpr int kGlMajor = 4;
constexpr int kGlMinor = 3;

// A point on the icon's drawing plane, which runs from 0 to 512 on both axes with y growing
// downward.
struct IconPoint {
  double x, y;
};

// Flattens three joined cubic Bezier curves into a line of 97 points: the start and 32 steps for
// each curve.
std::vector<IconPoint> icon_body() {
  constexpr std::array<std::array<IconPoint, 4>, 3> segments{{
      {{{96, 330}, {140, 200}, {210, 200}, {236, 300}}},
      {{{236, 300}, {262, 400}, {330, 410}, {372, 290}}},
      {{{372, 290}, {414, 170}, {420, 170}, {440, 196}}},
  }};
  std::vector<IconPoint> points{{96, 330}};
  for (const auto& s : segments) {
    // Starts at 1 because step 0 would repeat the end of the previous curve.
    for (int step = 1; step <= 32; ++step) {
      const double t = step / 32.0;
      const double u = 1.0 - t;
      const double a = u * u * u;
      const double b = 3.0 * u * u * t;
      const double c = 3.0 * u * t * t;
      const double d = t * t * t;
      points.push_back({a * s[0].x + b * s[1].x + c * s[2].x + d * s[3].x,
                        a * s[0].y + b * s[1].y + c * s[2].y + d * s[3].y});
    }
  }
  return points;
}

// Projects the point on each segment and keeps the smallest distance. For the segment (0,0) to
// (10,0) and the point (13,4), t is 1.3, held to 1, and the distance is 5. A line with fewer than
// two points gives infinity.
double distance_to_polyline(const std::vector<IconPoint>& line, double x, double y) {
  double best = INFINITY;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const double ax = line[i].x;
    const double ay = line[i].y;
    const double dx = line[i + 1].x - ax;
    const double dy = line[i + 1].y - ay;
    const double length = dx * dx + dy * dy;
    // A segment of no length counts as its start point, which avoids a division by zero.
    double t = length > 0.0 ? ((x - ax) * dx + (y - ay) * dy) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
  }
  return best;
}

// The layers are tested from front to back and the first match wins: a small dot, the striped
// body, its dark outline from 42 to 56 units off the line, a disc, then the background. Reordering
// the tests would hide layers.
std::array<double, 3> icon_colour(const std::vector<IconPoint>& body, double x, double y) {
  constexpr std::array<double, 3> kInk{29, 20, 70};
  if (std::hypot(x - 436.0, y - 200.0) <= 11.0) return kInk;
  const double d = distance_to_polyline(body, x, y);
  if (d <= 42.0) {
    // Measures along a direction tilted by 18 degrees, which gives slanted stripes that repeat
    // every 64 units, the first 20 of them in the darker pink.
    double band = std::fmod(x * 0.95105654 - y * 0.309017, 64.0);
    // The remainder keeps the sign of its input, so -10 has to become 54 for the pattern to
    // continue evenly across zero.
    if (band < 0.0) band += 64.0;
    return band < 20.0 ? std::array<double, 3>{255, 95, 162} : std::array<double, 3>{255, 126, 182};
  }
  if (d <= 56.0) return kInk;
  if (std::hypot(x - 256.0, y - 256.0) <= 200.0) return {127, 112, 240};
  return {108, 92, 231};
}

std::uint8_t to_byte(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
}

// The attributes of every context the window gets: OpenGL 4.3 core, double-buffered 8-bit RGB
// without depth or sRGB encoding, and with `robust` the driver's reset notification (a reset loses
// the context and says so) together with robust buffer access.
void set_context_attributes(bool robust) {
  // SDL keeps these values globally and applies them to later windows and contexts, so each call
  // writes every one of them, including those that switch robustness off.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kGlMajor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kGlMinor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, robust ? SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG : 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION,
                      robust ? SDL_GL_CONTEXT_RESET_LOSE_CONTEXT : SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
}

// Whether the current context reports resets: the reset status query exists and the context was
// made to lose itself on a reset. Elsewhere a reset goes unreported and the query is never asked.
bool context_reports_resets() {
  // The reset status query belongs to core OpenGL from 4.5 on; below that one of the two
  // extensions has to supply it.
  if (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_KHR_robustness") &&
      !epoxy_has_gl_extension("GL_ARB_robustness")) {
    return false;
  }
  GLint strategy = 0;
  glGetIntegerv(GL_RESET_NOTIFICATION_STRATEGY, &strategy);
  // Clears any error the query raised, so that it is not blamed on a later call. If the query
  // failed, strategy is still 0 and the answer is no.
  while (glGetError() != GL_NO_ERROR) {
  }
  return strategy == GL_LOSE_CONTEXT_ON_RESET;
}

// A context for the window, made current: with reset notification where the driver offers it, else
// an ordinary one. Null with SDL's error set when neither can be made.
SDL_GLContext create_context(SDL_Window* window, bool& reports_resets, bool& synchronised) {
  set_context_attributes(true);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    set_context_attributes(false);
    context = SDL_GL_CreateContext(window);
  }
  // Puts the ordinary attributes back whichever attempt succeeded, so the robust ones do not carry
  // over to whatever is created next.
  set_context_attributes(false);
  if (context == nullptr) return nullptr;
  SDL_GL_MakeCurrent(window, context);
  // Adaptive vertical synchronisation where the driver offers it, else plain vertical
  // synchronisation: the relaxed first-in-first-out presentation of the window surface.
  if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  // Some drivers (software rendering on a virtual display among them) offer neither: their swap
  // returns at once.
  synchronised = SDL_GL_GetSwapInterval() != 0;
  // Asks the driver through the current context, so it has to follow SDL_GL_MakeCurrent.
  reports_resets = context_reports_resets();
  return context;
}

}  // namespace

// Takes 16 samples per pixel. The colour is the average of the samples inside the icon's shape and
// the alpha is their share, so the colour is not multiplied by alpha and edges do not darken.
std::vector<std::uint8_t> window_icon_rgba() {
  const auto body = icon_body();
  std::vector<std::uint8_t> pixels;
  pixels.reserve(kWindowIconSide * kWindowIconSide * 4);
  for (int r = 0; r < kWindowIconSide; ++r) {
    for (int c = 0; c < kWindowIconSide; ++c) {
      std::array<double, 3> sum{};
      int counted = 0;
      for (int l = 0; l < 4; ++l) {
        for (int k = 0; k < 4; ++k) {
          const double x = (4.0 * c + l + 0.5) * 2.0;
          const double y = (4.0 * r + k + 0.5) * 2.0;
          // The distance beyond an inner square of half-width 144; together with the radius of 112
          // (12544 is its square) this makes a rounded square from 0 to 512. The sample (1,1) is
          // 111 beyond on both axes, and 24642 exceeds 12544, so it lies outside.
          const double mx = std::max(std::fabs(x - 256.0) - 144.0, 0.0);
          const double my = std::max(std::fabs(y - 256.0) - 144.0, 0.0);
          if (mx * mx + my * my > 12544.0) continue;
          const auto colour = icon_colour(body, x, y);
          for (int i = 0; i < 3; ++i) sum[i] += colour[i] / 255.0;
          ++counted;
        }
      }
      // Avoids dividing by zero and still writes four bytes, which keeps the following pixels in
      // place.
      if (counted == 0) {
        pixels.insert(pixels.end(), {0, 0, 0, 0});
        continue;
      }
      for (int i = 0; i < 3; ++i) pixels.push_back(to_byte(255.0 * sum[i] / counted));
      // Eight of 16 samples inside give 127.5, stored as 128.
      pixels.push_back(to_byte(255.0 * counted / 16.0));
    }
  }
  return pixels;
}

// Builds the window first and its context second; each failure returns SDL's message and releases
// the window if it already exists.
std::expected<std::unique_ptr<GlWindow>, std::string> GlWindow::create(const GlWindowOptions& options) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return std::unexpected(std::string(SDL_GetError()));
  }
  // Has to precede SDL_CreateWindow, because the window's pixel format is chosen from these
  // attributes.
  set_context_attributes(false);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (options.maximized) flags |= SDL_WINDOW_MAXIMIZED;
  SDL_Window* window =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                       static_cast<int>(options.width), static_cast<int>(options.height), flags);
  if (window == nullptr) return std::unexpected(std::string(SDL_GetError()));
  SDL_SetWindowMinimumSize(window, static_cast<int>(options.min_width), static_cast<int>(options.min_height));
  if (options.icon) {
    auto icon = window_icon_rgba();
    // The surface borrows the pixels of icon and does not copy them, so the vector has to live
    // until the surface is freed.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon.data(), kWindowIconSide, kWindowIconSide, 32, kWindowIconSide * 4, SDL_PIXELFORMAT_RGBA32);
    // A refused icon leaves the window without one.
    if (surface != nullptr) {
      SDL_SetWindowIcon(window, surface);
      SDL_FreeSurface(surface);
    }
  }
  bool reports_resets = false;
  bool synchronised = false;
  SDL_GLContext context = create_context(window, reports_resets, synchronised);
  if (context == nullptr) {
    // The message is copied before the window is destroyed, since later SDL calls may replace it.
    std::string error =
        std::string("GPU initialization failed: Unable to open the graphics device: ") + SDL_GetError();
    SDL_DestroyWindow(window);
    return std::unexpected(std::move(error));
  }
  return std::unique_ptr<GlWindow>(new GlWindow(window, context, reports_resets, synchronised));
}

// Replaces the context but keeps the window. Textures, buffers and programs of the old context go
// with it, so the caller has to create them again. After a failure context_ is null and the call
// can be repeated.
std::expected<void, std::string> GlWindow::renew_context() {
  SDL_GL_MakeCurrent(window_, nullptr);
  if (context_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  reports_resets_ = false;
  synchronised_ = false;
  // Drops older messages, so that the text read below comes from this attempt; if SDL gives none,
  // a general one is used.
  SDL_ClearError();
  context_ = create_context(window_, reports_resets_, synchronised_);
  if (context_ != nullptr) return {};
  const std::string error = SDL_GetError();
  return std::unexpected(error.empty() ? std::string("The graphics context could not be created") : error);
}

bool GlWindow::context_reset() const {
  // The order matters: the status query may not exist in a context that does not report resets, so
  // it is reached only after both other tests. It concerns the current context.
  return context_ != nullptr && reports_resets_ && glGetGraphicsResetStatus() != GL_NO_ERROR;
}

GlWindow::~GlWindow() {
  // The context goes before the window it was made for.
  if (context_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

std::uint32_t GlWindow::id() const {
  return SDL_GetWindowID(window_);
}

bool GlWindow::drawable_size(std::uint32_t& width, std::uint32_t& height) const {
  // Starting at -1 shows whether SDL filled in a size; if not, the caller's values stay untouched.
  int w = -1;
  int h = -1;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w < 0 || h < 0) return false;
  width = static_cast<std::uint32_t>(w);
  height = static_cast<std::uint32_t>(h);
  return true;
}

// Pixels per window unit, taken from the widths: 2560 pixels across 1280 units give 2. Zero means
// the scale is unknown, and a width of 0 is caught before the division.
float GlWindow::scale_factor() const {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  std::uint32_t dw = 0;
  std::uint32_t dh = 0;
  if (w <= 0 || !drawable_size(dw, dh)) return 0.0F;
  return static_cast<float>(dw) / static_cast<float>(w);
}

// Zero stands for an unknown rate, whether the query failed or the display names none, so callers
// must not divide by it unchecked.
int GlWindow::refresh_rate() const {
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) != 0) return 0;
  return std::max(mode.refresh_rate, 0);
}

void GlWindow::make_current() const {
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}
void GlWindow::swap() const {
  SDL_GL_SwapWindow(window_);
}
void GlWindow::show() const {
  SDL_ShowWindow(window_);
}

}  // namespace zk::render
