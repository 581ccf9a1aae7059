// The edited team and its form rules. The working team is decoded from its record when a team is
// chosen and encoded back only when it is saved or kept; every other change stays in the draft.
#include "zk/menu_teams/teams_editor.h"

#include <fmt/format.h>
#include <algorithm>
#include <cctype>

#include "zk/assets/asset_path.h"
#include "zk/base/windows_1252.h"

namespace zk::menu_teams {
namespace {

// These limits count bytes after field_bytes has resolved the escapes, so the four typed
// characters \x41 use up one byte of a name, not four.
constexpr std::size_t kNameLimit = 16;
constexpr std::size_t kTumbetNameLimit = 16;
constexpr std::size_t kSpeechBankLimit = 32;

constexpr std::array<std::string_view, 4> kVoiceSamples = {"Hello.wav", "Laugh.wav", "Watchthis.wav",
                                                           "victory.wav"};

std::string trimmed(std::string_view text) {
  // The cast matters for bytes above 0x7F: where char is signed they are negative, and
  // std::isspace is undefined for such values.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // The result is a copy, so it stays valid after the caller's text is gone.
  return std::string(text);
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  // Texts of different length compare unequal without a separate check, since std::ranges::equal
  // covers length as well.
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Gives 0 to 15, or -1 for a character that is no hex digit. field_bytes uses the -1 to tell a
// real escape from ordinary text, so it must stay negative.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of an escaped field: "\xHH" is that byte, "\\" a backslash, the rest Windows-1252.
std::expected<std::vector<std::uint8_t>, std::string> field_bytes(std::string_view text) {
  std::vector<std::uint8_t> out;
  // Ordinary text gathers here and is encoded a run at a time; going char by char would hand the
  // encoder a multi-byte character in pieces.
  std::string plain;
  const auto flush = [&]() -> bool {
    if (plain.empty()) return true;
    auto encoded = base::encode_windows_1252(plain);
    if (!encoded) return false;
    out.insert(out.end(), encoded->begin(), encoded->end());
    plain.clear();
    return true;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The doubled backslash is tested before the hex form, so two backslashes followed by x41 give
    // one backslash and the plain text x41, not a backslash and the byte 0x41.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      // A failed flush leaves its run in place, so breaking here is enough: the flush after the
      // loop meets the same run, fails again and returns the error.
      if (!flush()) break;
      out.push_back('\\');
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() + 0 && text[i + 1] == 'x' &&
               hex_digit(text[i + 2]) >= 0 && hex_digit(text[i + 3]) >= 0) {
      // The pending run goes out before the escaped byte, or the bytes would end up in the wrong
      // order.
      if (!flush()) break;
      // For example \x9F gives 9 * 16 + 15 = 159, stored as it is without passing through the
      // encoder.
      out.push_back(static_cast<std::uint8_t>(hex_digit(text[i + 2]) * 16 + hex_digit(text[i + 3])));
      i += 3;
    } else {
      // A lone backslash, or an unfinished escape such as \x4 at the end of the text, lands here
      // and is kept as literal characters rather than refused.
      plain.push_back(text[i]);
    }
  }
  if (!flush()) return std::unexpected(fmt::format("Team fields use Windows-1252 or \\xHH: {}", text));
  return out;
}

std::string limit_text(std::size_t limit) {
  return fmt::format(
      "Names need 1–16 bytes; tumbet names allow 0–16 and speech banks 0–32. NUL is not allowed (field "
      "limit {}).",
      limit);
}

// Checks one text field and writes it into its window of the record. Each check comes before the
// first write, so a refused field leaves the record as it was. The caller must pass a max no
// larger than the window, and a window that lies inside the record.
std::expected<void, std::string> put_field(TeamRecord& record, std::size_t offset, std::size_t window,
                                           std::string_view text, std::size_t min, std::size_t max) {
  auto bytes = field_bytes(text);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // A zero byte can arrive through the escape \x00. It is refused because zeros also pad a short
  // field, and the two could not be told apart in the record.
  if (bytes->size() < min || bytes->size() > max ||
      std::ranges::find(*bytes, std::uint8_t{0}) != bytes->end())
    return std::unexpected(limit_text(max));
  // The whole window is cleared before the copy. Writing Bob over Roberts without this would leave
  // Boberts.
  std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(offset), window, std::uint8_t{0});
  std::ranges::copy(*bytes, record.begin() + static_cast<std::ptrdiff_t>(offset));
  return {};
}

}  // namespace

// The draft takes just the name, speech bank, tumbet names and control word. Whatever else the
// record holds is not in it, which is why encode_team_draft needs a base record to write into.
TeamDraft decode_team_draft(const TeamRecord& record) {
  const auto view = formats::team_record_from_bytes(record);
  const formats::DecodedTeamRecord decoded = formats::decode_team_record(*view);
  TeamDraft draft;
  draft.name = decoded.name;
  draft.speech_bank = decoded.speech_bank;
  draft.tumbet_names = decoded.tumbet_names;
  draft.control_word = static_cast<std::int32_t>(decoded.control_word);
  return draft;
}

