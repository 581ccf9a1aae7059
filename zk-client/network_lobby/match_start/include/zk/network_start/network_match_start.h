// The start of a network match on one computer. Every peer turns the host's Setup into a prepared
// match of its own, after checking that it holds the host's game data (a terrain the host made is
// rebuilt from its record instead of read), and starts the match from it. The start gives what the
// network runtime is built from: the running match, the configuration projection that its snapshots
// keep, the rules digest and the initial projection digest that peers compare, and the teams'
// computer-player controllers.
//
// The setup draft, the terrain generator and the audio projection belong to other parts of the
// program; they come in through the interfaces below.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/configuration/configuration_setup.h"
#include "zk/net/digest_record.h"
#include "zk/net/session_error.h"
#include "zk/network_lobby/game_files.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/preparation/match_preparation.h"
#include "zk/replay/network_snapshot.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/start_order/start_order.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::engine {
class SlotTable;
}
namespace zk::runtime {
class MatchCueAudio;
}
namespace zk::view_assembly {
class RunningLocalMatch;
}

namespace zk::network_start {

inline constexpr std::string_view kMissionNotMultiplayerText =
    "Mission configuration is not a multiplayer session.";
inline constexpr std::string_view kLocalCommandRefusalText =
    "Presentation/base visits and local pause/Draw/Sudden Death cannot be peer gameplay commands.";
inline constexpr std::string_view kTeamOrderText = "The match's turn order does not cover its teams.";

// What the setup draft rebuilt from a Setup gives the match preparation: the checked setup with the
// services behind it, the draft's fixed seed and its starting-order override.
struct SessionSetupDraft {
  configuration::ConfigurationSetup setup;
  std::shared_ptr<const configuration::SetupServices> setup_services;
  std::optional<std::uint32_t> fixed_seed;
  start_order::StartOrderOverride start_order_override{};
};

// The application shell's rebuild of a setup draft from a Setup, on a fresh shell state of its own.
class SessionSetupRebuild {
 public:
  SessionSetupRebuild() = default;
  SessionSetupRebuild(const SessionSetupRebuild&) = delete;
  SessionSetupRebuild& operator=(const SessionSetupRebuild&) = delete;
  virtual ~SessionSetupRebuild() = default;

  // The draft, or the sentence of the shell step that refused it.
  [[nodiscard]] virtual std::expected<SessionSetupDraft, std::string> rebuild_session_setup(
      const network_lobby::NetworkSetup& setup) const = 0;
};

// The audio side's builder of a match's cue-audio projection.
class CueProjectionBuilder {
 public:
  CueProjectionBuilder() = default;
  CueProjectionBuilder(const CueProjectionBuilder&) = delete;
  CueProjectionBuilder& operator=(const CueProjectionBuilder&) = delete;
  virtual ~CueProjectionBuilder() = default;

  // The projection of the actor slots with the tumbets' resolved speech banks (in team order), their
  // sounds loaded through the store; or its failure.
  [[nodiscard]] virtual std::expected<std::unique_ptr<runtime::MatchCueAudio>, std::string>
  build_cue_projection(const engine::SlotTable& slots, const std::shared_ptr<const assets::AssetStore>& store,
                       std::span<const preparation::SpeechBankBinding> speech_banks) const = 0;
};

// What the preparation and the start of a network match are given besides the Setup and the store.
struct NetworkMatchServices {
  const SessionSetupRebuild& setup_rebuild;
  const network_lobby::TerrainRegeneration& terrain;
  // The caller's services of the running match (clock, audio, recorder); the tick services and the
  // presentation are the match's own.
  runtime::MatchServices runtime{};
};

// Why a network match did not start: a session error, a command that only a local match may run, or
// a sentence.
struct NetworkStartError {
  enum class Kind : std::uint8_t { Session, LocalCommand, Message };
  Kind kind = Kind::Message;
  net::SessionError session{};
  std::string text;

