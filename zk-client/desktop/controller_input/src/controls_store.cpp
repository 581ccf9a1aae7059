// Loading, applying and saving the gameplay controls file.
#include "zk/controller_input/controls_store.h"

#include <atomic>
#include <fstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace zk::controller_input {
namespace {

constexpr std::string_view kRetainedPrefix = "Default game controls retained: ";

// Numbers the temporary files of this process so that two saves never share one.
std::atomic<std::uint64_t> g_temporary_serial{0};

[[nodiscard]] std::unexpected<base::TextError> store_refusal(std::string text) {
  return std::unexpected(base::TextError(std::move(text)));
}

// The file's bytes, at most one more than the limit (enough to tell that it is too large); none when
// the file does not exist.
[[nodiscard]] std::expected<std::optional<std::vector<std::uint8_t>>, base::TextError> read_bounded(
    const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    if (error) return store_refusal(fmt::format("Saved controls could not be read: {}", error.message()));
    return std::optional<std::vector<std::uint8_t>>{};
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return store_refusal("Saved controls could not be read.");
  std::vector<std::uint8_t> bytes(kControlsFileLimit + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return store_refusal("Saved controls could not be read.");
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return std::optional<std::vector<std::uint8_t>>{std::move(bytes)};
}

}  // namespace

void load_gameplay_controls(GameplayControlsPage& store) {
  if (store.loaded) return;
  store.loaded = true;
  if (!store.settings_folder) return;
  const auto bytes = read_bounded(*store.settings_folder / kControlsFileName);
  if (!bytes) {
    store.status = std::string(kRetainedPrefix) + bytes.error().message();
    return;
  }
  if (!*bytes) return;
  const auto controls = read_gameplay_controls(**bytes);
  if (!controls) {
    store.status = std::string(kRetainedPrefix) + controls.error().message();
    return;
  }
  store.applied = *controls;
  store.working = *controls;
  store.status = "Saved game controls restored.";
}

std::expected<void, base::TextError> save_gameplay_controls(const GameplayControls& controls,
                                                            const std::filesystem::path& file) {
  if (const std::optional<std::string_view> conflict = check_binding_conflicts(controls))
    return store_refusal(std::string(*conflict));
  const std::string text = write_gameplay_controls(controls);
  const std::filesystem::path temporary =
      file.parent_path() / fmt::format(".{}.tmp.{}", file.filename().string(), g_temporary_serial++);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return store_refusal("Saved controls could not be written.");
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return store_refusal(fmt::format("Saved controls could not be replaced: {}", error.message()));
  }
  return {};
}

std::expected<void, base::TextError> apply_gameplay_controls(GameplayControlsPage& store) {
  if (const std::optional<std::string_view> conflict = check_binding_conflicts(store.working)) {
    store.working = store.applied;
    return store_refusal(std::string(*conflict));
  }
  store.applied = store.working;
  store.applied_flag = true;
  std::expected<void, base::TextError> outcome =
      store.settings_folder
          ? save_gameplay_controls(store.applied, *store.settings_folder / kControlsFileName)
          : std::expected<void, base::TextError>(
                store_refusal("Control storage unavailable; applied for this run."));
  store.status = outcome ? std::string("Game controls saved.")
                         : "Game controls applied for this run. Save failed: " + outcome.error().message();
  return outcome;
}

}  // namespace zk::controller_input