// A control word of 0 means a human team and any other value is shown as the skill: 3 with the
// extra text "new" gives "Computer · skill 3 · new".
std::string team_kind_label(std::int64_t control_word, std::string_view extra) {
  std::string kind =
      control_word == 0 ? std::string("Human") : fmt::format("Computer · skill {}", control_word);
  if (extra.empty()) return kind;
  return fmt::format("{} · {}", kind, extra);
}

// Keeps selection and working_team in step: either both are set or both are empty. An id that the
// library does not hold is treated like a request to select nothing.
void select_team_for_editing(TeamsEditorState& state, bool select, std::uint64_t team_id) {
  // The old draft goes first, so edits not yet written to the library are lost even when the same
  // team is chosen again.
  state.working_team.reset();
  const TeamEntry* team = select ? find_working_team(state.library, team_id) : nullptr;
  if (team == nullptr) {
    state.selection.reset();
    state.remembered_skill = kDefaultComputerSkill;
    return;
  }
  state.selection = team_id;
  state.working_team = decode_team_draft(team->record);
  const std::int32_t control = state.working_team->control_word;
  // A human team has no skill of its own, so the default stands ready for a later switch to the
  // computer.
  state.remembered_skill = control != 0 ? control : kDefaultComputerSkill;
}

// Drops unsaved work and then picks a team: the preferred one if it is still there, else the first
// entry, else none. During a save it does nothing, so callers cannot count on the discard having
// happened.
void reselect_team(TeamsEditorState& state, bool prefer, std::uint64_t team_id) {
  if (state.operation == TeamStorageOperation::Saving) return;
  if (state.user_storage) {
    if (!team_library_unchanged(state.library)) revert_team_library(state.library);
  } else if (state.selection && is_new_team(state.library, *state.selection)) {
    // Without user storage there is no revert of the library; what goes is the selected team, and
    // that only if it is new.
    static_cast<void>(delete_library_team(state.library, *state.selection));
  }
  // This lookup has to follow the revert or delete above, because the preferred team may be the
  // very one just removed.
  if (prefer && holds_team(state.library, team_id)) {
    select_team_for_editing(state, true, team_id);
  } else if (!state.library.entries.empty()) {
    select_team_for_editing(state, true, state.library.entries.front().team_id);
  } else {
    select_team_for_editing(state, false, 0);
  }
}

// Without a selection the draft is ignored, which keeps a working team from existing with no id to
// save it under.
void replace_working_team(TeamsEditorState& state, TeamDraft team) {
  if (state.selection) state.working_team = std::move(team);
}

// Looks at two layers: changes already in the library, then the draft against the selected record.
// Before the state is ready there is nothing to lose, so the answer is false.
bool teams_have_unsaved_edits(const TeamsEditorState& state) {
  if (!state.ready) return false;
  if (state.user_storage && !team_library_unchanged(state.library)) return true;
  if (!state.user_storage && state.selection && is_new_team(state.library, *state.selection)) return true;
  if (!state.selection || !state.working_team) return false;
  const TeamEntry* team = find_working_team(state.library, *state.selection);
  // The record is decoded rather than the draft encoded, so a draft that could not be encoded,
  // such as one with a 17-byte name, still counts as an edit.
  return team != nullptr && decode_team_draft(team->record) != *state.working_team;
}

// Switching to human stores the skill and switching back restores it, so 3 becomes 0 and then 3
// again.
void switch_team_controller(TeamsEditorState& state, TeamDraft& copy) {
  if (copy.control_word != 0) {
    state.remembered_skill = copy.control_word;
    copy.control_word = 0;
  } else {
    // The remembered skill may come straight from a record, where no range was checked, hence the
    // clamp.
    copy.control_word = std::clamp(state.remembered_skill, kMinComputerSkill, kMaxComputerSkill);
  }
}

// Returns a refusal cue when the step changes nothing, as at either end of the range, and no value
// when it took effect. A word above the maximum is pulled down to it even by a step of +1, and
// that counts as a change.
std::optional<std::uint8_t> step_computer_skill(TeamDraft& copy, std::int32_t step) {
  const std::int32_t next = std::clamp(copy.control_word + step, kMinComputerSkill, kMaxComputerSkill);
  if (next == copy.control_word) return kCueRefusal;
  copy.control_word = next;
  return std::nullopt;
}

