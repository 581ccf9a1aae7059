// The desktop's match host over the match hosting's frame, drive and replay panel.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "zk/frontend_root/frontend_root.h"
#include "zk/match_hosting/match_host.h"
#include "zk/match_hosting/replay_hosting.h"
#include "zk/match_hosting/running_match.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/ui.h"

namespace zk::frontend_root {
namespace {

// While a round's results show the modern menu is offered the frame as on every other page; the
// other pages of the match (status page, chat, in-match menu) are not built yet and draw nothing.
class DesktopMatchPages final : public match_hosting::MatchHostPages {
 public:
  [[nodiscard]] bool offer_modern_menu(shell::DesktopState& desktop, ui::Ui& root) override {
    return desktop.offer_modern_menu(root);
  }
};

class HostedMatch final : public MatchHost {
 public:
  explicit HostedMatch(std::optional<std::string> user_data_folder) : folder_(std::move(user_data_folder)) {}

  void drive_match(shell::DesktopState& desktop, const ui::UiContext& context) override {
    if (desktop.match_runtime() != nullptr)
      match_hosting::drive_running_match(desktop, context, end_services_);
  }
  void host_match_frame(shell::DesktopState& desktop, ui::Ui& root) override {
    // The replay panel is bound to the desktop it serves, which owns this host.
    if (!replays_) replays_ = std::make_unique<match_hosting::ReplayHosting>(desktop, folder_);
    match_hosting::host_match_frame(desktop, root, pages_, *replays_);
  }

 private:
  std::optional<std::string> folder_;
  DesktopMatchPages pages_;
  match_hosting::MatchEndServices end_services_;
  std::unique_ptr<match_hosting::ReplayHosting> replays_;
};

}  // namespace

std::unique_ptr<MatchHost> hosted_match(std::optional<std::string> user_data_folder) {
  return std::make_unique<HostedMatch>(std::move(user_data_folder));
}

}  // namespace zk::frontend_root
