// The menu artwork's upkeep over the desktop and the acceptance of the import's result.
#include "desktop_artwork.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/frontend_artwork.h"
#include "zk/frontend_cd/cd_order.h"
#include "zk/frontend_ui/about_state.h"
#include "zk/frontend_ui/exit_confirmation.h"
#include "zk/frontend_ui/home_state.h"
#include "zk/menu_art_job/menu_art_job.h"
#include "zk/settings_desk/frontend_samples_row.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_pages.h"
#include "zk/ui/context.h"

namespace zk::frontend_root {
namespace {

constexpr double kNanosecondsPerSecond = 1e9;

[[nodiscard]] ui::RepaintDelay delay_of(double seconds) {
  return ui::RepaintDelay{0, static_cast<std::uint32_t>(seconds * kNanosecondsPerSecond)};
}

// The front end's home item of each shell destination that a card of the shell's own home page leads
// to (play, multiplayer, library, settings).
constexpr std::array<frontend_ui::HomeAction, 4> kDestinationItems = {
    frontend_ui::HomeAction::Play, frontend_ui::HomeAction::Multiplayer, frontend_ui::HomeAction::Library,
    frontend_ui::HomeAction::Settings};

// The saved CD order is read again against the titles of the installed set; the first installation
// on the home page keeps the keyboard where the user had it.
class DesktopInstallHooks final : public data_source::ArtworkInstallHooks {
 public:
  DesktopInstallHooks(shell::DesktopState& desktop, const ui::UiContext* context)
      : desktop_(desktop), context_(context) {}
  void reload_cd_order(data_source::DataSourceState& /*state*/,
                       const std::vector<std::string>& titles) override {
    desktop_.reload_cd_order(
        static_cast<std::uint8_t>(std::min<std::size_t>(titles.size(), frontend_cd::kCdOrderWords)));
  }
  void first_installation(data_source::DataSourceState& /*state*/) override {
    if (context_ != nullptr) focus_home_after_first_installation(desktop_, *context_);
  }

 private:
  shell::DesktopState& desktop_;
  const ui::UiContext* context_;
};

// The stored import of the user's folder, when the run has one that can hold it.
[[nodiscard]] std::optional<settings_file::RecordStorage> stored_import(const shell::DesktopState& desktop) {
  const std::optional<std::string>& folder = desktop.user_folder();
  if (!folder) return std::nullopt;
  auto storage = menu_art_job::stored_artwork_import(*folder);
  if (!storage) return std::nullopt;
  return *std::move(storage);
}

[[nodiscard]] bool file_in_store(const assets::AssetStore& store, std::string_view path) {
  return assets::lookup_asset_entry(store, path).has_value();
}

class DesktopArtworkServices final : public frontend_ui::ArtworkServices {
 public:
  DesktopArtworkServices(shell::DesktopState& desktop, frontend_ui::AboutFields& about,
                         frontend_samples::FrontendSampleFields& samples, const ui::UiContext& context)
      : desktop_(desktop), about_(about), samples_(samples), context_(context) {}

  void folder_changed(std::string_view about_status) override {
    const data_source::DataSourceState& data = desktop_.data();
    // A sample of the previous folder stops with its message.
    frontend_samples::stop_frontend_samples(settings_desk::sample_desktop(desktop_, samples_, 0));
    // The About document of the previous folder goes, and its load with it.
    if (about_.about_loading || about_.about_document) {
      if (std::exchange(about_.about_loading, std::nullopt) && data.about_job() && !data.slot.empty()) {
        data_source::cancel_data_job(desktop_.data_job_slot());
      }
      desktop_.end_about_job();
      about_.about_document.reset();
      about_.document_status = std::string(about_status);
    }
    desktop_.clear_frontend_artwork();
    // Without the set's titles the folder holds the earlier game's nine until an import says more.
    desktop_.reload_cd_order(shell::kStartupCdTitles);
  }

  // The desktop's results arrive through the result pump; one handed here is installed the same way.
  void apply_import(frontend_ui::ArtworkResult result) override {
    DesktopInstallHooks hooks(desktop_, &context_);
    desktop_.install_frontend_artwork(
        context_, std::static_pointer_cast<const menu_bundle::FrontendResourceSet>(std::move(result.resources)),
        hooks);
  }

  // The stored import counts only when its file is there: a folder without any source of artwork then
  // says so instead of starting an import that can only fail.
  [[nodiscard]] bool cache_described() override {
    const std::optional<settings_file::RecordStorage> storage = stored_import(desktop_);
    std::error_code error;
    return storage && std::filesystem::is_regular_file(storage->path(), error);
  }

