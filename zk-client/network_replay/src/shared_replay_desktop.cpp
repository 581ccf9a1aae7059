// Saving and loading shared replays for the desktop, and the background job that proves a loaded one.
#include "zk/network_replay/shared_replay_desktop.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "zk/platform/record_file.h"
#include "zk/settings_file/temporary_sibling.h"

#include "zk/base/ascii.h"

namespace zk::network_replay {
namespace {

using replay::SharedReplayError;

constexpr std::string_view kSharedCheckThreadName = "zk-replay-check";
constexpr std::size_t kSharedCheckStackBytes = std::size_t{8} << 20;
// The suffix of the temporary name that earlier versions saved through.
constexpr std::string_view kPartSuffix = ".part";

std::string system_text(int code) {
  return std::error_code(code, std::generic_category()).message();
}

// Whether `inner` is `folder` or lies below it, with links resolved as far as they exist.
bool within(const std::filesystem::path& folder, const std::filesystem::path& inner) {
  std::error_code error;
  const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
  if (error) return false;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(inner, error);
  if (error) return false;
  auto p = resolved.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty() && std::next(r) == root.end()) break;  // a trailing separator
    if (p == resolved.end() || *p != *r) return false;
  }
  return true;
}

// Whether the name may take a new file: absent, or a plain file that the save replaces. A link is
// never written through nor replaced, and a folder or a device is left where it is.
std::expected<void, std::string> check_replay_destination(const std::string& path) {
  const auto entry = platform::file_entry_without_links(path);
  if (!entry) {
    if (entry.error() == ENOENT) return {};
    return std::unexpected(system_text(entry.error()));
  }
  if (entry->link || !entry->regular) return std::unexpected(std::string(kSaveDestinationRefusedText));
  return {};
}

// The reason of a failed step of the record writer, as the save's sentence carries it.
std::string replacement_reason(const settings_file::ReplaceFailure& failure) {
  if (failure.step == settings_file::ReplaceStep::NoFreeSlot) return std::string(kSaveNoSlotText);
  return system_text(failure.error_number);
}

// Saves `bytes` as `path` through the record writer's temporary sibling: the bytes are written and
// forced to the disk under a temporary name that is created without following a link, and only the
// complete file is renamed over the old one, so a failed or killed save leaves the old replay whole.
std::expected<void, std::string> write_replay_file(const std::string& path,
                                                   std::span<const std::uint8_t> bytes) {
  if (auto target = check_replay_destination(path); !target) return target;
  auto temporary = settings_file::TemporarySibling::create(path);
  if (!temporary) return std::unexpected(replacement_reason(temporary.error()));
  if (auto written = temporary->write_and_sync(bytes); !written)
    return std::unexpected(replacement_reason(written.error()));
  // Something else may have been put at the name while the bytes were written.
  if (auto target = check_replay_destination(path); !target) return target;
  if (auto committed = temporary->commit(path); !committed)
    return std::unexpected(replacement_reason(committed.error()));
  return {};
}

// The part file that earlier versions wrote beside the replay is a leftover of an interrupted save
// once the replay itself is in place; only a plain file of that name goes, never a link.
void remove_part_leftover(const std::string& final_path) {
  const std::string part_path = final_path + std::string(kPartSuffix);
  const auto entry = platform::file_entry_without_links(part_path);
  if (entry && entry->regular && !entry->link) static_cast<void>(platform::remove_file(part_path));
}

}  // namespace

// One proof on its worker thread: the worker and the page share only this channel, through which
// the worker publishes the tick it reached and its one answer, and the page asks it to stop.
class SharedReplayCheck {
 public:
  struct Channel {
    std::mutex mutex;
    std::optional<ReproductionOutcome> outcome;
    std::atomic<std::uint64_t> progress{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
  };

  SharedReplayCheck(std::shared_ptr<Channel> channel, std::uint64_t total)
      : channel_(std::move(channel)), total_(total) {}
  SharedReplayCheck(const SharedReplayCheck&) = delete;
  SharedReplayCheck& operator=(const SharedReplayCheck&) = delete;
  // A page that lets go of the job tells its worker to stop.
  ~SharedReplayCheck() { channel_->cancel.store(true, std::memory_order_relaxed); }

