// The modern menu's feedback sounds: nine short tones synthesized into complete WAV files in memory,
// three effects and eleven speech phrases read from the game data, made once per asset store on a
// worker thread and sent back over a one-message channel that the menu polls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk::assets {
struct AssetStore;
}

namespace zk::cue_audio {

inline constexpr std::uint32_t kMenuSoundRate = 44'100;
inline constexpr std::size_t kWavHeaderBytes = 44;
inline constexpr std::uint8_t kMenuSoundCount = 12;
inline constexpr std::uint8_t kMenuPhraseCount = 11;
inline constexpr std::string_view kMenuSoundThreadName = "zk-menu-sounds";
// The speech bank folder the phrases are looked for in first, before the speech folder itself.
inline constexpr std::string_view kDefaultSpeechBankFolder = "English";

// One layer of a synthesized sound: harmonic weights, start and duration in seconds, the start and
// end frequency in Hz, the gain, the attack time in seconds and the decay rate per second.
struct SynthLayer {
  float h2 = 0.0F;
  float h3 = 0.0F;
  float start = 0.0F;
  float duration = 0.0F;
  float f0 = 0.0F;
  float f1 = 0.0F;
  float gain = 0.0F;
  float attack = 0.0F;
  float decay = 0.0F;
};

// The bytes of a complete WAV file, shared without copying by every voice that plays it.
using SharedSound = std::shared_ptr<const std::vector<std::uint8_t>>;

struct MenuSoundSet {
  std::map<std::uint8_t, SharedSound> effects;  // menu sound id 0 to 11
  std::map<std::uint8_t, SharedSound> phrases;  // phrase id 0 to 10
};

// The layers of a synthesized menu sound; empty for the ids read from the game data (8, 10, 11) and
// for ids outside the set.
[[nodiscard]] std::span<const SynthLayer> menu_sound_layers(std::uint8_t id) noexcept;
// The effect file a read menu sound comes from, or none for a synthesized id.
[[nodiscard]] std::optional<std::string> menu_effect_path(std::uint8_t id);
// The phrase's file name without folder and extension, or none outside 0 to 10.
[[nodiscard]] std::optional<std::string_view> menu_phrase_name(std::uint8_t id) noexcept;

// A 44.1 kHz mono 16-bit WAV file of the layers, made in one allocation of 44 + 2 n bytes.
[[nodiscard]] std::vector<std::uint8_t> synthesize_menu_sound(std::span<const SynthLayer> layers);

// The whole set over the store: ids 0 to 11 in order, then the phrases 0 to 10. A file that is
// missing or cannot be read leaves its id out.
[[nodiscard]] MenuSoundSet build_menu_sound_set(const assets::AssetStore& store);

// The worker's channel: one set sent once, taken once.
class MenuSoundChannel {
 public:
  void send(MenuSoundSet set);
  [[nodiscard]] std::optional<MenuSoundSet> try_take();

 private:
  std::mutex mutex_;
  std::optional<MenuSoundSet> set_;
};

// Starts the worker on its own named thread; it builds the set over `store`, sends it and ends.
[[nodiscard]] std::expected<void, std::string> start_menu_sound_worker(
    std::shared_ptr<const assets::AssetStore> store, std::shared_ptr<MenuSoundChannel> channel);

}  // namespace zk::cue_audio
