#include "zk/factory/caption_tables.h"

namespace zk::factory {

std::expected<std::optional<std::string>, base::TextError> MatchCaptionTables::read_root_captions(
    std::uint32_t kind, std::uint8_t byte, std::uint32_t selector, std::string_view parameter) const {
  // The low byte of the selector picks the caption; the byte is the kill count of kind 5.
  return root_captions::select_root_caption(captions_, kind, byte,
                                            static_cast<std::uint8_t>(selector & 0xFFu), parameter);
}

}  // namespace zk::factory
