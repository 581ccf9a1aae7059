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

ColoursAnswer load_theme_texture_job(std::string_view theme, const assets::AssetStore* store) {
  if (store == nullptr) return std::unexpected(std::string(kNoGameDataText));
  const terrain::ThemeArchiveReader reader =
      [store](std::string_view path) -> std::expected<std::vector<std::uint8_t>, assets::AssetError> {
    auto read = assets::read_asset_file(*store, path);
    if (!read) return std::unexpected(std::move(read).error());
    return std::move(read->bytes);
  };
  auto texture = terrain::load_theme_texture(reader, theme);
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
                                                         std::shared_ptr<const assets::AssetStore> store) {
  ZK_CHECK(send != nullptr, "the theme texture has a page to answer");
  // The thread library takes a copyable function: the inputs are shared with it.
  auto inputs =
      std::make_shared<std::tuple<ColoursSender, std::string, std::shared_ptr<const assets::AssetStore>>>(
          std::move(send), std::move(theme), std::move(store));
  return start_thread(kLiveCanvasThreadName, [inputs]() mutable {
    auto& [answer, folder, game_data] = *inputs;
    static_cast<void>(answer(load_theme_texture_job(folder, game_data.get())));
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

void take_look_answer(ThemeLookLoader& loader) {
  if (!loader.loading) return;
  auto received = loader.loading->try_receive();
  if (std::holds_alternative<platform::ChannelEmpty>(received)) return;
  loader.loading.reset();
  if (auto* answer = std::get_if<ColoursAnswer>(&received)) {
    if (!*answer) {
      loader.failure = std::move(answer->error());
    } else if ((*answer)->rgba == nullptr || (*answer)->rgba->size() != kLookBytes) {
      loader.failure = "Terrain theme land texture must be 256 × 256.";
    } else {
      loader.look = std::move((*answer)->rgba);
    }
    return;
  }
  loader.failure = std::string(kThemeLookUnansweredText);
}

}  // namespace

ThemeLookPixels theme_look_for(ThemeLookLoader& loader, const data_source::ThreadStarter& start_thread,
                               const std::shared_ptr<const assets::AssetStore>& store,
                               std::string_view theme) {
  if (store == nullptr) return nullptr;
  if (!loader.started || loader.theme != theme || !same_store(loader.store, store)) {
    loader = ThemeLookLoader{.theme = std::string(theme), .store = store, .started = true};
    auto [sender, receiver] = platform::one_message_channel<ColoursAnswer>();
    loader.loading.emplace(std::move(receiver));
    // The thread library takes a copyable function, so the one sender is shared with it.
    auto shared_sender = std::make_shared<platform::MessageSender<ColoursAnswer>>(std::move(sender));
    auto started = start_theme_texture_job(
        start_thread,
        [shared_sender](ColoursAnswer answer) { return shared_sender->send(std::move(answer)); },
        std::string(theme), store);
    if (!started) {
      loader.loading.reset();
      loader.failure = std::move(started.error());
      return nullptr;
    }
  }
  take_look_answer(loader);
  return loader.look;
}

bool theme_look_loading(const ThemeLookLoader& loader) {
  return loader.loading.has_value();
}

ColoursAnswer decode_live_canvas_source(const SharedResourceBytes& source) {
  return load_complete_terrain_colours_job(source);
}

bool live_worker_is_for(const LiveCanvasWorker& worker, std::string_view theme,
                        const SharedResourceBytes& source) {
  return worker.started && worker.theme == theme && worker.source == source;
}

void start_live_canvas_worker(LiveCanvasWorker& worker, const data_source::ThreadStarter& start_thread,
                              std::string theme, SharedResourceBytes source, SharedResourceBytes drawing) {
  // The earlier receiver goes with the old state, so that worker's answer is never read.
  worker = LiveCanvasWorker{
      .started = true, .theme = std::move(theme), .source = source, .drawing = std::move(drawing)};
  auto [sender, receiver] = platform::one_message_channel<ColoursAnswer>();
  worker.running.emplace(std::move(receiver));
  auto inputs = std::make_shared<std::pair<platform::MessageSender<ColoursAnswer>, SharedResourceBytes>>(
      std::move(sender), std::move(source));
  auto started = start_thread(kLiveCanvasThreadName, [inputs]() mutable {
    static_cast<void>(inputs->first.send(decode_live_canvas_source(inputs->second)));
    inputs.reset();
  });
  if (!started) {
    worker.running.reset();
    worker.failure = std::move(started.error());
  }
}

SharedResourceBytes poll_live_worker_result(LiveCanvasWorker& worker) {
  if (worker.running) {
    auto received = worker.running->try_receive();
    if (std::holds_alternative<platform::ChannelEmpty>(received)) return nullptr;
    worker.running.reset();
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
  return worker.picture;
}

}  // namespace zk::terrain_jobs
