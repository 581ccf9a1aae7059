/*
 * Builds the text on the terrain cards and decides when the family load is requested. A title
 * takes the terrain's own name if it passes the printable check, and otherwise a text made from
 * the card's position.
 */
#include "zk/workshop_terrain/chooser_cards.h"

#include <fmt/format.h>

namespace zk::workshop_terrain {

namespace {

std::string_view kind_text(bool cavern) {
  return cavern ? "Cavern" : "Open";
}

}  // namespace

std::optional<std::string> printable_terrain_name(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of a multibyte UTF-8 character are above 126, so one accented letter rejects the whole
    // name.
    if (byte < 32 || byte > 126) return std::nullopt;
  }
  return std::string(name);
}

std::string family_card_title(std::string_view name, std::size_t k) {
  if (auto own = printable_terrain_name(name)) return std::move(*own);
  // Index 0 is the current terrain, so k = 2 gives "Variation 2".
  return k == 0 ? std::string("Current terrain") : fmt::format("Variation {}", k);
}

std::string classic_card_title(std::string_view name, std::size_t k) {
  if (auto own = printable_terrain_name(name)) return std::move(*own);
  return fmt::format("Classic terrain {}", k + 1);
}

std::string terrain_card_subtitle(bool cavern, bool drawn, std::string_view code) {
  if (drawn) return fmt::format("{} · drawn", kind_text(cavern));
  return fmt::format("{} · {}", kind_text(cavern), code);
}

std::string mission_card_subtitle(bool cavern, bool drawn) {
  if (drawn) return fmt::format("{} · drawn", kind_text(cavern));
  return std::string(kind_text(cavern));
}

bool request_family_load(bool& family_load_requested, bool family_usable, bool busy) {
  // A busy frame leaves the flag clear, so a later call can still make the request.
  if (family_usable || busy || family_load_requested) return false;
  family_load_requested = true;
  return true;
}

}  // namespace zk::workshop_terrain
