// The editors' colour loads: a read and a decode each, then one send.
#include "zk/terrain_jobs/canvas_jobs.h"

#include <utility>
#include <variant>

#include "zk/assets/asset_stream.h"
#include "zk/base/crash.h"
#include "zk/terrain/resource_view.h"
#include "zk/terrain/theme_archive.h"

namespace zk::terrain_jobs {
namespace {

constexpr std::uint32_t kCompleteWidth = 1920;
constexpr std::uint32_t kCompleteHeight = 696;
constexpr std::size_t kLookBytes = std::size_t{256} * 256 * 4;

[[nodiscard]] SharedColours share(terrain::ResourceImage image) {
  return SharedColours{std::make_shared<const std::vector<std::uint8_t>>(std::move(image.rgba)), image.width,
                       image.height};
}

}  // namespace

ColoursAnswer load_theme_texture_job(std::string_view theme, const assets::AssetStore* store,
                                     const StopFlag& stop) {
  if (store == nullptr) return std::unexpected(std::string(kNoGameDataText));
  // The archive is read whole first; a helper told to stop by then hands the loader no bytes, so
  // nothing is decoded, and its answer says it stopped.
  bool stopped = false;
  const terrain::ThemeArchiveReader reader =
      [store, &stop,
       &stopped](std::string_view path) -> std::expected<std::vector<std::uint8_t>, assets::AssetError> {
    auto read = assets::read_asset_file(*store, path);
    if (!read) return std::unexpected(std::move(read).error());
    if (stop != nullptr && stop->load()) {
      stopped = true;
      return std::vector<std::uint8_t>{};
    }
    return std::move(read->bytes);
  };
  auto texture = terrain::load_theme_texture(reader, theme);
  if (stopped) return std::unexpected(std::string(kCanvasHelperStoppedText));
  if (!texture) return std::unexpected(texture.error().message());
  return share(std::move(*texture));
}

ColoursAnswer load_complete_terrain_colours_job(const SharedResourceBytes& bytes) {
  static const std::vector<std::uint8_t> kNone;
  auto opened = terrain::open_terrain_resource(bytes != nullptr ? *bytes : kNone, std::nullopt, 0);
  if (!opened) return std::unexpected(opened.error().message());
  if (!opened->image) return std::unexpected(std::string(kNoCompleteColourImageText));
  if (opened->image->width != kCompleteWidth || opened->image->height != kCompleteHeight) {
    return std::unexpected(std::string(kCompleteTerrainSizeText));
  }
  return share(std::move(*opened->image));
}

std::expected<void, std::string> start_theme_texture_job(const data_source::ThreadStarter& start_thread,
                                                         ColoursSender send, std::string theme,
                                                         std::shared_ptr<const assets::AssetStore> store,
                                                         StopFlag stop) {
  ZK_CHECK(send != nullptr, "the theme texture has a page to answer");
  // The thread library takes a copyable function: the inputs are shared with it.
  auto inputs = std::make_shared<
      std::tuple<ColoursSender, std::string, std::shared_ptr<const assets::AssetStore>, StopFlag>>(
      std::move(send), std::move(theme), std::move(store), std::move(stop));
  return start_thread(kLiveCanvasThreadName, [inputs]() mutable {
    auto& [answer, folder, game_data, stop_flag] = *inputs;
    // A failed send (the page has gone) ends the helper as well.
    static_cast<void>(answer(load_theme_texture_job(folder, game_data.get(), stop_flag)));
    inputs.reset();
  });
}

std::expected<void, std::string> start_complete_terrain_colours_job(
    const data_source::ThreadStarter& start_thread, ColoursSender send, SharedResourceBytes bytes) {
  ZK_CHECK(send != nullptr, "the complete terrain's colours have a page to answer");
  auto inputs =
      std::make_shared<std::pair<ColoursSender, SharedResourceBytes>>(std::move(send), std::move(bytes));
  return start_thread(kCompleteColoursThreadName, [inputs]() mutable {
    static_cast<void>(inputs->first(load_complete_terrain_colours_job(inputs->second)));
    inputs.reset();
  });
}

namespace {

bool same_store(const std::weak_ptr<const assets::AssetStore>& remembered,
                const std::shared_ptr<const assets::AssetStore>& store) {
  // Owners compare even after the remembered store has gone, so a new store at the same address is
  // never taken for the old one.
  return !remembered.owner_before(store) && !store.owner_before(remembered);
}

// Takes the running helper's answer when it has come (or the helper ended without one); true then.
// Only the answer of a helper started for the theme last asked for is kept.
bool take_look_answer(ThemeLookLoader& loader) {
  if (!loader.loading) return false;
  auto received = loader.loading->try_receive();
  if (std::holds_alternative<platform::ChannelEmpty>(received)) return false;
  loader.loading.reset();
  loader.stop.reset();
  if (!std::exchange(loader.loading_asked, false)) return true;
  if (auto* answer = std::get_if<ColoursAnswer>(&received)) {
    if (!*answer) {
      loader.failure = std::move(answer->error());
    } else if ((*answer)->rgba == nullptr || (*answer)->rgba->size() != kLookBytes) {
      loader.failure = "Terrain theme land texture must be 256 × 256.";
    } else {
      loader.look = std::move((*answer)->rgba);
    }
    return true;
  }
  loader.failure = std::string(kThemeLookUnansweredText);
  return true;
}

void start_look_helper(ThemeLookLoader& loader, const data_source::ThreadStarter& start_thread,
                       const std::shared_ptr<const assets::AssetStore>& store) {
  loader.waiting = false;
  auto [sender, receiver] = platform::one_message_channel<ColoursAnswer>();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // The thread library takes a copyable function, so the one sender is shared with it.
  auto shared_sender = std::make_shared<platform::MessageSender<ColoursAnswer>>(std::move(sender));
  auto started = start_theme_texture_job(
      start_thread, [shared_sender](ColoursAnswer answer) { return shared_sender->send(std::move(answer)); },
      loader.theme, store, stop);
  if (!started) {
    loader.failure = std::move(started.error());
    return;
  }
  loader.loading.emplace(std::move(receiver));
  loader.stop = std::move(stop);
  loader.loading_asked = true;
}

}  // namespace

ThemeLookPixels theme_look_for(ThemeLookLoader& loader, const data_source::ThreadStarter& start_thread,
                               const std::shared_ptr<const assets::AssetStore>& store,
                               std::string_view theme) {
  if (store == nullptr) return nullptr;
  if (!loader.started || loader.theme != theme || !same_store(loader.store, store)) {
    loader.theme = std::string(theme);
    loader.store = store;
    loader.started = true;
    loader.look = nullptr;
    loader.failure.clear();
    loader.waiting = true;
    // A helper still loading an earlier theme is told to stop; its answer will be dropped.
    if (loader.loading) {
      loader.loading_asked = false;
      if (loader.stop != nullptr) loader.stop->store(true);
    }
  }
  static_cast<void>(take_look_answer(loader));
  if (loader.waiting && !loader.loading) {
    start_look_helper(loader, start_thread, store);
    static_cast<void>(take_look_answer(loader));
  }
  return loader.look;
}

bool theme_look_loading(const ThemeLookLoader& loader) {
  return loader.loading.has_value() || loader.waiting;
}

ColoursAnswer decode_live_canvas_source(const SharedResourceBytes& source) {
  return load_complete_terrain_colours_job(source);
}

bool live_worker_is_for(const LiveCanvasWorker& worker, std::string_view theme,
                        const SharedResourceBytes& source) {
  return worker.started && worker.theme == theme && worker.source == source;
}

namespace {

void start_decoder(LiveCanvasWorker& worker, const data_source::ThreadStarter& start_thread) {
  auto [sender, receiver] = platform::one_message_channel<ColoursAnswer>();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  struct Inputs {
    platform::MessageSender<ColoursAnswer> sender;
    SharedResourceBytes source;
    StopFlag stop;
  };
  auto inputs = std::make_shared<Inputs>(Inputs{std::move(sender), worker.source, stop});
  auto started = start_thread(kLiveCanvasThreadName, [inputs]() mutable {
    // The bytes are in memory already: a decoder told to stop before it began decodes nothing.
    ColoursAnswer answer = inputs->stop->load()
                               ? ColoursAnswer(std::unexpected(std::string(kCanvasHelperStoppedText)))
                               : decode_live_canvas_source(inputs->source);
    static_cast<void>(inputs->sender.send(std::move(answer)));
    inputs.reset();
  });
  if (!started) {
    worker.failure = std::move(started.error());
    return;
  }
  worker.running.emplace(std::move(receiver));
  worker.stop = std::move(stop);
  worker.running_asked = true;
}

// Takes the running decoder's answer when it has come; only the answer for the current pair is kept.
void take_decoder_answer(LiveCanvasWorker& worker) {
  if (!worker.running) return;
  auto received = worker.running->try_receive();
  if (std::holds_alternative<platform::ChannelEmpty>(received)) return;
  worker.running.reset();
  worker.stop.reset();
  if (!std::exchange(worker.running_asked, false)) return;
  if (auto* answer = std::get_if<ColoursAnswer>(&received)) {
    if (!*answer) {
      worker.failure = std::move(answer->error());
    } else if ((*answer)->rgba == nullptr ||
               (*answer)->rgba->size() != std::size_t{kCompleteWidth} * kCompleteHeight * 4) {
      worker.failure = std::string(kCompleteTerrainSizeText);
    } else {
      worker.picture = std::move((*answer)->rgba);
    }
  } else {
    worker.failure = std::string(kLiveSourceUnansweredText);
  }
}

}  // namespace

void start_live_canvas_worker(LiveCanvasWorker& worker, const data_source::ThreadStarter& start_thread,
                              std::string theme, SharedResourceBytes source, SharedResourceBytes drawing) {
  worker.started = true;
  worker.theme = std::move(theme);
  worker.source = std::move(source);
  worker.drawing = std::move(drawing);
  worker.picture = nullptr;
  worker.failure.clear();
  worker.waiting.reset();
  // An earlier decoder is told to stop; the new pair starts once it has answered.
  if (worker.running) {
    worker.running_asked = false;
    if (worker.stop != nullptr) worker.stop->store(true);
    take_decoder_answer(worker);
  }
  if (worker.running) {
    worker.waiting = start_thread;
    return;
  }
  start_decoder(worker, start_thread);
}

SharedResourceBytes poll_live_worker_result(LiveCanvasWorker& worker) {
  take_decoder_answer(worker);
  if (worker.waiting && !worker.running) {
    const data_source::ThreadStarter start_thread = std::move(*worker.waiting);
    worker.waiting.reset();
    start_decoder(worker, start_thread);
    take_decoder_answer(worker);
  }
  return worker.picture;
}

}  // namespace zk::terrain_jobs
