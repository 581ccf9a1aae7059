// The channel between the chooser and its worker is a locked queue with three flags: the receiver
// dropped (or the worker cancelled), and the worker ended. The worker's send answers false once the
// receiver is gone or the worker is cancelled, which ends the mission reader before its next
// mission; the chooser never waits on the lock for longer than a queue operation.
#include "zk/terrain_editor/mission_catalogue.h"

#include <fmt/format.h>

#include <deque>
#include <mutex>

#include "zk/platform/thread.h"

namespace zk::terrain_editor {

// The catalogue keeps the lasting shares of a channel, and the worker takes one only for the
// length of a call. The mutex guards the queue and both flags.
struct MissionChannel {
  std::mutex mutex;
  std::deque<chooser::MissionCatalogueOutcome> queue;
  bool cancelled = false;
  bool ended = false;
};

namespace {

// Accepts null. The flag is set and the queue emptied under one lock, so no outcome can slip in
// after the clearing.
void cancel(const std::shared_ptr<MissionChannel>& channel) {
  if (!channel) return;
  std::lock_guard lock(channel->mutex);
  channel->cancelled = true;
  channel->queue.clear();
}

// The channel must not be null; callers test it first.
bool ended(const std::shared_ptr<MissionChannel>& channel) {
  std::lock_guard lock(channel->mutex);
  return channel->ended;
}

void start_worker(MissionLandscapeCatalogue& catalogue, MissionReader reader, const ThreadStarter& start) {
  auto channel = std::make_shared<MissionChannel>();
  // The sender holds only a weak share: once the chooser and its catalogue are gone, sends fail.
  std::weak_ptr<MissionChannel> weak = channel;
  auto body = [weak, reader = std::move(reader)]() {
    const chooser::MissionCatalogueSender send = [weak](chooser::MissionCatalogueOutcome outcome) {
      // Declared before the lock guard, so the mutex is unlocked before this share is released and
      // the channel can be destroyed.
      const std::shared_ptr<MissionChannel> live = weak.lock();
      if (!live) return false;
      std::lock_guard lock(live->mutex);
      if (live->cancelled) return false;
      live->queue.push_back(std::move(outcome));
      return true;
    };
    reader(send);
    // Set once the reader has returned, for a cancelled worker too: this is what lets a waiting
    // reader start.
    if (const std::shared_ptr<MissionChannel> live = weak.lock()) {
      std::lock_guard lock(live->mutex);
      live->ended = true;
    }
  };
  if (auto started = start(kMissionThreadName, std::move(body)); !started) {
    // No receiver means nothing to drain, and the stored error becomes the status text because the
    // list is empty.
    catalogue.receiver.reset();
    catalogue.first_failure =
        fmt::format("Could not start reading the mission landscapes: {}", started.error());
    return;
  }
  // The local share has kept the channel alive since before the start, so what a fast worker has
  // already sent is still in the queue.
  catalogue.receiver = std::move(channel);
}

}  // namespace

MissionLandscapeCatalogue::MissionLandscapeCatalogue() = default;
// Does not wait for the workers: a cancelled one has its next send refused and ends by itself.
MissionLandscapeCatalogue::~MissionLandscapeCatalogue() {
  cancel(receiver);
  cancel(retiring);
}
MissionLandscapeCatalogue::MissionLandscapeCatalogue(MissionLandscapeCatalogue&&) noexcept = default;
MissionLandscapeCatalogue& MissionLandscapeCatalogue::operator=(MissionLandscapeCatalogue&& other) noexcept {
  // Without this check a self-assignment would cancel the catalogue's own worker.
  if (this != &other) {
    cancel(receiver);
    cancel(retiring);
    source = other.source;
    store_identity = other.store_identity;
    started = other.started;
    receiver = std::move(other.receiver);
    retiring = std::move(other.retiring);
    waiting_reader = std::move(other.waiting_reader);
    landscapes = std::move(other.landscapes);
    first_failure = std::move(other.first_failure);
    scroll = other.scroll;
  }
  return *this;
}

MissionReader game_mission_reader(std::shared_ptr<const assets::AssetStore> store,
                                  std::shared_ptr<const chooser::StartLibraryServices> services) {
  // The reader owns shares of both objects, so they outlive the caller while the detached thread
  // reads. If either is null it sends nothing and the list ends empty.
  return [store = std::move(store),
          services = std::move(services)](const chooser::MissionCatalogueSender& send) {
    if (store && services) chooser::catalogue_mission_landscapes(send, *store, *services);
  };
}

ThreadStarter platform_thread_starter() {
  return [](std::string_view name, std::function<void()> body) {
    return platform::start_detached_thread(name, std::move(body));
  };
}

// Can be called repeatedly: the same store, or still no store, changes nothing, while another
// identity discards the list and starts again.
void keep_mission_catalogue(MissionLandscapeCatalogue& catalogue, std::optional<std::uint64_t> store_identity,
                            const std::function<MissionReader()>& make_reader, const ThreadStarter& start) {
  using Source = MissionLandscapeCatalogue::Source;
  if (store_identity) {
    if (catalogue.started && catalogue.source == Source::Loading &&
        catalogue.store_identity == *store_identity) {
      return;
    }
  } else if (catalogue.started && catalogue.source == Source::NoData) {
    return;
  }
  // The old worker is cancelled; while it has not ended it stays the one running worker.
  if (catalogue.receiver) {
    cancel(catalogue.receiver);
    // Overwriting retiring loses no running worker, because a receiver is only ever started once
    // the earlier retiring worker has ended.
    if (!ended(catalogue.receiver)) catalogue.retiring = std::move(catalogue.receiver);
  }
  catalogue.receiver.reset();
  catalogue.waiting_reader.reset();
  catalogue.landscapes.clear();
  catalogue.first_failure.reset();
  catalogue.scroll = 0.0F;
  catalogue.started = true;
  if (!store_identity) {
    catalogue.source = Source::NoData;
    return;
  }
  catalogue.source = Source::Loading;
  catalogue.store_identity = *store_identity;
  if (mission_worker_retiring(catalogue)) {
    // Held until drain_mission_catalogue sees the old worker end. If the store changes from A to B
    // to C meanwhile, B's reader is replaced and never runs.
    catalogue.waiting_reader = make_reader();
  } else {
    start_worker(catalogue, make_reader(), start);
  }
}

bool mission_worker_retiring(const MissionLandscapeCatalogue& catalogue) {
  return catalogue.retiring && !ended(catalogue.retiring);
}

// Returns true while more may come, from a running worker or a waiting reader, so the caller knows
// to call again.
bool drain_mission_catalogue(MissionLandscapeCatalogue& catalogue, const MissionPreviewUpload& upload,
                             const ThreadStarter& start) {
  // Done first, so that a waiting reader can start in this same call.
  if (catalogue.retiring && ended(catalogue.retiring)) catalogue.retiring.reset();
  if (catalogue.waiting_reader && !catalogue.retiring) {
    MissionReader reader = std::move(*catalogue.waiting_reader);
    catalogue.waiting_reader.reset();
    start_worker(catalogue, std::move(reader), start);
  }
  if (!catalogue.receiver) return catalogue.waiting_reader.has_value();
  std::deque<chooser::MissionCatalogueOutcome> taken;
  bool finished = false;
  {
    // Only the swap happens under the lock; the uploads run after it, so they never hold up the
    // worker. As ended is set after the last send, finished means that taken holds all that was
    // left.
    std::lock_guard lock(catalogue.receiver->mutex);
    taken.swap(catalogue.receiver->queue);
    finished = catalogue.receiver->ended;
  }
  for (chooser::MissionCatalogueOutcome& outcome : taken) {
    if (outcome) {
      ReceivedMissionLandscape received{std::move(*outcome), std::nullopt};
      // Without a preview or an upload function the landscape is still listed, with no texture.
      if (received.entry.preview && upload) received.texture = upload(received.entry);
      catalogue.landscapes.push_back(std::move(received));
    } else if (!catalogue.first_failure) {
      catalogue.first_failure = std::move(outcome.error());
    }
  }
  if (finished) catalogue.receiver.reset();
  return !finished;
}

std::string mission_catalogue_status(const MissionLandscapeCatalogue& catalogue) {
  if (catalogue.source == MissionLandscapeCatalogue::Source::NoData) return std::string(kNoMissionData);
  if (catalogue.receiver || catalogue.waiting_reader) {
    // Counts the landscapes received; failed missions are not included, so the number can stay
    // below the total.
    return fmt::format("Reading mission landscapes… {} of {}", catalogue.landscapes.size(), kMissionCount);
  }
  // A failure is shown only when nothing could be read; a partial list gives an empty status.
  if (catalogue.landscapes.empty() && catalogue.first_failure) return *catalogue.first_failure;
  return {};
}

}  // namespace zk::terrain_editor
