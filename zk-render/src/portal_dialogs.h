// Native file and folder dialogs through the desktop portal's file chooser, spoken to over the
// session's message bus. Each dialog opens its own private bus connection on the dialog's thread, so
// nothing is shared with the main thread. Without a bus or a portal, or when the portal fails, the
// dialog ends without a choice and marked as one that could not be shown; a dialog the user closed
// ends without a choice only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "native_app_handler.h"

namespace zk::render {

// `parent_window` is the portal's form of the owning window ("x11:" and its id in hexadecimal), or
// empty. `bus_address` names the bus to use; empty: the session's own.
[[nodiscard]] std::shared_ptr<NativeDialogs> portal_native_dialogs(std::string parent_window,
                                                                   std::string bus_address = {});

// The local path that a "file://" URI names, percent escapes decoded; none for another scheme or
// host, a malformed escape, a NUL, a relative path or a path longer than kMaxDialogPathBytes.
[[nodiscard]] std::optional<std::string> path_from_file_uri(std::string_view uri);

inline constexpr std::size_t kMaxDialogPathBytes = 4096;

}  // namespace zk::render
