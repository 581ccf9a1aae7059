// The two mission files read here: the mission landscape "MISSION.LEV", a gzip member holding one
// level payload, and the mission descriptor "MISSION.DAT", a short key=value text of 16 rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/formats/legacy_terrain.h"

namespace zk::formats {

// A LEV file and its decoded payload are at most this many bytes.
inline constexpr std::size_t kMaxMissionLevBytes = 262144;
// Header (10) and trailer (8) of a gzip member.
inline constexpr std::size_t kMinMissionLevBytes = 18;

using Sha256Digest = std::array<std::uint8_t, 32>;

// The known files whose stored CRC is the compatibility checksum rather than the plain CRC-32. The
// set and the digest function are the caller's; with either missing no file qualifies.
struct MissionLevKnownFiles {
  std::span<const Sha256Digest> digests;
  Sha256Digest (*sha256)(base::Bytes whole_file) = nullptr;
};

struct MissionLev {
  std::vector<std::uint8_t> payload;  // one level payload
  std::uint32_t declared_crc = 0;
  std::uint32_t computed_crc = 0;
  bool compatibility = false;  // accepted through the compatibility checksum
};

struct MissionLevError {
  enum class Kind : std::uint8_t {
    Size,
    Header,
    UnsupportedHeader,
    Deflate,
    IncompleteOrTrailingDeflate,
    UncompressedSize,
    CrcMismatch,
    Payload,
  };
  Kind kind = Kind::Size;
  std::uint32_t declared = 0;  // CrcMismatch
  std::uint32_t computed = 0;  // CrcMismatch
  LegacyTerrainError payload;  // Payload

  // "invalid or unsupported mission LEV: " followed by the debugging form.
  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const MissionLevError&, const MissionLevError&) = default;
};

// Decompresses and checks a LEV file. The compatibility rule is tried only when
// `allow_compatibility` is set and the file's SHA-256 is in `known`.
[[nodiscard]] std::expected<MissionLev, MissionLevError> decode_mission_lev(
    base::Bytes bytes, bool allow_compatibility, const MissionLevKnownFiles& known = {});

// The CRC-32 over the payload's first (L & 0xF000) bytes and its bytes from (L & ~0xFFF) on, which
// equals the plain CRC-32 below 64 KiB.
[[nodiscard]] std::uint32_t mission_lev_compatibility_crc(base::Bytes payload) noexcept;

// The level payload of a MissionLev that decode_mission_lev accepted; anything else is a bug.
[[nodiscard]] LegacyTerrainRecord validate_mission_payload(const MissionLev& lev) noexcept;

inline constexpr std::size_t kMaxMissionDescriptorBytes = 1023;
inline constexpr std::size_t kMissionDescriptorKeys = 16;
// The keys in the order their values are kept and missing keys are reported.
inline constexpr std::array<std::string_view, kMissionDescriptorKeys> kMissionDescriptorKeyNames = {
    "round_time",    "turn_time",     "mine_count",   "Tumbet_select", "Artillery",  "Force_Player_first",
    "Human_tumbets", "Cpu_tumbets",   "Human_energy", "Cpu_energy",    "secret_wep", "boobytraps",
    "Crate_drops",   "Energy_reduce", "Water_rise",   "Oildrums"};

struct MissionDescriptor {
  std::string_view text;  // the bytes it was read from, borrowed
  std::array<std::uint32_t, kMissionDescriptorKeys> values{};
};

struct MissionDescriptorError {
  enum class Kind : std::uint8_t {
    Size,
    Encoding,
    MissingField,
    DuplicateField,
    InvalidField,
    UnknownRecord
  };
  Kind kind = Kind::Size;
  std::string_view key;  // MissingField, DuplicateField, InvalidField: one of the 16 key names

  // "unsupported mission descriptor: " followed by the debugging form.
  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const MissionDescriptorError&, const MissionDescriptorError&) = default;
};

[[nodiscard]] std::expected<MissionDescriptor, MissionDescriptorError> parse_mission_option_text(
    base::Bytes bytes);

}  // namespace zk::formats
