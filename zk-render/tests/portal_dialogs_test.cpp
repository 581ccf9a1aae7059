// The desktop portal's dialogs against a fake portal on a private message bus: what the file and
// folder dialogs ask for, the chosen path from the answer's URI, a cancelled dialog, and a missing
// portal or bus, which end without a choice. Skipped with the reason when no bus daemon can start.
#include "portal_dialogs.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace zk::render {
namespace {

// A private bus daemon for the test process, stopped with it. Its configuration names no service
// folders, so that no real portal is ever started on it.
struct Bus {
  std::string address;
  // Stays 0 until the daemon has printed its process id. The destructor signals positive ids only,
  // since kill with 0 would reach the test's whole process group.
  long pid = 0;
  // Empty means the bus is up; otherwise the text that SetUp prints when it skips.
  std::string why_not;
  std::filesystem::path config;
  Bus() {
    // The process id in the name keeps test programs that run side by side from overwriting one
    // another's configuration.
    config = std::filesystem::temp_directory_path() / ("zk-test-bus-" + std::to_string(getpid()) + ".conf");
    {
      // The inner block ends the stream's life, which writes the text out before the daemon reads
      // the file.
      std::ofstream file(config);
      // The policy lets a connection own whatever name it asks for, which the fake needs to take
      // the portal's name. The listen entry makes the daemon choose a fresh socket under /tmp, so
      // its address is known only from its output.
      file << "<busconfig><type>session</type><keep_umask/><listen>unix:tmpdir=/tmp</listen>"
              "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
              "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    }
    // With --fork the launcher exits once the daemon runs, so the pipe reaches its end and pclose
    // does not wait for the daemon itself.
    const std::string command = "dbus-daemon --config-file=" + config.string() +
                                " --fork --print-address=1 --print-pid=1 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) {
      why_not = "dbus-daemon cannot be run";
      return;
    }
    char line[512];
    // The address is read first and the process id second. fgets keeps the line end, which would
    // spoil the address, so it is trimmed below.
    if (std::fgets(line, sizeof line, out) != nullptr) address = line;
    if (std::fgets(line, sizeof line, out) != nullptr) pid = std::strtol(line, nullptr, 10);
    pclose(out);
    while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
    // A missing dbus-daemon ends here and not at the popen check: popen starts a shell, which
    // succeeds and then prints nothing, so the address stays empty.
    if (address.empty() || pid <= 0) why_not = "dbus-daemon did not start";
  }
  ~Bus() {
    // The forked daemon is no child of this process and outlives pclose, so it has to be ended by
    // its id.
    if (pid > 0) kill(static_cast<pid_t>(pid), SIGTERM);
    // The overload with an error code does not throw when the file cannot be removed, which
    // matters in a destructor.
    std::error_code ignored;
    std::filesystem::remove(config, ignored);
  }
};

// The daemon starts on the first call and stops at process exit. Initialisation of a local static
// is thread-safe, so the portal's thread may call this as well.
Bus& bus() {
  static Bus b;
  return b;
}

// What the fake portal was asked.
struct Asked {
  std::string parent;
  std::string title;
  std::string token;
  bool modal = false;
  bool directory = false;
  // Filter name, then its patterns written as "kind text", for example "0 *.png".
  std::vector<std::pair<std::string, std::vector<std::string>>> filters;
  // The bytes as sent, with a closing NUL if there is one; empty when the option was not in the
  // call.
  std::optional<std::string> folder;
  int calls = 0;
};

// The iterator must stand on a string. libdbus hands out a pointer into the message, so the text
// is copied before the message is released.
std::string read_string(DBusMessageIter* iter) {
  const char* text = nullptr;
  dbus_message_iter_get_basic(iter, &text);
  return text;
}

// Takes an iterator on the key of a dictionary entry, steps to the variant beside it and opens
// that. Keys without a branch here leave `asked` as it was.
void read_option(DBusMessageIter* entry, Asked& asked) {
  const std::string key = read_string(entry);
  dbus_message_iter_next(entry);
  DBusMessageIter v;
  dbus_message_iter_recurse(entry, &v);
  if (key == "handle_token") asked.token = read_string(&v);
  if (key == "modal" || key == "directory") {
    // A D-Bus boolean is 32 bits wide, so reading it straight into a bool would write past it.
    dbus_bool_t on = FALSE;
    dbus_message_iter_get_basic(&v, &on);
    (key == "modal" ? asked.modal : asked.directory) = on != FALSE;
  }
  if (key == "current_folder") {
    DBusMessageIter bytes;
    dbus_message_iter_recurse(&v, &bytes);
    const char* data = nullptr;
    int n = 0;
    // Gives a pointer into the message and a byte count. Building the string from the count keeps
    // a NUL at the end, which the first test looks for.
    dbus_message_iter_get_fixed_array(&bytes, &data, &n);
    asked.folder = std::string(data, static_cast<std::size_t>(n));
  }
  if (key == "filters") {
    DBusMessageIter filters;
    // Walks an array of (name, array of (kind, text)). The argument type stops being a struct at
    // the end of an array, so an empty one runs no round.
    for (dbus_message_iter_recurse(&v, &filters);
         dbus_message_iter_get_arg_type(&filters) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&filters)) {
      DBusMessageIter filter;
      dbus_message_iter_recurse(&filters, &filter);
      std::pair<std::string, std::vector<std::string>> f{read_string(&filter), {}};
      dbus_message_iter_next(&filter);
      DBusMessageIter patterns;
      for (dbus_message_iter_recurse(&filter, &patterns);
           dbus_message_iter_get_arg_type(&patterns) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&patterns)) {
        DBusMessageIter pattern;
        dbus_message_iter_recurse(&patterns, &pattern);
        // The tests expect kind 0, so a kind that was not read would show up as "9 *.png" rather
        // than pass.
        dbus_uint32_t kind = 9;
        dbus_message_iter_get_basic(&pattern, &kind);
        dbus_message_iter_next(&pattern);
        f.second.push_back(std::to_string(kind) + " " + read_string(&pattern));
      }
      asked.filters.push_back(std::move(f));
    }
  }
}

