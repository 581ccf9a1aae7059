// The desktop portal's file chooser: one OpenFile call per dialog with a handle token of our own, so
// that the Response signal of the request can be listened for before the call is made, and then a
// wait on the dialog's thread until the user chooses or cancels. The chosen file comes back as a
// "file://" URI.
#include "portal_dialogs.h"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace zk::render {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr std::uint32_t kGlobPattern = 0;

std::atomic<std::uint64_t> g_next_token{0};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A private connection, closed when it goes; none without a bus.
class Connection {
 public:
  explicit Connection(const std::string& address) {
    std::string where = address;
    if (where.empty()) {
      if (const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS"); session != nullptr) {
        where = session;
      } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr) {
        // The user session's bus socket; a bus is never launched for a dialog.
        const std::string socket = std::string(runtime) + "/bus";
        struct stat info {};
        if (::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) where = "unix:path=" + socket;
      }
    }
    if (where.empty()) return;
    DBusError error;
    dbus_error_init(&error);
    connection_ = dbus_connection_open_private(where.c_str(), &error);
    if (connection_ != nullptr) {
      dbus_connection_set_exit_on_disconnect(connection_, FALSE);
      if (dbus_bus_register(connection_, &error) == FALSE) close();
    }
    dbus_error_free(&error);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { close(); }
  [[nodiscard]] DBusConnection* get() const { return connection_; }

 private:
  void close() {
    if (connection_ == nullptr) return;
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
    connection_ = nullptr;
  }
  DBusConnection* connection_ = nullptr;
};

struct Message {
  DBusMessage* message = nullptr;
  Message() = default;
  explicit Message(DBusMessage* m) : message(m) {}
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  ~Message() {
    if (message != nullptr) dbus_message_unref(message);
  }
};

void append_string(DBusMessageIter* iter, const std::string& text) {
  const char* value = text.c_str();
  dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &value);
}

