// The twenty fields of the setup fingerprint and their digest.
#include "zk/frontend_setup/setup_fingerprint.h"

#include <array>
#include <bit>
#include <charconv>
#include <concepts>
#include <optional>

#include "zk/start_order/start_order.h"

#include "zk/base/byte_text.h"

namespace zk::frontend_setup {
namespace {

// The shell pages by number; the two editor pages add their editor kind.
constexpr std::array<std::string_view, 12> kPageNames = {
    "Home",        "Play",    "Setup",          "ScenePreview", "Match",  "Results",
    "Multiplayer", "Library", "ResourceViewer", "Settings",     "Editor", "LibraryFeature",
};
// Index of "Editor" in the table above. Pages 10 and 11 get the kind suffix, so this number has to
// move with the table if names are inserted before it.
constexpr std::uint8_t kFirstEditorPage = 10;

// The scheme files are laid into the draft's text as their length and raw bytes: the text stays a
// function of the value that tells different values apart, and a 5 KB weapon scheme costs one copy
// instead of thousands of formatted numbers on every frame that a data operation waits.
constexpr std::size_t kDraftTextSlack = 256;

// Uses to_chars, which ignores the locale, so the same value gives the same digits on every
// machine. It writes no terminator, hence the explicit end pointer.
template <std::integral T>
void append_number(std::string& out, T value) {
  std::array<char, 24> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  static_cast<void>(error);  // 24 characters hold every 64-bit value
  out.append(digits.data(), end);
}

// Keeps an absent value apart from zero: nullopt becomes "None" and 0 becomes "Some(0)".
template <std::integral T>
void append_optional(std::string& out, const std::optional<T>& value) {
  if (!value) {
    out += "None";
    return;
  }
  out += "Some(";
  append_number(out, *value);
  out += ')';
}

void append_scheme(std::string& out, std::string_view name, const app::ChoiceRef& revision,
                   std::span<const std::uint8_t> file) {
  out += name;
  out += ": SchemeSource { revision: ";
  append_optional(out, revision);
  out += ", file: ";
  // The size goes ahead of the raw bytes, so file content that happens to contain " }" cannot be
  // mistaken for the end of the entry.
  append_number(out, file.size());
  out += " bytes ";
  out.append(base::bytes_text(file));
  out += " }";
}

std::string draft_text(const SetupFingerprintFields& fields) {
  // A null draft gives the same text as a default one, so the two share a digest when the other
  // fields agree.
  static const app::SetupDraft kEmptyDraft{};
  const app::SetupDraft& draft = fields.draft != nullptr ? *fields.draft : kEmptyDraft;
  std::string out;
  // Merely an estimate, with 64 characters for each team; a longer text still comes out right, at
  // the cost of another allocation.
  out.reserve(kDraftTextSlack + draft.teams.size() * 64 + fields.option_scheme.size() +
              fields.weapon_scheme.size());
  out += "MatchDraft { teams: [";
  // Teams are written in draft order, so swapping two different teams changes the fingerprint.
  for (std::size_t i = 0; i < draft.teams.size(); ++i) {
    if (i != 0) out += ", ";
    out += "SetupTeamEntry { origin_ref: ";
    append_optional(out, draft.teams[i].origin_ref);
    out += ", team_id: TeamId(";
    append_number(out, draft.teams[i].team_id.value);
    out += ") }";
  }
  out += "], ";
  append_scheme(out, "options", draft.options, fields.option_scheme);
  out += ", ";
  append_scheme(out, "weapons", draft.weapons, fields.weapon_scheme);
  out += ", terrain: ";
  append_optional(out, draft.terrain);
  out += ", seed: ";
  append_optional(out, draft.seed);
  out += " }";
  return out;
}

std::string anchor_text(const SceneAnchor& anchor) {
  std::string out = "SceneAnchor(";
  append_number(out, anchor.x);
  out += ", ";
  append_number(out, anchor.y);
  out += ')';
  return out;
}

std::string decimal(std::uint64_t value) {
  std::string out;
  append_number(out, value);
  return out;
}

// Writes the length as eight bytes, lowest first, then the text. "42" becomes 02, seven zero
// bytes, '4', '2'. Shifting makes the result independent of the host's byte order.
void append_field(std::string& message, std::string_view bytes) {
  std::uint64_t length = bytes.size();
  for (int i = 0; i < 8; ++i) {
    message += static_cast<char>(length & 0xFFu);
    length >>= 8;
  }
  message += bytes;
}

}  // namespace

// The sub page counts just for pages 10 and 11: page 10 with kind 2 gives "Editor(Weapons)", while
// page 3 ignores it. Numbers past the table stay distinct, as in "Page(12)".
std::string shell_page_text(std::uint8_t page, std::uint8_t sub_page) {
  if (page >= kPageNames.size()) return "Page(" + decimal(page) + ")";
  std::string out(kPageNames[page]);
  if (page >= kFirstEditorPage) {
    out += '(';
    out += app::editor_kind_name(static_cast<app::EditorKind>(sub_page));
    out += ')';
  }
  return out;
}

std::string setup_fingerprint_message(const SetupFingerprintFields& fields) {
  const std::string page = shell_page_text(fields.page, fields.sub_page);
  const std::string draft = draft_text(fields);
  const std::string image_slot = decimal(fields.preview_image_slot);
  const std::string anchor = anchor_text(fields.scene_anchor);
  // The bit pattern is exact where formatting a float could round: 1.0F becomes 1065353216.
  const std::string factor = decimal(std::bit_cast<std::uint32_t>(fields.text_size_factor));
  const std::string options = start_order::supported_match_options_text(fields.match_options);
  // The order here is the message format, so moving an entry changes every digest. The views point
  // into the strings built above, which must live until the message is assembled. A larger field
  // count without a matching entry would compile and append an empty field.
  const std::array<std::string_view, kFingerprintFields> texts = {
      page,
      draft,
      fields.setup_notes,
      fields.seed_text,
      fields.game_data_folder_text,
      fields.preview_file,
      fields.preview_archive_entry,
      image_slot,
      fields.scene_terrain_file,
      fields.scene_sprite_archive,
      fields.scene_sprite_entry,
      anchor,
      fields.speech_catalogue_file,
      fields.setup_record_file,
      fields.team_pool_file,
      fields.option_scheme_file,
      fields.weapon_scheme_file,
      fields.speech_bank_folder,
      factor,
      options,
  };
  // Eight length bytes for each field plus its text is the exact size, so the message is filled
  // without reallocating.
  std::size_t total = 0;
  for (const std::string_view text : texts) total += 8 + text.size();
  std::string message;
  message.reserve(total);
  for (const std::string_view text : texts) append_field(message, text);
  return message;
}

base::Digest setup_fingerprint(const SetupFingerprintFields& fields) {
  const std::string message = setup_fingerprint_message(fields);
  return base::sha256(base::text_bytes(message));
}

}  // namespace zk::frontend_setup