// Answers every OpenFile call with `code` and `uris`, on a thread of its own.
class FakePortal {
 public:
  // Waits until the portal's name has been requested, for at most 400 x 5 ms = 2 s, so that a
  // dialog opened right afterwards finds its portal.
  FakePortal(std::uint32_t code, std::vector<std::string> uris) : code_(code), uris_(std::move(uris)) {
    thread_ = std::thread([this] { run(); });
    for (int i = 0; i < 400 && !ready_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~FakePortal() {
    // The loop in run() looks at the flag after a wait of at most 20 ms. Joining here keeps the
    // thread from using members that are being destroyed.
    stop_ = true;
    thread_.join();
  }
  // Returns a copy made under the lock, because the portal's thread replaces the record while the
  // test runs.
  [[nodiscard]] Asked asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  void run() {
    DBusError error;
    dbus_error_init(&error);
    // A private connection is not shared with other users of the same address in this process, so
    // it can be closed here without cutting off the dialogs under test.
    DBusConnection* c = dbus_connection_open_private(bus().address.c_str(), &error);
    if (c == nullptr) return;
    if (dbus_bus_register(c, &error) == FALSE) ADD_FAILURE() << "fake portal: " << error.message;
    dbus_error_free(&error);
    dbus_error_init(&error);
    // Without queueing, a name that is still taken makes the request fail at once instead of
    // leaving this connection waiting in line.
    dbus_bus_request_name(c, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
    dbus_error_free(&error);
    ready_ = true;
    while (!stop_) {
      dbus_connection_read_write(c, 20);
      // One read can bring in several messages, so the queue is emptied before the next wait.
      // Signals from the bus itself, such as the one for the acquired name, are dropped.
      while (DBusMessage* m = dbus_connection_pop_message(c)) {
        if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile") != FALSE)
          answer(c, m);
        dbus_message_unref(m);
      }
    }
    // A private connection must be closed before its last reference goes. Closing also gives up
    // the portal's name, so the next fake can take it.
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }

  // Reads the parent, the title and the options in the order of the call's arguments, records
  // them, then sends the method reply and after it the Response signal.
  void answer(DBusConnection* c, DBusMessage* call) {
    Asked asked;
    DBusMessageIter iter;
    dbus_message_iter_init(call, &iter);
    asked.parent = read_string(&iter);
    dbus_message_iter_next(&iter);
    asked.title = read_string(&iter);
    dbus_message_iter_next(&iter);
    DBusMessageIter options;
    for (dbus_message_iter_recurse(&iter, &options);
         dbus_message_iter_get_arg_type(&options) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&options)) {
      DBusMessageIter entry;
      dbus_message_iter_recurse(&options, &entry);
      read_option(&entry, asked);
    }
    std::string sender = dbus_message_get_sender(call);
    // The request path holds the caller's unique name without its colon and with dots turned to
    // underscores: ":1.7" with token "t" gives ".../request/1_7/t". The caller can work out the
    // same path and listen before it calls.
    sender.erase(0, 1);
    for (char& ch : sender) {
      if (ch == '.') ch = '_';
    }
    const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + asked.token;
    {
      std::lock_guard lock(mutex_);
      // The record is replaced whole, so options of an earlier call do not linger; the count alone
      // is carried over.
      asked.calls = asked_.calls + 1;
      asked_ = asked;
    }
    DBusMessage* reply = dbus_message_new_method_return(call);
    const char* handle = path.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID);
    // Reply and signal leave on one connection, so they arrive in this order.
    dbus_connection_send(c, reply, nullptr);
    dbus_message_unref(reply);
    DBusMessage* response =
        dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
    DBusMessageIter out;
    dbus_message_iter_init_append(response, &out);
    dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &code_);
    DBusMessageIter results;
    DBusMessageIter entry;
    DBusMessageIter variant;
    DBusMessageIter list;
    // Builds an array of {string, variant} with the single key "uris". Containers must be closed
    // in the reverse of the order they were opened in.
    dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &results);
    dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    const char* key = "uris";
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &list);
    // With no URIs the array is still sent, but empty, as for the cancelled dialog.
    for (const auto& uri : uris_) {
      const char* text = uri.c_str();
      dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &text);
    }
    dbus_message_iter_close_container(&variant, &list);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&results, &entry);
    dbus_message_iter_close_container(&out, &results);
    dbus_connection_send(c, response, nullptr);
    dbus_message_unref(response);
    // Writes the queued messages out now rather than at the next turn of the loop.
    dbus_connection_flush(c);
  }

  // This and the URIs are set before the thread starts and not changed later, so the thread reads
  // them without the lock.
  std::uint32_t code_;
  std::vector<std::string> uris_;
  std::atomic<bool> ready_{false};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  // Guarded by mutex_.
  Asked asked_;
  std::thread thread_;
};

class PortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so the bodies can rely on a working
    // bus.
    if (!bus().why_not.empty()) GTEST_SKIP() << "no message bus: " << bus().why_not;
  }
};

TEST_F(PortalTest, AFileDialogAsksForOneFilterAndGivesTheChosenPath) {
  // The %20 checks that the path comes back decoded. Code 0 stands for a choice that was made.
  FakePortal portal(0, {"file:///home/player/My%20Maps/arena.png"});
  const auto dialogs = portal_native_dialogs("x11:2a", bus().address);
  const auto path = dialogs->pick_file({"Open a map", "Maps", {"png", "bmp"}, std::string("/home/player")});
  EXPECT_EQ(path.path, std::optional<std::string>("/home/player/My Maps/arena.png"));
  EXPECT_FALSE(path.unavailable);
  const Asked asked = portal.asked();
  EXPECT_EQ(asked.calls, 1);
  EXPECT_EQ(asked.parent, "x11:2a");
  EXPECT_EQ(asked.title, "Open a map");
  EXPECT_TRUE(asked.modal);
  EXPECT_FALSE(asked.directory);
  ASSERT_EQ(asked.filters.size(), 1U);
  EXPECT_EQ(asked.filters[0].first, "Maps");
  EXPECT_EQ(asked.filters[0].second, (std::vector<std::string>{"0 *.png", "0 *.bmp"}));
  // The folder travels as a byte array with its closing NUL, so the expected string is one byte
  // longer than the path.
  EXPECT_EQ(asked.folder, std::optional<std::string>(std::string("/home/player") + '\0'));
}