  [[nodiscard]] std::optional<ReproductionOutcome> try_receive(bool& gone) {
    const bool finished = channel_->finished.load(std::memory_order_acquire);
    {
      const std::lock_guard lock(channel_->mutex);
      if (channel_->outcome) return std::exchange(channel_->outcome, std::nullopt);
    }
    gone = finished;
    return std::nullopt;
  }
  [[nodiscard]] bool finished() const noexcept { return channel_->finished.load(std::memory_order_acquire); }
  [[nodiscard]] SharedReplayCheckProgress progress() const noexcept {
    return {channel_->progress.load(std::memory_order_relaxed), total_};
  }

 private:
  std::shared_ptr<Channel> channel_;
  std::uint64_t total_;
};

namespace {

struct CheckStart {
  std::shared_ptr<SharedReplayCheck::Channel> channel;
  std::shared_ptr<const SharedReplaySetupSource> source;
  replay::SharedReplay shared;
  SharedReplayGameData data;
};

extern "C" void* shared_replay_check_main(void* argument) {
  std::unique_ptr<CheckStart> start(static_cast<CheckStart*>(argument));
  static_cast<void>(pthread_setname_np(pthread_self(), std::string(kSharedCheckThreadName).c_str()));
  const std::shared_ptr<SharedReplayCheck::Channel> channel = start->channel;
  std::optional<ReproductionOutcome> outcome = reproduce_shared_replay(
      start->shared, *start->source, start->data, &channel->progress, &channel->cancel);
  // What the worker was given goes before it answers, so that little is left to do once the page
  // has its answer.
  start.reset();
  if (outcome) {
    const std::lock_guard lock(channel->mutex);
    channel->outcome = std::move(outcome);
  }
  channel->finished.store(true, std::memory_order_release);
  return nullptr;
}

std::expected<std::unique_ptr<SharedReplayCheck>, std::string> start_check(
    std::unique_ptr<CheckStart> start) {
  const std::uint64_t total = start->shared.result_tick;
  std::shared_ptr<SharedReplayCheck::Channel> channel = start->channel;
  pthread_attr_t attributes;
  int failure = pthread_attr_init(&attributes);
  if (failure == 0) failure = pthread_attr_setstacksize(&attributes, kSharedCheckStackBytes);
  if (failure == 0) failure = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread{};
  if (failure == 0) failure = pthread_create(&thread, &attributes, shared_replay_check_main, start.get());
  pthread_attr_destroy(&attributes);
  if (failure != 0) {
    return std::unexpected(
        fmt::format("Could not check the shared replay in the background: {}", system_text(failure)));
  }
  // The worker owns its start record from here on.
  static_cast<void>(start.release());
  return std::make_unique<SharedReplayCheck>(std::move(channel), total);
}

}  // namespace

SharedReplayDesktop::SharedReplayDesktop()
    : user_data_folder(std::unexpected(std::string(kNoUserDataText))) {}
SharedReplayDesktop::SharedReplayDesktop(SharedReplayDesktop&&) noexcept = default;
SharedReplayDesktop& SharedReplayDesktop::operator=(SharedReplayDesktop&&) noexcept = default;
SharedReplayDesktop::~SharedReplayDesktop() = default;

std::string shared_replay_file_stem(std::string_view label) {
  std::string stem;
  for (const char c : label) {
    if (stem.size() == kSharedReplayStemLimit) break;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) stem.push_back(c);
  }
  return stem.empty() ? std::string("match") : stem;
}

std::string shared_replay_status_text(const SharedReplayError& error) {
  std::string text = error.text();
  // Every text of the error starts with an ASCII letter, which clearing the lower-case bit turns
  // into its capital.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] & ~0x20);
  text.push_back('.');
  return text;
}

std::string reproduction_status_text(const ReproductionOutcome& outcome) {
  if (!outcome) return shared_replay_status_text(outcome.error());
  return fmt::format("The shared replay reproduces its recorded result: {} ticks, {} commands.",
                     outcome->ticks, outcome->inputs);
}

std::expected<std::string, std::string> resolve_user_settings_path(
    const std::optional<SharedReplayGameData>& game_data, const std::string& folder) {
  if (game_data && !game_data->folder.empty() && within(game_data->folder, folder))
    return std::unexpected(std::string(kOutsideGameDataText));
  return folder;
}

