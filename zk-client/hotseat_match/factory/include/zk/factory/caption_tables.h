// The engine's caption tables over the captions read from the earlier game's executable: a match
// whose game folder has no executable shows no captions.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/engine/root_hud.h"
#include "zk/root_captions/root_captions.h"

namespace zk::factory {

class MatchCaptionTables final : public engine::RootCaptionTables {
 public:
  explicit MatchCaptionTables(std::optional<root_captions::OriginalCaptions> captions)
      : captions_(std::move(captions)) {}

  [[nodiscard]] std::expected<std::optional<std::string>, base::TextError> read_root_captions(
      std::uint32_t kind, std::uint8_t byte, std::uint32_t selector,
      std::string_view parameter) const override;

 private:
  std::optional<root_captions::OriginalCaptions> captions_;
};

}  // namespace zk::factory
