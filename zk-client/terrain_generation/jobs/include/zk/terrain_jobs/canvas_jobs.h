// The terrain editors' colour loads, each on a thread of its own: the theme's land texture for the
// live canvas, and the colour image of a complete terrain that the modern editor opened. Each
// answers once with its pixels in one shared array, or with a sentence. A page that closed before
// the answer makes the send fail, and nothing is reported. The live canvas keeps its theme's texture
// in a loader that remembers one theme of one game-data folder, and its source picture in a worker;
// each runs at most one helper at a time: a helper that is no longer wanted is told to stop through
// its flag, which it reads between reading and decoding, and the helper for the latest request starts
// once the old one has answered.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/platform/one_message_channel.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::terrain_jobs {

// The live canvas's thread keeps its name; the system shows its first 15 bytes.
inline constexpr std::string_view kLiveCanvasThreadName = "terrain-live-canvas";
inline constexpr std::string_view kCompleteColoursThreadName = "zk-terrain-rgba";

inline constexpr std::string_view kNoGameDataText = "Game data is unavailable.";
inline constexpr std::string_view kNoCompleteColourImageText = "The complete terrain has no colour image.";
inline constexpr std::string_view kCompleteTerrainSizeText = "The complete terrain is not 1920 × 696.";
inline constexpr std::string_view kCanvasHelperStoppedText = "The terrain canvas helper was stopped.";

// The flag by which a helper that is no longer wanted is told to stop; set once, never cleared.
using StopFlag = std::shared_ptr<const std::atomic<bool>>;

// A colour image, four bytes a pixel (red, green, blue, alpha), row-major, shared with the page.
struct SharedColours {
  std::shared_ptr<const std::vector<std::uint8_t>> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
using ColoursAnswer = std::expected<SharedColours, std::string>;
// The sending end of the page's channel: false once the page has dropped the receiving end.
using ColoursSender = std::function<bool(ColoursAnswer)>;
using SharedResourceBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The 256 × 256 land texture of the theme in folder `theme`; "Game data is unavailable." without a
// store, else the theme loader's sentence. With `stop` set once the archive is read, the texture is
// not decoded and the answer is "The terrain canvas helper was stopped.".
[[nodiscard]] ColoursAnswer load_theme_texture_job(std::string_view theme, const assets::AssetStore* store,
                                                   const StopFlag& stop = nullptr);

// The 1920 × 696 colour image of the terrain resource in `bytes`; the resource's own sentence when it
// does not open.
[[nodiscard]] ColoursAnswer load_complete_terrain_colours_job(const SharedResourceBytes& bytes);

// The two loads on their threads, answering through `send`; the starter's refusal when no thread can
// be made. The theme texture's load reads `stop` as `load_theme_texture_job` does.
[[nodiscard]] std::expected<void, std::string> start_theme_texture_job(
    const data_source::ThreadStarter& start_thread, ColoursSender send, std::string theme,
    std::shared_ptr<const assets::AssetStore> store, StopFlag stop = nullptr);
[[nodiscard]] std::expected<void, std::string> start_complete_terrain_colours_job(
    const data_source::ThreadStarter& start_thread, ColoursSender send, SharedResourceBytes bytes);

// The live canvas's theme look: the 256 × 256 land texture of one theme of one game-data store as
// RGBA bytes. It is loaded once on the thread "terrain-live-canvas" and kept until another theme or
// another store is asked for; a load that failed keeps its sentence and is not tried again for the
// same theme and store. One helper runs at a time: asked for another theme while it loads, the
// loader tells it to stop and starts the latest theme's load once it has answered, its answer being
// dropped.
using ThemeLookPixels = std::shared_ptr<const std::vector<std::uint8_t>>;
struct ThemeLookLoader {
  std::string theme;  // the theme and store last asked for
  std::weak_ptr<const assets::AssetStore> store;
  bool started = false;
  std::optional<platform::MessageReceiver<ColoursAnswer>> loading;  // while its thread runs
  std::shared_ptr<std::atomic<bool>> stop;                          // the running helper's flag
  bool loading_asked = false;  // the running helper loads the theme and store last asked for
  bool waiting = false;        // that load waits for an earlier helper to answer
  ThemeLookPixels look;        // once loaded
  std::string failure;         // when the load failed
};

inline constexpr std::string_view kThemeLookUnansweredText =
    "The theme's land texture load ended unanswered.";

// The look of `theme` in `store` once it has arrived; none while it loads, after it failed, and
// without a store (no load is started then). A theme or store other than the remembered one starts
// a new load once no earlier helper runs; a running one is told to stop and its answer is dropped.
[[nodiscard]] ThemeLookPixels theme_look_for(ThemeLookLoader& loader,
                                             const data_source::ThreadStarter& start_thread,
                                             const std::shared_ptr<const assets::AssetStore>& store,
                                             std::string_view theme);

// Whether the remembered load is still under way or waits to start.
[[nodiscard]] bool theme_look_loading(const ThemeLookLoader& loader);

// The body of the live canvas's source decoder: the 1920 × 696 colour picture of the resource the
// current terrain came from (its landscape), or the resource's own sentence.
[[nodiscard]] ColoursAnswer decode_live_canvas_source(const SharedResourceBytes& source);

// The live canvas's source decoder, started for one theme and one source (by identity) while the
// terrain's appearance is on show, with a copy of the drawing as it was then. Its result is the
// decoded picture, the decoder's sentence, or the text of a thread that could not be started. One
// decoder runs at a time: a pair asked for while an earlier decoder runs waits, with its starter,
// until that one has answered; the earlier one is told to stop and its answer is dropped.
struct LiveCanvasWorker {
  bool started = false;  // whether a pair below was ever asked for
  std::string theme;
  SharedResourceBytes source;
  SharedResourceBytes drawing;
  std::optional<platform::MessageReceiver<ColoursAnswer>> running;  // while its thread runs
  std::shared_ptr<std::atomic<bool>> stop;                          // the running decoder's flag
  bool running_asked = false;                         // the running decoder is for the pair above
  std::optional<data_source::ThreadStarter> waiting;  // the pair above waits to start with this
  SharedResourceBytes picture;                        // once decoded
  std::string failure;                                // when it failed or never ran
};

inline constexpr std::string_view kLiveSourceUnansweredText =
    "The terrain's picture decoder ended unanswered.";

// Whether the worker was started for `theme` and `source`.
[[nodiscard]] bool live_worker_is_for(const LiveCanvasWorker& worker, std::string_view theme,
                                      const SharedResourceBytes& source);

// Starts the decoder of `source` on the thread "terrain-live-canvas" for the pair, or, while an
// earlier decoder runs, tells that one to stop and keeps the pair to start when it has answered (its
// answer is dropped); a thread that cannot be started leaves its refusal as the result.
void start_live_canvas_worker(LiveCanvasWorker& worker, const data_source::ThreadStarter& start_thread,
                              std::string theme, SharedResourceBytes source, SharedResourceBytes drawing);

// The decoded 1920 × 696 RGBA picture once it has arrived; none while it runs or after it failed. A
// waiting pair is started here once the earlier decoder has answered.
[[nodiscard]] SharedResourceBytes poll_live_worker_result(LiveCanvasWorker& worker);

}  // namespace zk::terrain_jobs
