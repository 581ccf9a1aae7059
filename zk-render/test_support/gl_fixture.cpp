// Starts a private Xvfb for the test process and keeps one hidden OpenGL window on it.
#include "gl_fixture.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// One lazily built Display carries the whole fixture: its constructor starts the X server, steers
// SDL to it through environment variables and creates the window, and shared_gl_window hands out
// that window or the reason it is missing. After a test has drawn, read_back fetches the pixels as
// rows from the top, and write_png and read_png move such rows to and from disk. The two PNG
// functions mirror each other, so without a codec the reader takes just the stored blocks that the
// writer emits. DISPLAY must be set before the window is created, and the window must be gone
// before the server is stopped.
extern char** environ;

// Mesa and the X libraries keep allocations for the life of the process on purpose; they are not
// leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer finds this function by its unmangled name, hence the extern "C", and reads one
  // pattern per line.
  return "leak:libGLX_mesa\nleak:libgallium\nleak:swrast_dri\nleak:libLLVM\nleak:libX11\nleak:libxcb\n"
         "leak:libSDL2\nleak:libdbus\nleak:libEGL\nleak:libGLdispatch\nleak:dri\nleak:libglapi\n";
}

namespace zk::render::testing {
namespace {

// Each early return in the constructor leaves window null with a reason in why_not, so callers
// test the window and print the text.
struct Display {
  // Stays -1 until a server has been spawned; the destructor signals positive values only, because
  // kill treats 0 and negative ids as process groups.
  pid_t xvfb = -1;
  std::unique_ptr<GlWindow> window;
  std::string why_not;

  Display() {
    if (!start_xvfb()) return;
    // These variables are read when the driver and SDL's video part load, so they are set before
    // GlWindow::create. The last argument 1 replaces values inherited from the user's session.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    GlWindowOptions options;
    options.width = 1280;
    options.height = 800;
    options.icon = false;
    auto created = GlWindow::create(options);
    if (!created) {
      why_not = created.error();
      return;
    }
    window = std::move(*created);
  }

  ~Display() {
    // SDL stays initialised: shutting it down unloads the driver, whose kept allocations would
    // then be reported without a module name to suppress them by.
    window.reset();
    // The window's X connection has been closed by now. Waiting after the signal reaps the child,
    // so no zombie is left behind.
    if (xvfb > 0) {
      kill(xvfb, SIGTERM);
      waitpid(xvfb, nullptr, 0);
    }
  }

  // Xvfb picks a free display number itself and writes it to the pipe.
  bool start_xvfb() {
    int fds[2];
    if (pipe(fds) != 0) {
      why_not = "no pipe for Xvfb";
      return false;
    }
    const std::string fd_text = std::to_string(fds[1]);
    std::array<std::string, 9> args{"Xvfb",         "-displayfd", fd_text, "-screen",  "0",
                                    "1280x1024x24", "-nolisten",  "tcp",   "-nocursor"};
    // posix_spawnp wants writable char pointers ending in a null one. They point into args, which
    // therefore has to outlive the spawn call.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child needs just the write end, whose number it was given as text; its copy of the read
    // end is closed.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&xvfb, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that read returns 0 as soon as Xvfb exits early. With it
    // still open, the loop below would sit out its full timeout instead.
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      // After a failed spawn the id is unspecified, so it is put back to the value that the
      // destructor ignores.
      xvfb = -1;
      why_not = "Xvfb could not be started";
      return false;
    }
    std::string number;
    // The loop below takes one byte at a time and ends at the newline, at end of file, on an
    // error, or when 10 seconds pass without a byte.
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    // The spawned server keeps its id in xvfb here, so the destructor still stops it although no
    // window will exist.
    if (number.empty()) {
      why_not = "Xvfb did not report its display";
      return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }
};

// The static is built on the first call and destroyed at process exit. A failed start is not tried
// again: later tests get the same reason at once.
Display& display() {
  static Display d;
  return d;
}

// PNG and the zlib checksum store numbers with the high byte first: 1280 (0x500) becomes 00 00 05
// 00.
void put_u32_be(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                         static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFU;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  return ~crc;
}

// The length counts the body alone while the checksum covers type and body, which is why start is
// taken after the length is written. An empty body gives a 12-byte chunk. The type must have at
// least four characters, as exactly four are copied.
void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
  put_u32_be(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  put_u32_be(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

GlWindow* shared_gl_window(std::string& why_not) {
  auto& d = display();
  why_not = d.why_not;
  // Made current on each call, so that a test's GL calls reach this window even if another context
  // was current before.
  if (d.window) d.window->make_current();
  return d.window.get();
}

std::vector<std::uint8_t> read_back(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bottom_up(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
               bottom_up.data());
  std::vector<std::uint8_t> rows(bottom_up.size());
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    // OpenGL returns the bottom row first, so rows are copied in reverse: with height 3, output
    // row 0 comes from source row 2.
    std::copy_n(bottom_up.data() + (height - 1 - y) * stride, stride, rows.data() + y * stride);
  }
  return rows;
}

// rgba must hold at least width * 4 * height bytes, since the rows are copied by offset. A 2 x 3
// picture becomes 3 rows of 1 + 8 bytes, 27 in all, before it is packed.
void write_png(const std::string& path, std::uint32_t width, std::uint32_t height,
               const std::vector<std::uint8_t>& rgba, const PngCodec* codec) {
  std::vector<std::uint8_t> raw;
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), rgba.begin() + static_cast<std::ptrdiff_t>(y * stride),
               rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
  }
  std::vector<std::uint8_t> z;
  if (codec != nullptr && codec->deflate) {
    z = codec->deflate(raw);
  } else {
    z = {0x78, 0x01};
    // The two running sums of Adler-32, which closes a zlib stream; they cover the raw bytes, not
    // the block headers. A single zero byte gives a = 1 and b = 1.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const auto v : raw) {
      a = (a + v) % 65521U;
      b = (b + a) % 65521U;
    }
    // A stored block has a 16-bit length, so the data is split at 65535 bytes: 65536 bytes make
    // blocks of 65535 and 1. The at == 0 condition still writes one final block when raw is empty,
    // as a stream needs one.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
      const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
      const bool last = at + n >= raw.size();
      z.push_back(last ? 1 : 0);
      // The length and its complement follow, low byte first: n = 5 gives 05 00 FA FF.
      z.insert(z.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                         static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
      z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + n));
      if (last) break;
    }
    put_u32_be(z, (b << 16) | a);
  }
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put_u32_be(header, width);
  put_u32_be(header, height);
  // Eight bits per channel, colour type 6 (RGBA), then the standard compression and filter methods
  // and no interlacing.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", z);
  put_chunk(png, "IEND", {});
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