void save_shared_replay(SharedReplayDesktop& desktop, const SharedReplaySetupSource& source) {
  if (!desktop.kept) return;
  std::string folder;
  if (desktop.replay_folder) {
    folder = *desktop.replay_folder;
  } else if (desktop.user_data_folder) {
    folder = (std::filesystem::path(*desktop.user_data_folder) / kSharedReplayFolderName).string();
  } else {
    desktop.status_line = desktop.user_data_folder.error();
    return;
  }
  std::expected<std::string, std::string> outside = resolve_user_settings_path(desktop.game_data, folder);
  if (!outside) {
    desktop.status_line = outside.error();
    return;
  }
  const replay::SharedReplay& shared = desktop.kept->shared;
  std::expected<std::vector<std::uint8_t>, SharedReplayError> bytes =
      replay::encode_shared_replay(shared.setup_bytes, shared.replay, shared.result_tick,
                                   shared.result_digest, setup_message_check(source));
  if (!bytes) {
    desktop.status_line = bytes.error().text();
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    desktop.status_line = fmt::format("Could not create {}: {}", folder, error.message());
    return;
  }
  const std::string stem = shared_replay_file_stem(desktop.kept->label);
  const std::string final_path =
      (std::filesystem::path(folder) / (stem + std::string(kSharedReplayExtension))).string();
  if (auto written = write_replay_file(final_path, *bytes); !written) {
    desktop.status_line = fmt::format("Could not save the shared replay: {}", written.error());
    return;
  }
  remove_part_leftover(final_path);
  desktop.status_line = fmt::format("Saved the shared replay to {}.", final_path);
}

void load_shared_replay(SharedReplayDesktop& desktop, std::shared_ptr<const SharedReplaySetupSource> source) {
  if (desktop.check) {
    desktop.status_line = std::string(kStillCheckingText);
    return;
  }
  const std::string path(base::trim_ascii_space(desktop.typed_path));
  if (!desktop.game_data) {
    desktop.status_line = std::string(kChooseGameDataText);
    return;
  }
  if (path.empty()) {
    desktop.status_line = std::string(kTypePathText);
    return;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    desktop.status_line = fmt::format("Could not open {}: {}", path, system_text(errno));
    if (fd >= 0) ::close(fd);
    return;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > replay::kSharedReplayLimit) {
    ::close(fd);
    desktop.status_line = std::string(kTooLargeText);
    return;
  }
  // One byte more than the file's size is asked for, so that a file that grew since is caught.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int code = errno;
      ::close(fd);
      desktop.status_line = fmt::format("Could not read {}: {}", path, system_text(code));
      return;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (filled > replay::kSharedReplayLimit) {
    desktop.status_line = std::string(kTooLargeText);
    return;
  }
  bytes.resize(filled);
  std::expected<replay::SharedReplay, SharedReplayError> decoded =
      replay::decode_shared_replay(bytes, setup_message_check(*source));
  if (!decoded) {
    desktop.status_line = shared_replay_status_text(decoded.error());
    return;
  }
  auto start =
      std::make_unique<CheckStart>(CheckStart{std::make_shared<SharedReplayCheck::Channel>(),
                                              std::move(source), std::move(*decoded), *desktop.game_data});
  std::expected<std::unique_ptr<SharedReplayCheck>, std::string> check = start_check(std::move(start));
  if (!check) {
    desktop.status_line = std::move(check).error();
    return;
  }
  desktop.check = std::move(*check);
  desktop.status_line = std::string(kCheckingText);
}

void poll_shared_replay_load(SharedReplayDesktop& desktop) {
  if (desktop.cancelled_check && desktop.cancelled_check->finished()) desktop.cancelled_check.reset();
  if (!desktop.check) return;
  bool gone = false;
  std::optional<ReproductionOutcome> outcome = desktop.check->try_receive(gone);
  if (outcome) {
    desktop.status_line = reproduction_status_text(*outcome);
  } else if (gone) {
    desktop.status_line = std::string(kCheckGoneText);
  } else {
    return;
  }
  desktop.check.reset();
}

void cancel_shared_replay_load(SharedReplayDesktop& desktop) {
  if (!desktop.check) return;
  // The worker stops at its next tick; the page keeps its handle until then.
  desktop.cancelled_check = std::move(desktop.check);
  desktop.status_line = std::string(kCheckCancelledText);
}

bool shared_replay_check_finishing(const SharedReplayDesktop& desktop) {
  return desktop.cancelled_check != nullptr;
}

std::optional<SharedReplayCheckProgress> shared_replay_load_progress(const SharedReplayDesktop& desktop) {
  if (!desktop.check) return std::nullopt;
  return desktop.check->progress();
}

}  // namespace zk::network_replay
