// Whole shared replay files through the desktop's loader: the bytes are written to a file, loaded
// as a player would load them, and the loader's answer must be one status sentence, capitalised
// and ended by a full stop where it is an error of the file. A file that decodes is also proven
// at once against a setup source that names the record's paths and builds no match, so that every
// path a setup may carry goes through the folder check, and the proof may only fail before a match
// exists.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/network_replay/shared_replay_desktop.h"
#include "zk/network_replay/shared_replay_proof.h"
#include "zk/replay/shared_replay.h"

namespace {

using namespace zk::network_replay;
using zk::replay::SharedReplayErrorKind;

constexpr std::string_view kFuzzSetupTag = "fuzz-setup\n";
constexpr std::string_view kFuzzNoMatchText = "The fuzz target builds no match.";

// "fuzz-setup\n", then one line per file: "game:" or "lib:" and the path.
class FuzzSetupSource final : public SharedReplaySetupSource {
 public:
  [[nodiscard]] std::expected<std::vector<SetupFile>, std::string> decode_setup(
      std::span<const std::uint8_t> setup) const override {
    const std::string_view text(reinterpret_cast<const char*>(setup.data()), setup.size());
    if (!text.starts_with(kFuzzSetupTag))
      return std::unexpected(std::string("The host sent a malformed Setup."));
    std::vector<SetupFile> files;
    std::size_t at = kFuzzSetupTag.size();
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view line = text.substr(at, end - at);
      if (line.starts_with("lib:")) {
        files.push_back({SetupFile::Root::kLibrary, std::string(line.substr(4))});
      } else {
        files.push_back(
            {SetupFile::Root::kGameData, std::string(line.starts_with("game:") ? line.substr(5) : line)});
      }
      at = end + 1;
    }
    return files;
  }
  [[nodiscard]] std::expected<std::unique_ptr<SharedReplayMatch>, std::string> build_match(
      std::span<const std::uint8_t>, const SharedReplayGameData&) const override {
    return std::unexpected(std::string(kFuzzNoMatchText));
  }
};

struct FuzzPlace {
  std::filesystem::path root;
  std::string file;
  std::shared_ptr<const FuzzSetupSource> source = std::make_shared<FuzzSetupSource>();
  SharedReplayGameData data;

  FuzzPlace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zk-fuzz-shared-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr);
    root = pattern;
    std::filesystem::create_directories(root / "game");
    std::filesystem::create_directories(root / "library");
    file = (root / "in.zksr").string();
    data = SharedReplayGameData{(root / "game").string(), nullptr, {(root / "library").string()}};
  }
  FuzzPlace(const FuzzPlace&) = delete;
  FuzzPlace& operator=(const FuzzPlace&) = delete;
  ~FuzzPlace() {
    std::error_code error;
    std::filesystem::remove_all(root, error);
  }
};

FuzzPlace& place() {
  static FuzzPlace p;
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzPlace& p = place();
  {
    std::ofstream out(p.file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  SharedReplayDesktop desktop;
  desktop.game_data = p.data;
  desktop.typed_path = p.file;
  load_shared_replay(desktop, p.source);
  for (int i = 0; i < 100'000 && desktop.check; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    poll_shared_replay_load(desktop);
  }
  require(!desktop.check);
  require(!desktop.status_line.empty() && desktop.status_line.back() == '.');
  require(desktop.status_line[0] < 'a' || desktop.status_line[0] > 'z');

  const std::span<const std::uint8_t> bytes(data, size);
  auto decoded = zk::replay::decode_shared_replay(bytes, setup_message_check(*p.source));
  if (decoded) {
    auto proved = reproduce_shared_replay(*decoded, *p.source, p.data);
    require(proved.has_value() && !proved->has_value());
    const SharedReplayErrorKind kind = proved->error().kind;
    require(kind == SharedReplayErrorKind::kInvalid || kind == SharedReplayErrorKind::kMissingData);
    require(kind != SharedReplayErrorKind::kMissingData || proved->error().detail == kFuzzNoMatchText);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  zk::replay::ReplayHeader h;
  h.profile = 2;
  h.seed = 99;
  h.configuration_digest.fill(1);
  h.resources_digest.fill(2);
  zk::replay::Replay replay{h, {}, {}};
  replay.commands.push_back({std::nullopt, 3, 0, 0, {3, 0, {5}}});
  replay.commands.push_back({std::optional<std::uint64_t>(4), 8, 1, 0, {19, 2, {}}});
  zk::replay::Sha256Digest digest{};
  digest.fill(0x5A);
  const FuzzSetupSource source;
  const zk::replay::SetupMessageCheck check = setup_message_check(source);
  const auto setup = [](std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const std::string_view text :
       {"fuzz-setup\ngame:Data/Land/Fixture.lnd\ngame:Data/Gfx/Gfx.dir\n", "fuzz-setup\nlib:teams/mine.wgt\n",
        "fuzz-setup\ngame:../outside\nlib:../../etc/passwd\n", "fuzz-setup\n"}) {
    seeds.push_back(zk::replay::encode_shared_replay(setup(text), replay, 20, digest, check).value());
  }
  seeds.push_back(
      zk::replay::encode_shared_replay(setup("fuzz-setup\n"), zk::replay::Replay{h, {}, {}}, 0, digest, check)
          .value());
  seeds.push_back({'Z', 'K', 'S', 'R', 1, 0, 11, 0});
  return seeds;
}