bool read_png(const std::string& path, std::uint32_t& width, std::uint32_t& height,
              std::vector<std::uint8_t>& rgba, const PngCodec* codec) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
  };
  if (bytes.size() < 8 || bytes[0] != 0x89 || bytes[1] != 'P') return false;  // missing or not a PNG
  width = 0;
  height = 0;
  std::vector<std::uint8_t> z;
  std::size_t at = 8;
  // A chunk takes 12 bytes besides its body: length, type and checksum. Chunk types other than the
  // two below are stepped over.
  while (at + 12 <= bytes.size()) {
    const std::uint32_t length = u32(at);
    if (at + 12 + length > bytes.size()) return false;
    const std::string type(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
    if (type == "IHDR") {
      width = u32(at + 8);
      height = u32(at + 12);
    } else if (type == "IDAT") {
      // Image data may be spread over several IDAT chunks that form one stream, so the bodies are
      // joined before unpacking.
      z.insert(z.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    }
    at += 12 + length;
  }
  std::vector<std::uint8_t> raw;
  if (codec != nullptr && codec->inflate) {
    const std::size_t size = (static_cast<std::size_t>(width) * 4 + 1) * height;
    std::optional<std::vector<std::uint8_t>> rows = codec->inflate(z, size);
    if (!rows) return false;
    raw = *std::move(rows);
  } else {
    // Skips the two-byte zlib header; each block then starts with a flag byte, a length and its
    // complement, five bytes together.
    std::size_t p = 2;
    while (p + 5 <= z.size()) {
      const bool last = (z[p] & 1U) != 0;
      if ((z[p] & 6U) != 0) return false;  // compressed blocks are not ours
      const std::size_t n = z[p + 1] | static_cast<std::size_t>(z[p + 2]) << 8;
      p += 5;
      if (p + n > z.size()) return false;
      raw.insert(raw.end(), z.begin() + static_cast<std::ptrdiff_t>(p),
                 z.begin() + static_cast<std::ptrdiff_t>(p + n));
      p += n;
      if (last) break;
    }
  }
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  // Row copying below relies on this exact size. For 2 x 3 pixels raw must have 27 bytes, and row
  // 1 then starts at offset 10, just past its filter byte.
  if (width == 0 || height == 0 || raw.size() != (stride + 1) * height) return false;
  rgba.clear();
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto row = raw.begin() + static_cast<std::ptrdiff_t>(y * (stride + 1) + 1);
    rgba.insert(rgba.end(), row, row + static_cast<std::ptrdiff_t>(stride));
  }
  return true;
}

std::string picture_path(const std::string& name) {
  const char* source = std::getenv("ZK_SOURCE_DIR");
  std::filesystem::path dir = source != nullptr ? std::filesystem::path(source) / "build" / "test-pictures"
                                                : std::filesystem::temp_directory_path() / "zk-test-pictures";
  // write_png creates no folders, so the folder is made here; one that already exists is fine.
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

}  // namespace zk::render::testing