std::optional<std::string> step_team_voice(std::span<const std::string> choices, std::string_view current,
                                           std::int32_t step) {
  if (choices.empty()) return std::nullopt;
  const auto found = std::ranges::find_if(
      choices, [&](const std::string& choice) { return ascii_equal_ignoring_case(choice, current); });
  const auto count = static_cast<std::int64_t>(choices.size());
  // A current voice that is not among the choices has no position to step from: stepping forward
  // starts at the first choice, stepping back or by 0 at the last.
  if (found == choices.end()) return step < 1 ? choices.back() : choices.front();
  // The remainder of a negative step is negative, so count is added before the last modulo. With 4
  // choices, index 0 and step -9: -9 % 4 is -1, then (0 - 1 + 4) % 4 = 3, the last choice. The
  // signed count is needed for this.
  const std::int64_t index = ((found - choices.begin()) + step % count + count) % count;
  return choices[static_cast<std::size_t>(index)];
}

// The counter may grow without bound, since it wraps over the four samples: 6 gives index 2,
// Watchthis.wav.
std::string_view voice_sample_for(std::uint64_t counter) noexcept {
  return kVoiceSamples[counter % kVoiceSamples.size()];
}

// Covers the name rules alone; field lengths and the control word are left to
// validate_team_fields. Trimming serves just the emptiness test, so a name with outer blanks is
// compared and kept with them.
std::expected<void, std::string> check_team_save(const TeamsEditorState& state) {
  if (!state.selection || !state.working_team) return std::unexpected(std::string(kChooseTeamFirst));
  const TeamDraft& team = *state.working_team;
  if (trimmed(team.name).empty()) return std::unexpected(std::string(kGiveTeamName));
  const std::string own = assets::asset_key_lower_case(team.name);
  for (const TeamEntry& other : state.library.entries) {
    // Without this skip a team whose name has not changed would clash with itself.
    if (other.team_id == *state.selection) continue;
    // The record holds raw bytes while the draft holds escaped text, so the stored name is escaped
    // before the two are compared.
    const std::string name = base::escape_legacy_text(team_name_bytes(other.record));
    if (assets::asset_key_lower_case(name) == own) return std::unexpected(std::string(kNameTaken));
  }
  return {};
}

// Works on a copy of base, so bytes the draft does not cover carry over and a failure partway
// through never shows in the caller's record. The first field that does not fit decides the error.
std::expected<TeamRecord, std::string> encode_team_draft(const TeamDraft& draft, const TeamRecord& base) {
  TeamRecord record = base;
  if (auto put =
          put_field(record, formats::kTeamNameOffset, formats::kTeamNameBytes, draft.name, 1, kNameLimit);
      !put)
    return std::unexpected(std::move(put.error()));
  if (auto put = put_field(record, formats::kTeamSpeechBankOffset, formats::kTeamSpeechBankBytes,
                           draft.speech_bank, 0, kSpeechBankLimit);
      !put)
    return std::unexpected(std::move(put.error()));
  for (std::size_t i = 0; i < formats::kTeamTumbetSlots; ++i) {
    if (auto put = put_field(record, formats::kTeamTumbetOffset + i * formats::kTeamTumbetBytes,
                             formats::kTeamTumbetBytes, draft.tumbet_names[i], 0, kTumbetNameLimit);
        !put)
      return std::unexpected(std::move(put.error()));
  }
  // The word is written without a range check, which validate_team_fields makes beforehand. The
  // cast mirrors the one in decode_team_draft, so a word passes through both unchanged.
  base::put_u32_le(record, formats::kTeamControlOffset, static_cast<std::uint32_t>(draft.control_word));
  return record;
}

// Does more than validate: fields that pass are written into the working library.
std::expected<void, std::string> validate_team_fields(TeamLibrary& library, std::uint64_t team_id,
                                                      const TeamDraft& fields) {
  const TeamEntry* team = find_working_team(library, team_id);
  if (team == nullptr) return std::unexpected(std::string(kChooseTeamFirst));
  const auto stored = static_cast<std::int32_t>(team_control(team->record));
  // The rules apply only to a control word that differs from the stored one, so a team whose
  // record already holds an unusual value can still have its name edited.
  if (fields.control_word != stored) {
    // True when exactly one of the two words is 0. Stored 2 and edited 3 passes as a change of
    // skill; stored 0 and edited 3 is refused unless the team is new.
    if (!is_new_team(library, team_id) && ((fields.control_word == 0) != (stored == 0)))
      return std::unexpected(std::string(kControllerKindFixed));
    if (fields.control_word < 0 || fields.control_word > kMaxComputerSkill)
      return std::unexpected(std::string(kComputerDifficultyRange));
  }
  auto record = encode_team_draft(fields, team->record);
  if (!record) return std::unexpected(std::move(record.error()));
  return write_working_team(library, team_id, *record);
}

std::expected<void, std::string> validate_team_fields(TeamsEditorState& state) {
  if (!state.selection || !state.working_team) return std::unexpected(std::string(kChooseTeamFirst));
  return validate_team_fields(state.library, *state.selection, *state.working_team);
}

