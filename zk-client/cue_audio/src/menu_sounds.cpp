// The menu sounds: the synthesis of the tones, the reads of the effects and phrases, and the worker
// that makes the set once per asset store.
#include "zk/cue_audio/menu_sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/bytes.h"
#include "zk/platform/thread.h"

namespace zk::cue_audio {
namespace {

constexpr float kRate = static_cast<float>(kMenuSoundRate);
// Silence that follows the end of the longest layer.
constexpr float kTailSeconds = 0.01F;
// The share of a layer's duration that its closing fade takes: a 0.1 s layer fades over its last
// 0.015 s.
constexpr float kReleaseShare = 0.15F;

// Each row holds the two harmonic shares, start and duration in seconds, start and end frequency,
// gain, attack time and decay rate.
constexpr std::array<SynthLayer, 1> kSound0 = {{{0.15F, 0, 0, 0.05F, 1320, 1180, 0.1F, 0.004F, 70}}};
constexpr std::array<SynthLayer, 2> kSound1 = {{{0.25F, 0.08F, 0, 0.12F, 660, 660, 0.16F, 0.004F, 28},
                                                {0.2F, 0.05F, 0.06F, 0.18F, 990, 990, 0.14F, 0.004F, 22}}};
constexpr std::array<SynthLayer, 2> kSound2 = {{{0.2F, 0.05F, 0, 0.12F, 740, 740, 0.13F, 0.004F, 30},
                                                {0.2F, 0.05F, 0.055F, 0.16F, 494, 494, 0.12F, 0.004F, 26}}};
constexpr std::array<SynthLayer, 1> kSound3 = {{{0.3F, 0.1F, 0, 0.1F, 880, 870, 0.12F, 0.004F, 40}}};
constexpr std::array<SynthLayer, 1> kSound4 = {{{0, 0, 0, 0.035F, 1600, 1500, 0.07F, 0.004F, 90}}};
constexpr std::array<SynthLayer, 1> kSound5 = {{{0.15F, 0, 0, 0.11F, 520, 820, 0.14F, 0.004F, 26}}};
constexpr std::array<SynthLayer, 2> kSound6 = {{{0.3F, 0.1F, 0, 0.09F, 230, 210, 0.16F, 0.004F, 35},
                                                {0.3F, 0.1F, 0.11F, 0.1F, 210, 190, 0.14F, 0.004F, 35}}};
constexpr std::array<SynthLayer, 2> kSound7 = {
    {{0.1F, 0, 0, 0.22F, 420, 900, 0.1F, 0.03F, 12}, {0, 0, 0.03F, 0.22F, 630, 1350, 0.05F, 0.03F, 14}}};
constexpr std::array<SynthLayer, 1> kSound9 = {{{0, 0, 0, 0.08F, 300, 1100, 0.13F, 0.004F, 30}}};

constexpr std::array<std::string_view, kMenuPhraseCount> kPhraseNames = {
    "Hello", "Comeonthen", "Yessir",   "Excellent", "Watchthis", "hmm",
    "Laugh", "Byebye",     "incoming", "oops",      "Perfect"};

// Adds one layer into the buffer, which already holds the layers before it.
void add_layer(std::span<float> samples, const SynthLayer& layer) {
  // Clamping at zero keeps a negative time from being converted to an unsigned count, and the
  // fraction is dropped: 0.035 s gives 1,543 samples. A zero duration skips the loop, so the
  // division by it below is not reached.
  const auto covered = static_cast<std::size_t>(std::max(0.0F, layer.duration * kRate));
  const auto first = static_cast<std::size_t>(std::max(0.0F, layer.start * kRate));
  float phase = 0.0F;
  for (std::size_t i = 0; i < covered && first + i < samples.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float u = t / layer.duration;
    // The pitch glides by equal ratios, not equal steps: from 420 to 900 Hz the midpoint is about
    // 615 Hz, not 660. This needs a nonzero f0.
    const float f = layer.f0 * std::pow(layer.f1 / layer.f0, u);
    // Phase is counted in cycles and summed sample by sample, so it stays continuous while the
    // frequency changes. Dropping whole cycles keeps the float small and precise; the harmonics
    // are unaffected because they use whole multiples of it.
    phase += f / kRate;
    phase -= std::floor(phase);
    const float phi = 2.0F * std::numbers::pi_v<float> * phase;
    const float wave = std::sin(phi) + layer.h2 * std::sin(2.0F * phi) + layer.h3 * std::sin(3.0F * phi);
    const float attack = std::min(t / layer.attack, 1.0F);
    // r stays 1 until 85 % of the layer has passed, then falls towards 0; the cosine turns that
    // into a smooth fade. At u = 0.925, r is 0.5 and so is the fade.
    const float r = std::clamp((1.0F - u) / kReleaseShare, 0.0F, 1.0F);
    const float fade = 0.5F - 0.5F * std::cos(std::numbers::pi_v<float> * r);
    const float decay = std::exp(-layer.decay * t);
    // Overlapping layers are summed without a limit here; the clamp comes when the samples are
    // written.
    samples[first + i] += decay * attack * fade * wave * layer.gain;
  }
}

// The whole file of a store entry, or none when it is missing or cannot be read.
SharedSound read_sound(const assets::AssetStore& store, std::string_view path) {
  auto file = assets::read_asset_file(store, path);
  // An empty file counts as absent, so a phrase can still fall back to its second path and no
  // empty sound enters the set.
  if (!file || file->bytes.empty()) return nullptr;
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(file->bytes));
}

}  // namespace

