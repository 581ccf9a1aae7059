// Recovery records from arbitrary bytes, then arbitrary sequences of recovery parts through one
// assembly. The input is a 16-bit length, the record bytes, then a script of three-byte steps. A
// decoded record writes back to the same bytes and is checked against a session; the script sends
// the parts of the record (or of a reference record) in any order, repeated, with broken headers,
// oversized or from another session, and the assembly never holds more than the record's length,
// never more parts than its count, and completes only with a record that passes its check.
#include <cstdint>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/bytes.h"
#include "zk/net/integrity.h"

using namespace zk::net;

namespace {

constexpr SessionIdentity kIdentity = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};

SessionConfig fuzz_config() {
  SessionConfig config;
  config.session = SessionRef{kIdentity, 4};
  config.host = kHostPeer;
  config.input_delay = 2;
  config.rules.ai_policy_revision = 37;
  config.rules.snapshot_version = 1;
  config.participants = {PeerId{1}, PeerId{2}, PeerId{3}};
  config.controllers = {TeamController{TeamController::Kind::Player, PeerId{1}, 0},
                        TeamController{TeamController::Kind::Player, PeerId{2}, 0}};
  config.assets = {AssetIdentity{1, 32, {}}};
  return config;
}

Entry entry_at(const SessionConfig& config, std::uint32_t author, std::uint64_t apply, std::size_t actions) {
  Entry entry;
  entry.identity = config.session.identity;
  entry.revision = config.session.revision;
  entry.author = PeerId{author};
  entry.issued_tick = apply - config.input_delay;
  entry.apply_tick = apply;
  entry.next_tick = apply + 1;
  if (actions > 0) entry.body.actor = ActorRef{static_cast<std::uint8_t>(author), 1, 12};
  for (std::size_t i = 0; i < actions; ++i)
    entry.body.actions.push_back(ActionBytes::of(std::vector<std::uint8_t>(1 + i, 0x21)));
  return entry;
}

RecoveryRecord reference_record(const SessionConfig& config, std::size_t history) {
  RecoveryRecord record;
  record.session = config.session;
  record.configuration_digest = *config_digest(config);
  record.tick = 600;
  record.disconnected = {PeerId{3}};
  for (std::size_t i = 0; i < history; ++i)
    record.history.push_back(entry_at(config, 1 + i % 2, 2 + i, 1 + i % 8));
  for (std::uint64_t tick = 600; tick < 602; ++tick)
    for (std::uint32_t author = 1; author <= 2; ++author)
      record.pending.push_back(entry_at(config, author, tick, 0));
  record.checkpoints = {Checkpoint{249, {}}, Checkpoint{499, {}}};
  record.snapshot_digest.bytes.fill(0x44);
  record.chained_digest.bytes.fill(0x55);
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const SessionConfig config = fuzz_config();
  static const SessionState state = [] {
    SessionState s = *new_member_state(config, PeerId{2});
    s.phase.kind = SessionPhase::Kind::Running;
    return s;
  }();
  static const std::vector<RecoveryPart> reference_parts =
      *split_recovery_record(reference_record(config, 300));
  if (size < 2) return 0;
  const std::size_t length =
      std::min<std::size_t>(zk::base::read_u16_le(zk::base::Bytes(data, size), 0), size - 2);
  const zk::base::Bytes record_bytes(data + 2, length);
  const zk::base::Bytes script(data + 2 + length, size - 2 - length);

  const auto decoded = decode_recovery_record(record_bytes);
  if (decoded) {
    const auto encoded = encode_recovery_record(*decoded);
    require(encoded.has_value() &&
            *encoded == std::vector<std::uint8_t>(record_bytes.begin(), record_bytes.end()));
    (void)check_recovery_record(*decoded, state);
  }
  std::vector<RecoveryPart> decoded_parts;
  if (decoded) {
    auto split = split_recovery_record(*decoded);
    require(split.has_value());
    decoded_parts = std::move(*split);
  }
  const std::vector<RecoveryPart>& parts = decoded ? decoded_parts : reference_parts;

  RecoveryAssembly assembly;
  // At most 64 steps: each copies a part of up to 15,360 bytes, and longer scripts find nothing new.
  for (std::size_t at = 0; at + 3 <= std::min<std::size_t>(script.size(), 64 * 3); at += 3) {
    const std::uint8_t op = script[at];
    const std::uint8_t a = script[at + 1];
    const std::uint8_t b = script[at + 2];
    RecoveryPart part = parts[a % parts.size()];
    PeerId sender = kHostPeer;
    switch (op % 6) {
      case 0:
        break;
      case 1:
        part.part_count = b;
        part.part_index = a;
        break;
      case 2:
        part.bytes.resize(std::min<std::size_t>(part.bytes.size() + b * 61u, kMaxRecoveryPartBytes + 1), b);
        break;
      case 3:
        part.record_length = static_cast<std::uint32_t>(part.record_length + (b % 3) - 1);
        break;
      case 4:
        part.session.revision += 1;
        break;
      default:
        sender = PeerId{b};
        break;
    }
    const auto answer = accept_recovery_part(assembly, state, sender, part);
    if (assembly.in_progress) {
      require(assembly.received <= assembly.header.record_length);
      require(assembly.parts.size() < assembly.header.part_count);
      std::uint64_t held = 0;
      for (const auto& [index, bytes] : assembly.parts) {
        require(index < assembly.header.part_count);
        held += bytes.size();
      }
      require(held == assembly.received);
    } else {
      require(assembly.parts.empty());
    }
    if (answer && *answer) require(check_recovery_record(**answer, state).has_value());
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  const SessionConfig config = fuzz_config();
  std::vector<std::vector<std::uint8_t>> seeds;
  const auto with_script = [&](const RecoveryRecord& record, const std::vector<std::uint8_t>& script) {
    const std::vector<std::uint8_t> bytes = *encode_recovery_record(record);
    std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>(bytes.size()),
                                      static_cast<std::uint8_t>(bytes.size() >> 8)};
    if (bytes.size() > 0xFFFF)
      seed = {0, 0};
    else
      seed.insert(seed.end(), bytes.begin(), bytes.end());
    seed.insert(seed.end(), script.begin(), script.end());
    seeds.push_back(std::move(seed));
  };
  const RecoveryRecord small = reference_record(config, 2);
  with_script(small, {0, 0, 0});
  with_script(small, {0, 0, 0, 0, 0, 0, 2, 0, 9, 0, 0, 0});
  with_script(reference_record(config, 260), {0, 1, 0, 0, 1, 0, 0, 0, 0});
  with_script(reference_record(config, 260), {2, 0, 200, 0, 0, 0, 0, 1, 0, 1, 3, 2, 4, 0, 0, 5, 1, 7});
  RecoveryRecord paused = small;
  paused.paused = true;
  paused.last_control_sequence = 3;
  with_script(paused, {3, 0, 2, 0, 0, 0});
  // No record: the script runs on the reference record's parts.
  seeds.push_back({0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 2});
  return seeds;
}