// Adds two teams and returns their ids in order. An error returns at once, and a team added before
// it is not removed here.
std::expected<std::array<std::uint64_t, 2>, std::string> add_starter_teams(TeamLibrary& library) {
  std::array<std::uint64_t, 2> ids{};
  for (std::size_t t = 0; t < ids.size(); ++t) {
    auto id = add_new_team(library);
    if (!id) return std::unexpected(std::move(id.error()));
    TeamDraft draft = decode_team_draft(new_team_record());
    draft.name = fmt::format("Player {}", t + 1);
    // The draft goes through the same checks as one typed by the user, and this call is also what
    // stores the name.
    if (auto stored = validate_team_fields(library, *id, draft); !stored)
      return std::unexpected(std::move(stored.error()));
    ids[t] = *id;
  }
  return ids;
}

TeamsLeave request_teams_leave(const TeamsEditorState& state) {
  // Tested first because a running save may settle the edits that the user would otherwise be
  // asked about.
  if (state.operation == TeamStorageOperation::Saving) return TeamsLeave::WaitForSave;
  return teams_have_unsaved_edits(state) ? TeamsLeave::Ask : TeamsLeave::Leave;
}

void confirm_teams_discard(TeamsEditorState& state) {
  const std::optional<std::uint64_t> selected = state.selection;
  reselect_team(state, selected.has_value(), selected.value_or(0));
  // Set in any case, because reselect_team does nothing while a save runs. The next visit then
  // carries out the discard that was confirmed here.
  state.discard_on_visit = true;
}

void start_teams_visit(TeamsEditorState& state) {
  // Returning before the flag is cleared keeps a confirmed discard pending until a visit that
  // starts with no save running.
  if (state.operation == TeamStorageOperation::Saving) return;
  // Unsaved edits with no confirmed discard survive a new visit; otherwise the library is reverted
  // if needed and the selection decoded afresh.
  if (state.discard_on_visit || !teams_have_unsaved_edits(state)) {
    const std::optional<std::uint64_t> selected = state.selection;
    reselect_team(state, selected.has_value(), selected.value_or(0));
  }
  state.discard_on_visit = false;
}

TeamSaveNotice finish_team_save(TeamsEditorState& state, std::string_view pending_title,
                                const std::expected<TeamLibrary, std::string>& result) {
  state.operation = TeamStorageOperation::Idle;
  if (result) {
    // The saved copy is the one written; edits made since the job started stay in the working copy.
    state.library.saved_entries = result->saved_entries;
    state.library.saved_next_team_id = result->saved_next_team_id;
    state.library.new_team_ids.clear();
    state.status = std::string(kTeamLibrarySavedText);
  } else {
    state.status = result.error() + std::string(kRetainedSuffix);
  }
  // The notice follows the library's state: if it was edited while a successful save ran, the two
  // copies still differ and the notice says not saved.
  if (team_library_unchanged(state.library)) return {pending_title, {}, false};
  return {kNotSaved, state.status, true};
}

void note_lost_team_job(TeamsEditorState& state, std::string_view status_line) {
  // With no job running there is nothing to lose, and the status of the last finished job must not
  // be overwritten.
  if (state.operation == TeamStorageOperation::Idle) return;
  state.status = fmt::format("{}{}", status_line, kRetainedSuffix);
  state.operation = TeamStorageOperation::Idle;
}

// Grows by 4.5u a row on top of a fixed 7.2u: 3 rows at u = 10 give 135 + 72 = 207.
float roster_content_height(std::size_t rows, float u) noexcept {
  return static_cast<float>(rows) * 4.5F * u + 2.0F * 0.5F * u + 2.0F * 2.8F * u + 0.6F * u;
}

// Moves the scroll offset no further than needed to show the focused item, and leaves it alone
// when the item is in view or no item is given.
float follow_roster_focus(RosterScroll scroll, std::optional<float> item_top, float item_height,
                          float u) noexcept {
  float offset = scroll.offset;
  if (item_top) {
    // Half a u is counted above and below the item. With u = 10, top 200 and height 45 the bottom
    // is 255, so a visible height of 100 at offset 0 moves to offset 155.
    const float bottom = *item_top + 0.5F * u + item_height + 0.5F * u;
    if (offset > *item_top) {
      offset = *item_top;
    } else if (bottom > scroll.visible_height + offset) {
      offset = bottom - scroll.visible_height;
    }
  }
  // The inner max keeps the upper bound from going negative when the content is shorter than the
  // view, which std::clamp does not allow; the offset is then 0.
  return std::clamp(offset, 0.0F, std::max(0.0F, scroll.content_height - scroll.visible_height));
}

}  // namespace zk::menu_teams
