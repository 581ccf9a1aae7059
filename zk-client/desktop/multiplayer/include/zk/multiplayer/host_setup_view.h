// A joiner's view of what the host shares: once a frame the session pump brings the host's room
// settings and the Setup the joiner received into the view state that the joiner's panels read, and
// whenever either changes the value shown so far becomes the previous one, which the panels compare
// with to mark the host's last change.
#pragma once

namespace zk::multiplayer {

struct MultiplayerState;

// Nothing for the host, or outside the lobby. Without the host's lobby view the view state is
// cleared with the landscape preview (its picture, texture and store). New room settings (a new
// revision, even with the same values) move the shown ones into the previous ones; a received Setup
// that differs from the shown one does the same with the Setups and drops the preview's picture and
// texture. A Setup received again (the same digest, or another digest with equal values) changes
// nothing.
void refresh_host_setup_view(MultiplayerState& state);

}  // namespace zk::multiplayer
