// The original-style settings page's row of the root frame's dispatch table, over the desktop: the
// installed front-end artwork (menu bitmaps, video previews, dialog templates, strings, CD titles and
// samples), the front-end sounds through the front end's audio, the samples on the desktop's audio
// host, and the Data and controls page's artwork import panel and game-data folder rows. Without
// bitmap 227 the row answers false and the root frame draws the generic settings page.
#pragma once

#include <cstdint>
#include <memory>

#include "zk/dialog_geometry/dialog_geometry.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::frontend_samples {
struct FrontendSampleFields;
}  // namespace zk::frontend_samples

namespace zk::cue_audio_owner {
class FrontendAudio;
}  // namespace zk::cue_audio_owner

namespace zk::settings_desk {

using cue_audio_owner::FrontendAudio;

class SettingsRow {
 public:
  SettingsRow();
  SettingsRow(const SettingsRow&) = delete;
  SettingsRow& operator=(const SettingsRow&) = delete;
  ~SettingsRow();

  // True when the page drew the frame. The samples the Audio options tab plays are the desktop's.
  bool draw(shell::DesktopState& desktop, ui::Ui& root, FrontendAudio& audio,
            const dialog_geometry::FrontendBitmaps& bitmaps, frontend_samples::FrontendSampleFields& samples);
  // The page the settings page shows (1 the Audio options tab), which the samples' upkeep reads.
  [[nodiscard]] std::uint8_t page_choice() const;

 private:
  struct Page;
  std::unique_ptr<Page> page_;
};

}  // namespace zk::settings_desk