// One entry of the options dictionary: its key, then `fill` writes the value inside a variant of
// `signature`.
template <typename Fill>
void append_option(DBusMessageIter* dict, const char* key, const char* signature, Fill fill) {
  DBusMessageIter entry;
  DBusMessageIter variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
  fill(&variant);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

void append_bool_option(DBusMessageIter* dict, const char* key, bool on) {
  append_option(dict, key, "b", [on](DBusMessageIter* v) {
    const dbus_bool_t value = on ? TRUE : FALSE;
    dbus_message_iter_append_basic(v, DBUS_TYPE_BOOLEAN, &value);
  });
}

struct Request {
  std::string title;
  bool folder = false;
  std::optional<std::pair<std::string, std::vector<std::string>>> filter;
  std::optional<std::string> starting_folder;
};

// The request object's path that the portal makes of our token: the sender's unique name without
// its colon, dots turned into underscores.
std::string request_path(DBusConnection* connection, const std::string& token) {
  std::string sender = dbus_bus_get_unique_name(connection);
  if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

bool listen_for_response(DBusConnection* connection, const std::string& path) {
  const std::string rule =
      "type='signal',interface='" + std::string(kRequest) + "',member='Response',path='" + path + "'";
  DBusError error;
  dbus_error_init(&error);
  dbus_bus_add_match(connection, rule.c_str(), &error);
  const bool ok = dbus_error_is_set(&error) == FALSE;
  dbus_error_free(&error);
  return ok;
}

// The first URI of a Response whose code is 0 (the user chose); none otherwise.
std::optional<std::string> chosen_uri(DBusMessage* response) {
  DBusMessageIter iter;
  if (dbus_message_iter_init(response, &iter) == FALSE ||
      dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_UINT32)
    return std::nullopt;
  dbus_uint32_t code = 1;
  dbus_message_iter_get_basic(&iter, &code);
  if (code != 0 || dbus_message_iter_next(&iter) == FALSE ||
      dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY)
    return std::nullopt;
  DBusMessageIter dict;
  for (dbus_message_iter_recurse(&iter, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&dict)) {
    DBusMessageIter entry;
    dbus_message_iter_recurse(&dict, &entry);
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    if (std::string_view(key) != "uris" || dbus_message_iter_next(&entry) == FALSE ||
        dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
      continue;
    DBusMessageIter variant;
    dbus_message_iter_recurse(&entry, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) return std::nullopt;
    DBusMessageIter uris;
    dbus_message_iter_recurse(&variant, &uris);
    if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING) return std::nullopt;
    const char* uri = nullptr;
    dbus_message_iter_get_basic(&uris, &uri);
    return std::string(uri);
  }
  return std::nullopt;
}

// No bus, no portal, a refused call or a bus that closed under the dialog: the dialog could not be
// shown or could not finish, which the page says instead of reporting a cancel.
const ui::DialogResult kUnavailable{std::nullopt, true};

ui::DialogResult run_portal_dialog(const std::string& parent, const std::string& bus,
                                   const Request& request) {
  dbus_threads_init_default();
  Connection connection(bus);
  DBusConnection* c = connection.get();
  if (c == nullptr) return kUnavailable;
  const std::string token = "pelmora" + std::to_string(g_next_token.fetch_add(1));
  std::string handle = request_path(c, token);
  // Listening starts before the call, so that a quick answer is not missed.
  if (!listen_for_response(c, handle)) return kUnavailable;

  Message call(dbus_message_new_method_call(kPortalName, kPortalPath, kFileChooser, "OpenFile"));
  if (call.message == nullptr) return kUnavailable;
  DBusMessageIter args;
  dbus_message_iter_init_append(call.message, &args);
  append_string(&args, parent);
  append_string(&args, request.title);
  DBusMessageIter options;
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &options);
  append_option(&options, "handle_token", "s", [&](DBusMessageIter* v) { append_string(v, token); });
  append_bool_option(&options, "modal", true);
  if (request.folder) append_bool_option(&options, "directory", true);
  if (request.filter) {
    append_option(&options, "filters", "a(sa(us))", [&](DBusMessageIter* v) {
      DBusMessageIter filters;
      DBusMessageIter filter;
      DBusMessageIter patterns;
      dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "(sa(us))", &filters);
      dbus_message_iter_open_container(&filters, DBUS_TYPE_STRUCT, nullptr, &filter);
      append_string(&filter, request.filter->first);
      dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &patterns);
      for (const auto& extension : request.filter->second) {
        DBusMessageIter pattern;
        dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern);
        const dbus_uint32_t kind = kGlobPattern;
        dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &kind);
        append_string(&pattern, "*." + extension);
        dbus_message_iter_close_container(&patterns, &pattern);
      }
      dbus_message_iter_close_container(&filter, &patterns);
      dbus_message_iter_close_container(&filters, &filter);
      dbus_message_iter_close_container(v, &filters);
    });
  }
  if (request.starting_folder) {
    // The portal takes the folder as bytes ending in a NUL.
    append_option(&options, "current_folder", "ay", [&](DBusMessageIter* v) {
      DBusMessageIter bytes;
      dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "y", &bytes);
      const std::string& folder = *request.starting_folder;
      const char* data = folder.c_str();
      dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data,
                                           static_cast<int>(folder.size() + 1));
      dbus_message_iter_close_container(v, &bytes);
    });
  }
  dbus_message_iter_close_container(&args, &options);

  DBusError error;
  dbus_error_init(&error);
  Message reply(dbus_connection_send_with_reply_and_block(c, call.message, DBUS_TIMEOUT_USE_DEFAULT, &error));
  const bool called = reply.message != nullptr && dbus_error_is_set(&error) == FALSE;
  dbus_error_free(&error);
  if (!called) return kUnavailable;
  const char* returned = nullptr;
  dbus_error_init(&error);
  if (dbus_message_get_args(reply.message, &error, DBUS_TYPE_OBJECT_PATH, &returned, DBUS_TYPE_INVALID) ==
      FALSE) {
    dbus_error_free(&error);
    return kUnavailable;
  }
  // Portals older than handle tokens choose the path themselves.
  if (handle != returned) {
    handle = returned;
    if (!listen_for_response(c, handle)) return kUnavailable;
  }
  for (;;) {
    while (DBusMessage* raw = dbus_connection_pop_message(c)) {
      const Message message(raw);
      if (dbus_message_is_signal(raw, kRequest, "Response") != FALSE &&
          dbus_message_has_path(raw, handle.c_str()) != FALSE) {
        // The portal showed the dialog: no usable choice is a cancel.
        const auto uri = chosen_uri(raw);
        return ui::DialogResult{uri ? path_from_file_uri(*uri) : std::nullopt};
      }
    }
    // The dialog stays open as long as the user works in it; a closed bus ends it without a choice.
    if (dbus_connection_read_write(c, -1) == FALSE) return kUnavailable;
  }
}

class PortalDialogs final : public NativeDialogs {
 public:
  PortalDialogs(std::string parent, std::string bus) : parent_(std::move(parent)), bus_(std::move(bus)) {}
  ui::DialogResult pick_file(const ui::CommandPickFile& command) override {
    Request request{command.title, false, std::pair{command.filter_name, command.extensions},
                    command.starting_folder};
    return run_portal_dialog(parent_, bus_, request);
  }
  ui::DialogResult pick_folder(const ui::CommandPickFolder& command) override {
    Request request{command.title, true, std::nullopt, command.starting_folder};
    return run_portal_dialog(parent_, bus_, request);
  }

 private:
  std::string parent_;
  std::string bus_;
};

}  // namespace

std::shared_ptr<NativeDialogs> portal_native_dialogs(std::string parent_window, std::string bus_address) {
  return std::make_shared<PortalDialogs>(std::move(parent_window), std::move(bus_address));
}

std::optional<std::string> path_from_file_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size() || uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  // Only this machine's files: an empty host or "localhost".
  constexpr std::string_view kLocalhost = "localhost";
  if (uri.substr(0, kLocalhost.size()) == kLocalhost) uri.remove_prefix(kLocalhost.size());
  if (uri.empty() || uri.front() != '/') return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    char c = uri[i];
    if (c == '%') {
      if (i + 2 >= uri.size()) return std::nullopt;
      const int high = hex_value(uri[i + 1]);
      const int low = hex_value(uri[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    if (path.size() >= kMaxDialogPathBytes) return std::nullopt;
    path.push_back(c);
  }
  return path;
}

}  // namespace zk::render
