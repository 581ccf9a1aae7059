// The program's one SDL window with its OpenGL 4.3 core context (through libepoxy). Tests and
// benchmarks create a hidden one under a virtual display.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace zk::render {

struct GlWindowOptions {
  std::string title = "Pelmora";
  std::uint32_t width = 1280;  // points
  std::uint32_t height = 800;
  std::uint32_t min_width = 640;
  std::uint32_t min_height = 480;
  bool maximized = false;
  bool visible = false;
  bool icon = true;
};

class GlWindow {
 public:
  // Starts the SDL video subsystem if needed and creates the window and its context, made current.
  // The error is the window facility's or the graphics driver's text.
  [[nodiscard]] static std::expected<std::unique_ptr<GlWindow>, std::string> create(
      const GlWindowOptions& options);
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;
  ~GlWindow();

  [[nodiscard]] SDL_Window* window() const { return window_; }
  [[nodiscard]] std::uint32_t id() const;
  // The drawable size in physical pixels; false when the query failed.
  [[nodiscard]] bool drawable_size(std::uint32_t& width, std::uint32_t& height) const;
  // The physical pixels per point (drawable width over window width), or 0 when unknown.
  [[nodiscard]] float scale_factor() const;
  // Drops the context and creates a new one for the window, made current, as after a reset that
  // lost the old one. Without a new context the window has none and the error is the driver's text.
  [[nodiscard]] std::expected<void, std::string> renew_context();
  // True when the driver reports that the current context was reset since it was made. Where the
  // driver offers no reset notification nothing is ever reported.
  [[nodiscard]] bool context_reset() const;
  [[nodiscard]] bool reports_resets() const { return reports_resets_; }
  // False after a renewal that could not make a new context.
  [[nodiscard]] bool has_context() const { return context_ != nullptr; }
  // True when the swap waits for the display's vertical blank; false where the driver could not
  // turn that on, and a swap returns at once.
  [[nodiscard]] bool synchronised() const { return synchronised_; }
  // The refresh rate of the window's display in hertz, or 0 when the display reports none.
  [[nodiscard]] int refresh_rate() const;
  void make_current() const;
  void swap() const;
  void show() const;

 private:
  GlWindow(SDL_Window* window, void* context, bool reports_resets, bool synchronised)
      : window_(window), context_(context), reports_resets_(reports_resets), synchronised_(synchronised) {}
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool reports_resets_ = false;
  bool synchronised_ = false;
};

// The 64 x 64 RGBA window icon, row by row from the top, four bytes per pixel.
[[nodiscard]] std::vector<std::uint8_t> window_icon_rgba();
inline constexpr int kWindowIconSide = 64;

}  // namespace zk::render
