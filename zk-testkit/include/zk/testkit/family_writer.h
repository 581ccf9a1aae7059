// Test-only writer of the terrain chooser's family file: magic "ZKTFAM", version, five cards as the
// reader expects them and the SHA-256 digest over everything before it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zk::testkit {

struct FamilyPictureSpec {
  std::uint8_t tag = 1;  // 1 present; anything else is written as it stands, without dimensions
  std::uint16_t width = 1920;
  std::uint16_t height = 696;
  std::vector<std::uint8_t> rows;  // padded with zeros to height × ((width + 7) / 8)
};

struct FamilyCardSpec {
  std::uint32_t shape_seed = 0;
  std::uint32_t decoration_seed = 0;
  std::uint32_t border = 0;
  std::uint8_t kind = 0;
  std::uint8_t object_amount = 0;
  std::uint8_t roughness_short = 0;
  std::uint8_t roughness_long = 0;
  std::uint8_t preference = 0;
  std::string theme = "Data/Level/Forest";
  std::string water = "Data/Water/Blue";
  std::string label;
  std::uint8_t label_length_override = 0;  // written instead of the label's length when non-zero
  std::optional<FamilyPictureSpec> drawing;
  std::optional<FamilyPictureSpec> picture;
};

struct FamilyFileSpec {
  std::array<FamilyCardSpec, 5> cards;
  std::uint32_t version = 1;
  std::vector<std::uint8_t> trailing;  // bytes between the fifth card and the digest
};

[[nodiscard]] std::vector<std::uint8_t> write_family_file(const FamilyFileSpec& spec);

// Replaces the last 32 bytes by the SHA-256 of everything before them (after a test patched a file).
void reseal_digest(std::vector<std::uint8_t>& file);

}  // namespace zk::testkit