TEST_F(PortalTest, AnEmptyExtensionListStillGivesTheFilterAndAFolderDialogAsksForFolders) {
  {
    // The inner block ends this portal, and with it its hold on the name, before the second one
    // asks for the same name.
    FakePortal portal(0, {"file:///tmp/x"});
    const auto dialogs = portal_native_dialogs("", bus().address);
    (void)dialogs->pick_file({"Open", "Everything", {}, std::nullopt});
    const Asked asked = portal.asked();
    ASSERT_EQ(asked.filters.size(), 1U);
    EXPECT_EQ(asked.filters[0].first, "Everything");
    // No extensions means a filter without patterns, not a missing filter.
    EXPECT_TRUE(asked.filters[0].second.empty());
    EXPECT_FALSE(asked.folder.has_value());
  }
  // The host "localhost" counts as this machine, and %2D decodes to a hyphen.
  FakePortal portal(0, {"file://localhost/srv/game%2Ddata"});
  const auto dialogs = portal_native_dialogs("", bus().address);
  EXPECT_EQ(dialogs->pick_folder({"Choose the game folder", std::nullopt}).path,
            std::optional<std::string>("/srv/game-data"));
  const Asked asked = portal.asked();
  EXPECT_TRUE(asked.directory);
  EXPECT_TRUE(asked.filters.empty());
}

TEST_F(PortalTest, CancelledDialogsAndMissingPortalsEndWithoutAChoice) {
  {
    // Code 1 is the answer of a dialog the user closed. It must be told apart from a dialog that
    // could not be shown, which sets `unavailable`.
    FakePortal portal(1, {});
    const ui::DialogResult cancelled =
        portal_native_dialogs("", bus().address)->pick_folder({"Folder", std::nullopt});
    EXPECT_FALSE(cancelled.path.has_value());
    EXPECT_FALSE(cancelled.unavailable) << "the user closed a dialog that was shown";
    EXPECT_EQ(portal.asked().calls, 1);
  }
  {
    // A choice that is not a local file is no choice.
    FakePortal portal(0, {"https://example.invalid/x"});
    const ui::DialogResult remote =
        portal_native_dialogs("", bus().address)->pick_folder({"Folder", std::nullopt});
    EXPECT_FALSE(remote.path.has_value());
    EXPECT_FALSE(remote.unavailable);
  }
  // No portal on the bus, and no bus at all: no dialog could be shown.
  const ui::DialogResult no_portal =
      portal_native_dialogs("", bus().address)->pick_folder({"Folder", std::nullopt});
  // Both fakes above have ended with their blocks, so the portal's name has no owner on the bus at
  // this point.
  EXPECT_FALSE(no_portal.path.has_value());
  EXPECT_TRUE(no_portal.unavailable);
  const ui::DialogResult no_bus =
      portal_native_dialogs("", "unix:path=/nonexistent/bus")->pick_file({"F", "F", {}, {}});
  EXPECT_FALSE(no_bus.path.has_value());
  EXPECT_TRUE(no_bus.unavailable);
}

TEST(FileUri, LocalPathsWithEscapesDecoded) {
  // Refused are a foreign host, a cut-off escape (%2), one that is not hexadecimal (%zz), an
  // encoded NUL, which would end the path early as a C string, another scheme, and a URI without a
  // path.
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"file:///a/b%20c", "/a/b c"},
      {"file://localhost/x%41", "/xA"},
      {"file:///%e2%82%ac", "/\xE2\x82\xAC"},
      {"file://server/share", std::nullopt},
      {"file:///bad%2", std::nullopt},
      {"file:///bad%zz", std::nullopt},
      {"file:///nul%00", std::nullopt},
      {"http:///x", std::nullopt},
      {"file://", std::nullopt},
  };
  for (const auto& [uri, want] : cases) EXPECT_EQ(path_from_file_uri(uri), want) << uri;
  // The slash before the name belongs to the path: kMaxDialogPathBytes letters make a path one
  // byte too long, and one letter fewer meets the limit exactly.
  EXPECT_FALSE(path_from_file_uri("file:///" + std::string(kMaxDialogPathBytes, 'a')).has_value());
  EXPECT_TRUE(path_from_file_uri("file:///" + std::string(kMaxDialogPathBytes - 1, 'a')).has_value());
}

}  // namespace
}  // namespace zk::render
