// The user's three channel levels as one 11-byte record, "audio-settings.bin" in the user data
// folder: the signature "ZKAS", the version 1, then each channel's volume and muted flag. Saving goes
// through a temporary file in the same folder that replaces the record only once it is complete and
// on the disk, and never overwrites a record that a later version of the program wrote.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "zk/audio/audio_host.h"

namespace zk::audio_settings {

using audio::ChannelLevel;

inline constexpr std::string_view kAudioSettingsFileName = "audio-settings.bin";
inline constexpr std::size_t kAudioSettingsRecordBytes = 11;
inline constexpr std::uint8_t kAudioSettingsVersion = 1;
inline constexpr std::array<std::uint8_t, 4> kAudioSettingsSignature = {'Z', 'K', 'A', 'S'};

// The levels in channel order: Music, Effects, Speech.
struct AudioSettings {
  std::array<ChannelLevel, audio_store::kAudioChannelCount> levels{};
  friend bool operator==(const AudioSettings&, const AudioSettings&) = default;
};

struct AudioSettingsRecordError {
  enum class Kind : std::uint8_t {
    WrongLength,
    BadSignature,
    UnsupportedVersion,
    VolumeOutOfRange,
    BadMuteFlag
  };
  Kind kind = Kind::WrongLength;
  std::size_t expected = 0;
  std::size_t received = 0;
  std::uint8_t byte = 0;  // the version, volume or flag byte at fault
  [[nodiscard]] std::string message() const;
  friend bool operator==(const AudioSettingsRecordError&, const AudioSettingsRecordError&) = default;
};

enum class AudioSettingsOperation : std::uint8_t {
  Inspect,
  Read,
  CreateTemporary,
  WriteTemporary,
  SyncTemporary,
  Replace
};
[[nodiscard]] std::string_view operation_name(AudioSettingsOperation operation) noexcept;

struct AudioSettingsStoreError {
  enum class Kind : std::uint8_t {
    Record,
    InvalidPath,
    NotRegularFile,
    TemporaryNamesExhausted,
    InputOutput
  };
  Kind kind = Kind::InvalidPath;
  AudioSettingsRecordError record{};
  AudioSettingsOperation operation = AudioSettingsOperation::Inspect;
  std::string system_error{};
  [[nodiscard]] std::string message() const;
  friend bool operator==(const AudioSettingsStoreError&, const AudioSettingsStoreError&) = default;
};

[[nodiscard]] std::expected<std::string, AudioSettingsStoreError> check_audio_settings_path(
    std::string_view path);
[[nodiscard]] std::expected<AudioSettings, AudioSettingsRecordError> decode_audio_settings(
    std::span<const std::uint8_t> bytes);
[[nodiscard]] std::array<std::uint8_t, kAudioSettingsRecordBytes> encode_audio_settings(
    const AudioSettings& settings);
// The record at `path`, or `defaults` when there is no file.
[[nodiscard]] std::expected<AudioSettings, AudioSettingsStoreError> load_audio_settings(
    std::string_view path, const AudioSettings& defaults);
[[nodiscard]] std::expected<void, AudioSettingsStoreError> save_audio_settings(std::string_view path,
                                                                               const AudioSettings& settings);

}  // namespace zk::audio_settings
