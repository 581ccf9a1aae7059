// The bank library file's reader on arbitrary bytes, as they are and with their checksum made good:
// an accepted file holds a library within the model's bounds, which writes back to the file's
// canonical form and reads back as the same library. The reader normalises the sound paths it
// accepts (a backslash becomes "/", nothing else changes), so the canonical form is the file with
// every such backslash turned into "/" and its checksum recomputed; a file already in that form
// writes back byte for byte.
#include <algorithm>
#include <memory>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/bank_codec/bank_library_file.h"
#include "zk/bank_library/bank_library.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/riff_writer.h"

namespace {

// The input with its last eight bytes replaced by the checksum of the rest, so that mutations reach
// the checks behind the checksum.
std::vector<std::uint8_t> resealed(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> out(data, data + size);
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i + 8 < size; ++i) hash = (hash ^ out[i]) * 0x100000001b3ull;
  for (int i = 0; i < 8; ++i) out[size - 8 + i] = static_cast<std::uint8_t>(hash >> (8 * i));
  return out;
}

void check(const std::uint8_t* data, std::size_t size) {
  using namespace zk;
  const auto decoded = bank_codec::decode_bank_library(base::Bytes(data, size));
  if (!decoded) {
    require(!decoded.error().empty());
    return;
  }
  require(decoded->banks.size() <= bank_library::kMaxBanks && decoded->next_bank_identity != 0);
  for (const bank_library::SoundBank& bank : decoded->banks) {
    require(bank.identity >= 1 && bank.identity < decoded->next_bank_identity);
    require(bank.phrases.size() <= bank_library::kMaxPhrases);
    require(bank.sources.size() == bank.phrases.size() && bank.originals.size() == bank.phrases.size());
  }
  const auto again = bank_codec::serialize_bank_library(*decoded);
  require(again.has_value() && again->size() == size);
  // Byte for byte, apart from backslashes written as "/" (and so the checksum); the library read
  // back being equal pins those changes to the normalised paths, since every other text is kept.
  const std::size_t body = size - 8;
  bool normalised = false;
  for (std::size_t i = 0; i < body; ++i) {
    if ((*again)[i] == data[i]) continue;
    require(data[i] == '\\' && (*again)[i] == '/');
    normalised = true;
  }
  require(normalised || std::equal(again->begin() + body, again->end(), data + body));
  const auto reread = bank_codec::decode_bank_library(*again);
  require(reread.has_value() && *reread == *decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check(data, size);
  if (size >= 30) {
    const std::vector<std::uint8_t> sealed = resealed(data, size);
    check(sealed.data(), sealed.size());
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk;
  bank_library::BankLibrary empty;
  bank_library::BankLibrary game_file;
  game_file.next_bank_identity = 2;
  bank_library::SoundBank bank;
  bank.identity = 1;
  bank.name = "Voices";
  const std::vector<testkit::CueContent> cues = {{"Hello", "Hello.wav", "A greeting"}};
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>(testkit::write_cue_list(cues));
  const bank_library::BankPhrase phrase{"Hello", "Hello.wav", "A greeting", bank_library::SoundKind::Speech};
  const assets::AssetPath path = assets::normalize_asset_path("Data/Wav/Speech/Voices/Hello.wav").value();
  bank.originals[bank_library::phrase_sound_key(phrase)] = path;
  bank.sources[bank_library::phrase_sound_key(phrase)] = bank_library::GameFile{path};
  bank.phrases.push_back(phrase);
  game_file.banks.push_back(bank);
  bank_library::BankLibrary user_wav = game_file;
  user_wav.banks[0].sources[bank_library::phrase_sound_key(phrase)] = bank_library::UserAudio{
      std::make_shared<const std::vector<std::uint8_t>>(testkit::write_pcm_wav(1, 22'050, 16, 1))};
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const bank_library::BankLibrary* library : {&empty, &game_file, &user_wav})
    seeds.push_back(bank_codec::serialize_bank_library(*library).value());
  return seeds;
}