// The spans refer to constants that live as long as the program. An empty span tells the set
// builder to try an effect file instead, as for ids 8, 10 and 11.
std::span<const SynthLayer> menu_sound_layers(std::uint8_t id) noexcept {
  switch (id) {
    case 0:
      return kSound0;
    case 1:
      return kSound1;
    case 2:
      return kSound2;
    case 3:
      return kSound3;
    case 4:
      return kSound4;
    case 5:
      return kSound5;
    case 6:
      return kSound6;
    case 7:
      return kSound7;
    case 9:
      return kSound9;
    default:
      return {};
  }
}

std::optional<std::string> menu_effect_path(std::uint8_t id) {
  std::string_view name;
  switch (id) {
    case 8:
      name = "Teleport";
      break;
    case 10:
      name = "Explosion1";
      break;
    case 11:
      name = "Splash";
      break;
    default:
      return std::nullopt;
  }
  return "Data/Wav/Effects/" + std::string(name) + ".wav";
}

std::optional<std::string_view> menu_phrase_name(std::uint8_t id) noexcept {
  if (id >= kMenuPhraseCount) return std::nullopt;
  return kPhraseNames[id];
}

std::vector<std::uint8_t> synthesize_menu_sound(std::span<const SynthLayer> layers) {
  float length = 0.0F;
  // The length is that of the layer that ends last, not the sum: sound 1 has layers ending at 0.12
  // s and 0.24 s, so it lasts 0.24 s before the tail.
  for (const SynthLayer& layer : layers) length = std::max(length, layer.start + layer.duration);
  const auto count = static_cast<std::size_t>(std::ceil((length + kTailSeconds) * kRate));
  std::vector<float> samples(count, 0.0F);
  for (const SynthLayer& layer : layers) add_layer(samples, layer);

  const auto data_bytes = static_cast<std::uint32_t>(2 * count);
  base::ByteWriter out(kWavHeaderBytes + data_bytes);
  // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36; the 16 is
  // the length of the format fields that follow.
  out.text("RIFF").u32_le(36 + data_bytes).text("WAVEfmt ").u32_le(16);
  out.u16_le(1).u16_le(1);  // integer PCM, mono
  // Sample rate, bytes per second, bytes per sample frame and bits per sample: one 16-bit channel
  // takes 2 bytes per frame.
  out.u32_le(kMenuSoundRate).u32_le(kMenuSoundRate * 2).u16_le(2).u16_le(16);
  out.text("data").u32_le(data_bytes);
  for (const float sample : samples) {
    // Limiting before scaling makes loud sums clip instead of wrapping round. A sample of 0.07
    // becomes 2,293.69 and is stored as 2294; the signed cast keeps the bit pattern of negative
    // values.
    const float scaled = std::clamp(sample, -1.0F, 1.0F) * 32767.0F;
    const long rounded = std::clamp(std::lround(scaled), -32768L, 32767L);
    out.u16_le(static_cast<std::uint16_t>(static_cast<std::int16_t>(rounded)));
  }
  std::vector<std::uint8_t> file = std::move(out).take();
  return file;
}

// Each id gets its sound from layers or from a file; an id whose file cannot be read is left out
// of the map, so a lookup must allow for a missing entry.
MenuSoundSet build_menu_sound_set(const assets::AssetStore& store) {
  MenuSoundSet set;
  for (std::uint8_t id = 0; id < kMenuSoundCount; ++id) {
    if (const std::span<const SynthLayer> layers = menu_sound_layers(id); !layers.empty()) {
      set.effects.emplace(id,
                          std::make_shared<const std::vector<std::uint8_t>>(synthesize_menu_sound(layers)));
    } else if (const std::optional<std::string> path = menu_effect_path(id)) {
      if (SharedSound sound = read_sound(store, *path)) set.effects.emplace(id, std::move(sound));
    }
  }
  for (std::uint8_t id = 0; id < kMenuPhraseCount; ++id) {
    const std::string name(*menu_phrase_name(id));
    // The default speech bank's folder has priority; the plain speech folder is tried only when
    // that read yields nothing.
    SharedSound sound =
        read_sound(store, "Data/Wav/Speech/" + std::string(kDefaultSpeechBankFolder) + "/" + name + ".wav");
    if (!sound) sound = read_sound(store, "Data/Wav/Speech/" + name + ".wav");
    if (sound) set.phrases.emplace(id, std::move(sound));
  }
  return set;
}

void MenuSoundChannel::send(MenuSoundSet set) {
  const std::scoped_lock lock(mutex_);
  // The channel holds one set, so a second send before a take replaces the first.
  set_ = std::move(set);
}

std::optional<MenuSoundSet> MenuSoundChannel::try_take() {
  const std::scoped_lock lock(mutex_);
  // The exchange leaves the slot empty. A plain move would leave the optional engaged with a
  // moved-from set, and the next take would return that.
  return std::exchange(set_, std::nullopt);
}

std::expected<void, std::string> start_menu_sound_worker(std::shared_ptr<const assets::AssetStore> store,
                                                         std::shared_ptr<MenuSoundChannel> channel) {
  if (store == nullptr || channel == nullptr) return std::unexpected(std::string("no asset store"));
  // The thread is detached, so its closure owns shares of both store and channel; they stay alive
  // even when the caller drops its own pointers before the set is built.
  return platform::start_detached_thread(kMenuSoundThreadName,
                                         [store = std::move(store), channel = std::move(channel)] {
                                           channel->send(build_menu_sound_set(*store));
                                         });
}

}  // namespace zk::cue_audio
