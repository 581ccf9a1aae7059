// The earlier game's front-end samples over the desktop: the sample set is the installed artwork's,
// the voices are the desktop's audio host's and the messages go to its audio status line. The
// samples' own voices carry their tag, so that stopping them leaves every other effect cue playing.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "zk/frontend_samples/frontend_samples.h"

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::settings_desk {

// The samples' view of the desktop in this frame; `settings_page_choice` is the settings page's
// chosen page (1 the Audio options tab).
[[nodiscard]] frontend_samples::SampleDesktop sample_desktop(shell::DesktopState& desktop,
                                                             frontend_samples::FrontendSampleFields& fields,
                                                             std::uint8_t settings_page_choice);

// Starts sample `id` of the installed set on the Effects channel, beyond the channel's voice cap,
// once or repeating, and records the playback; the audio error's text when it cannot.
[[nodiscard]] std::expected<void, std::string> play_frontend_sample(
    shell::DesktopState& desktop, frontend_samples::FrontendSampleFields& fields, std::uint16_t id,
    bool repeat);

}  // namespace zk::settings_desk
