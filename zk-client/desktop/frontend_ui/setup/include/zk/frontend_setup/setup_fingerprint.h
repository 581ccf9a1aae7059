// The setup fingerprint: one SHA-256 digest of the user-visible setup and page state. Every start
// of a data operation records it and the per-frame poll compares it, so that an operation started
// for one setup is cancelled when the user changes that setup while it runs. The digest never
// leaves the process; only the equality of two digests made by the same running program matters.
//
// The digest is taken over twenty fields in a fixed order, each written as its byte length (eight
// bytes, little-endian) and then its bytes, so that no two different field lists run together into
// the same message.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zk/app/app_types.h"
#include "zk/base/sha256.h"
#include "zk/configuration/configuration_setup.h"

namespace zk::frontend_setup {

inline constexpr std::size_t kFingerprintFields = 20;

// The tumbet's position in the scene preview.
struct SceneAnchor {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

// What the fingerprint reads of the desktop, as views into the desktop's own fields; the shell
// fills it each time it needs a fingerprint. The draft's option and weapon schemes are the files
// applied to it, which the draft itself names only by their revision.
struct SetupFingerprintFields {
  // The shell page's number and, on the two editor pages, the editor kind.
  std::uint8_t page = 0;
  std::uint8_t sub_page = 0;
  const app::SetupDraft* draft = nullptr;  // none counts as the empty draft
  std::span<const std::uint8_t> option_scheme{};
  std::span<const std::uint8_t> weapon_scheme{};
  std::string_view setup_notes{};
  std::string_view seed_text{};
  std::string_view game_data_folder_text{};
  std::string_view preview_file{};
  std::string_view preview_archive_entry{};
  std::uint64_t preview_image_slot = 0;
  std::string_view scene_terrain_file{};
  std::string_view scene_sprite_archive{};
  std::string_view scene_sprite_entry{};
  SceneAnchor scene_anchor{};
  std::string_view speech_catalogue_file{};
  std::string_view setup_record_file{};
  std::string_view team_pool_file{};
  std::string_view option_scheme_file{};
  std::string_view weapon_scheme_file{};
  std::string_view speech_bank_folder{};
  // The display text size factor, the text size divided by 100.
  float text_size_factor = 1.0F;
  configuration::SupportedMatchOptions match_options{};
};

// The message the digest is taken over: the twenty length-prefixed fields laid end to end.
[[nodiscard]] std::string setup_fingerprint_message(const SetupFingerprintFields& fields);

// The SHA-256 digest of that message; no side effects.
[[nodiscard]] base::Digest setup_fingerprint(const SetupFingerprintFields& fields);

// The text form of a shell page in the fingerprint: "Setup", or "Editor(Weapons)" on the editor
// pages; a number past the last page gives "Page(n)".
[[nodiscard]] std::string shell_page_text(std::uint8_t page, std::uint8_t sub_page);

}  // namespace zk::frontend_setup