  [[nodiscard]] bool source_in_game_data() override {
    const std::shared_ptr<const assets::AssetStore>& store = desktop_.asset_store();
    return store != nullptr && (file_in_store(*store, menu_art_job::kDataOnlyBundlePath) ||
                                file_in_store(*store, menu_art_job::kFrontendExePath));
  }

  [[nodiscard]] std::expected<void, std::string> start_import() override {
    const menu_art_job::ArtworkImportInput input{.store = desktop_.asset_store(),
                                                 .stored_import = stored_import(desktop_)};
    auto started = data_source::data_inspection_job_start(
        desktop_.data_job_slot(), [input](const data_source::DataJobContext& context) {
          return menu_art_job::import_frontend_artwork(input, context);
        });
    if (!started) return std::unexpected(std::move(started).error());
    desktop_.note_artwork_import_started();
    return {};
  }

 private:
  shell::DesktopState& desktop_;
  frontend_ui::AboutFields& about_;
  frontend_samples::FrontendSampleFields& samples_;
  const ui::UiContext& context_;
};

[[nodiscard]] frontend_ui::ArtworkOrigin origin_of(const data_source::JobContextStamp& stamp) {
  return frontend_ui::ArtworkOrigin{
      .folder = stamp.folder, .store = stamp.store, .identity = stamp.folder_revision};
}

}  // namespace

void focus_home_after_first_installation(shell::DesktopState& desktop, const ui::UiContext& context) {
  const frontend_ui::HomePageState& home = desktop.home_page();
  const bool modal = home.exit.frontend_overlay != frontend_ui::kNoFrontendOverlay || home.help_open ||
                     home.help_requested || home.about_document_open;
  if (desktop.page() != shell::ShellPage::Home || modal ||
      home.exit.home_focus_request != frontend_ui::kNoHomeItem ||
      home.home_return_destination != frontend_ui::kNoHomeDestination)
    return;
  const std::optional<ui::WidgetId> focused = ui::focused_widget(context);
  const auto& cards = desktop.page_fields().destination_card_registry;
  const auto card = std::ranges::find_if(cards, [&](const auto& entry) {
    return focused && entry.first == *focused && entry.second < kDestinationItems.size();
  });
  if (card != cards.end()) {
    desktop.request_home_focus(static_cast<std::uint8_t>(kDestinationItems[card->second]));
    return;
  }
  // A home item that held the focus keeps it (its id does not change with the artwork); with no
  // focus at all the home page starts on its Play destination.
  if (!focused) desktop.return_home_from(static_cast<std::uint8_t>(frontend_ui::HomeDestination::Play));
}

void keep_menu_artwork(frontend_ui::ArtworkFields& fields, shell::DesktopState& desktop,
                       frontend_ui::AboutFields& about, frontend_samples::FrontendSampleFields& samples,
                       const ui::UiContext& context) {
  const data_source::DataSourceState& data = desktop.data();
  DesktopInstallHooks hooks(desktop, &context);
  DesktopArtworkServices services(desktop, about, samples, context);
  // The desktop's record of the import is the one the result pump, the folder panel and the artwork
  // panel read and change; the upkeep works on a copy of it for the frame.
  fields.import_attempted = data.menu_art_import_attempted();
  fields.status = data.menu_art_status();
  fields.job = data.menu_art_job() ? std::optional(origin_of(*data.menu_art_job())) : std::nullopt;
  const frontend_ui::ArtworkFrame frame{
      .current = {.folder = data.data_folder(),
                  .store = data.asset_store(),
                  .identity = data.folder_revision()},
      .shell_page = static_cast<std::uint8_t>(desktop.page()),
      .data_job_running = !data.slot.empty(),
      .pointer_interaction = data_source::pointer_interaction_active(context),
  };
  const frontend_ui::ArtworkOutcome outcome = frontend_ui::menu_artwork_upkeep(fields, frame, services);
  desktop.keep_artwork_import(fields.import_attempted, fields.status, fields.job.has_value());
  // A set that waits for the pointer's release, or whose textures are still being registered.
  desktop.settle_pending_artwork(context, hooks);
  if (outcome.repaint_after) ui::request_repaint_after(context, delay_of(*outcome.repaint_after));
  if (outcome.immediate_repaint) ui::request_repaint(context);
}

void accept_imported_artwork(shell::DesktopState& desktop, data_source::FrontendArtworkImported imported,
                             const ui::UiContext* context) {
  DesktopInstallHooks hooks(desktop, context);
  desktop.accept_frontend_artwork(std::move(imported), context, hooks);
}

}  // namespace zk::frontend_root