  [[nodiscard]] static NetworkStartError of_session(net::SessionError error) {
    return {Kind::Session, error, {}};
  }
  [[nodiscard]] static NetworkStartError local_command() { return {Kind::LocalCommand, {}, {}}; }
  [[nodiscard]] static NetworkStartError of_message(std::string text) {
    return {Kind::Message, {}, std::move(text)};
  }

  // A session error's sentence with ": " and its debug form; the local command refusal; the message.
  [[nodiscard]] std::string message() const;
  friend bool operator==(const NetworkStartError&, const NetworkStartError&) = default;
};

// The start record of a network match.
struct NetworkMatchStart {
  NetworkMatchStart();
  NetworkMatchStart(NetworkMatchStart&&) noexcept;
  NetworkMatchStart& operator=(NetworkMatchStart&&) noexcept;
  ~NetworkMatchStart();

  // The match's cue-audio projection, which the runtime's audio service points to; declared before
  // the runtime so that it outlives it.
  std::unique_ptr<runtime::MatchCueAudio> cue_audio;
  std::unique_ptr<view_assembly::RunningLocalMatch> runtime;
  // The configuration projection, kept for the runtime snapshots (`replay::capture_runtime_snapshot`).
  std::optional<replay::ReplayCache> configuration;
  net::DigestRecord rules_digest{};
  std::vector<std::uint8_t> initial_projection;
  replay::Sha256Digest initial_digest{};
  // The teams' computer-player controllers in the Setup's team order, which is the lobby's slot
  // order.
  std::vector<replay::TeamController> controllers;
  // Where each team number stands in the Setup: the match's start order numbers its teams by their
  // turns, and team number k + 1 is the Setup's team at position setup_positions[k].
  std::vector<std::uint8_t> setup_positions;
};

// The host's Setup prepared here: the host's terrain rebuilt from the Setup's record (which stands
// for the landscape file) or the landscape checked against the host's, then the sprite archive; the
// setup draft rebuilt from the Setup; the match prepared from the draft with the Setup's paths and
// seed. The first failure is its sentence.
[[nodiscard]] std::expected<preparation::PreparedLocalMatch, std::string> prepare_network_match(
    const network_lobby::NetworkSetup& setup, const std::shared_ptr<const assets::AssetStore>& store,
    const NetworkMatchServices& services);

// The running match started from a prepared match, with the values the network runtime is built
// from. A mission's configuration is refused (and the prepared match released); nothing is kept of a
// failed start.
[[nodiscard]] std::expected<NetworkMatchStart, NetworkStartError> start_network_runtime(
    preparation::PreparedLocalMatch prepared, const runtime::MatchServices& services = {});

// The start result with its error as the text the user reads.
[[nodiscard]] std::expected<NetworkMatchStart, std::string> session_error_to_string(
    std::expected<NetworkMatchStart, NetworkStartError> result);

// Preparation, then the start; a preparation failure is returned as it is.
[[nodiscard]] std::expected<NetworkMatchStart, std::string> start_network_match(
    const network_lobby::NetworkSetup& setup, const std::shared_ptr<const assets::AssetStore>& store,
    const NetworkMatchServices& services);
// The same for a Setup and a share of the store handed over: both are released before it returns.
[[nodiscard]] std::expected<NetworkMatchStart, std::string> start_network_match_owned(
    network_lobby::NetworkSetup setup, std::shared_ptr<const assets::AssetStore> store,
    const NetworkMatchServices& services);

// The speech bank of every tumbet of every team of the running match, in team order, given with the
// actor slots to the audio projection builder; its projection replaces the match's cue audio. The
// first failure is returned and the match keeps its projection.
[[nodiscard]] std::expected<void, std::string> network_cue_projection(
    NetworkMatchStart& start, const std::shared_ptr<const assets::AssetStore>& store,
    const CueProjectionBuilder& builder);

}  // namespace zk::network_start
