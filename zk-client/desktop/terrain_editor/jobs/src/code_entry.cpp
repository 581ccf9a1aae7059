// The code buttons: the preparation from the code fields, the code applied without generating and
// the pending code of each kind.

#include "zk/terrain_editor_jobs/code_entry.h"

#include <utility>

#include "zk/base/text_error.h"
#include "zk/data_source/additional_themes.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_themes.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/terrain_jobs/terrain_jobs.h"

namespace zk::terrain_editor_jobs {

namespace {

using terrain::TerrainCode;
using terrain::TerrainCodeKind;
using terrain_editor::TerrainEditorState;

// Turns what the user typed in the code fields into a terrain, either by starting a preparation
// job or by changing the current terrain's request in place. apply_shape_code builds and checks a
// request, takes a ticket from the document, starts the job in the data slot and then records that
// job in the editor under the same ticket. The code travels separately, in the document's
// code_for_request, tied to that ticket. apply_terrain_code_entry generates nothing: it checks
// that code and request agree and installs a changed copy of the current terrain. Failures come
// back as text, and a refused preparation also drops the document's pending request and code.
constexpr std::string_view kNoGameDataForCodeText = "Choose your original game-data folder first.";

// Copies the text into the error, so a view of a temporary error message may be passed in.
std::unexpected<std::string> code_failure(std::string_view text) {
  return std::unexpected(std::string(text));
}

bool original_kind(TerrainCodeKind kind) {
  return kind == TerrainCodeKind::OriginalAscii || kind == TerrainCodeKind::OriginalWindows1252;
}

// Parses by kind alone and takes no random stream, so it cannot draw a code for a blank field;
// build_request does that. The return after the switch is reached only by a value outside the four
// kinds.
std::expected<TerrainCode, base::TextError> parse_typed_code(TerrainCodeKind kind, std::string_view text) {
  switch (kind) {
    case TerrainCodeKind::ShapeCode:
      return terrain::parse_shape_code(text);
    case TerrainCodeKind::Canonical:
      return terrain::parse_canonical_terrain_code(text);
    case TerrainCodeKind::OriginalAscii:
      return terrain::resolve_original_landscape_code(text);
    case TerrainCodeKind::OriginalWindows1252:
      return terrain::encode_windows1252_code(text);
  }
  return std::unexpected(base::TextError(std::string(kCodeDisagreesText)));
}

// The code is parsed before a ticket is taken, so a mistyped code uses up no request identity and
// leaves the document untouched. On success the code waits in code_for_request under the returned
// ticket, replacing any code that waited there.
CodeStart start_code(terrain_document::TerrainDocument& document, TerrainCodeKind kind,
                     std::string_view text) {
  std::expected<TerrainCode, base::TextError> code = parse_typed_code(kind, text);
  if (!code) return code_failure(code.error().message());
  std::expected<terrain_document::TerrainRequestTicket, base::TextError> ticket =
      terrain_document::next_terrain_request_id(document);
  if (!ticket) return code_failure(ticket.error().message());
  document.code_for_request = terrain_document::RequestCode{*ticket, std::move(*code)};
  return *ticket;
}

// The current terrain's blank code, when it is one of `kind` that still stands for the draft.
const TerrainCode* reusable_blank_code(const TerrainEditorState& editor, TerrainCodeKind kind) {
  // The result points into the document's current terrain, so it must be copied before that
  // terrain is replaced. An empty provenance marks the code as one drawn for a blank field. Its
  // seed and both roughness values must still equal the draft's: a code drawn for seed 5 is not
  // reused once the draft says 6. The decoration seed is not compared.
  const std::optional<terrain::SavedTerrain>& current = editor.document.current;
  if (!current || !current->source_code) return nullptr;
  const TerrainCode& code = *current->source_code;
  if (!code.provenance.empty() || code.kind != kind || !code.roughness) return nullptr;
  const terrain::TerrainRequest& draft = editor.request_draft;
  if (code.shape_seed != draft.shape_seed || code.roughness->short_roughness != draft.roughness_short ||
      code.roughness->long_roughness != draft.roughness_long)
    return nullptr;
  return &code;
}

// A plain shape code never counts, and neither does any text while the game data supplies no such
// code. The comparison is exact, so a difference in case or spacing makes the text an ordinary
// code.
bool additional_themes_code_typed(const TerrainDesktop& desktop) {
  const TerrainEditorState& editor = desktop.editor;
  const std::optional<std::string>& code = desktop.data.derived().additional_themes_code;
  return editor.shape_code_kind != TerrainCodeKind::ShapeCode && code && editor.shape_code_text == *code;
}

// The typed text is an unlock word and not a terrain, so the code field is refilled: from the
// draft in canonical form without a current terrain, otherwise by refreshing the fields. The first
// listed theme then goes into the draft. Generation is begun only for an existing terrain, and if
// that fails its message takes the place of the success text while the new theme stays in the
// draft.
void reveal_additional_themes(TerrainDesktop& desktop) {
  TerrainEditorState& editor = desktop.editor;
  data_source::note_additional_themes_code_entered(desktop.data);
  if (!editor.document.current) {
    editor.shape_code_text = terrain::format_terrain_code(editor.request_draft);
    editor.shape_code_kind = TerrainCodeKind::Canonical;
  } else {
    terrain_editor::refresh_terrain_fields(editor);
  }
  const std::vector<std::string> themes =
      terrain_editor::list_terrain_themes(desktop.data.asset_store().get(), true);
  if (!themes.empty()) editor.request_draft.theme = themes.front();
  if (editor.document.current) {
    if (std::expected<void, base::TextError> begun =
            terrain_document::begin_terrain_generation(editor.document, editor.request_draft);
        !begun) {
      editor.editor_status = begun.error().message();
      return;
    }
  }
  editor.editor_status = std::string(kAdditionalThemesText);
}

// Carries the blank code along with the request, because the caller must record the very code
// whose seed went into the request.
struct BuiltRequest {
  terrain::TerrainRequest request;
  std::optional<TerrainCode> blank;  // the blank code used, when the code field was blank
};

std::expected<BuiltRequest, std::string> build_request(const TerrainEditorState& editor, std::int32_t mode,
                                                       terrain::FrontendRandom& stream) {
  const TerrainCodeKind kind = editor.shape_code_kind;
  // Only the two original kinds accept an empty field here; an empty shape or canonical code goes
  // on to parse_terrain_code below.
  if (editor.shape_code_text.empty() && original_kind(kind)) {
    std::optional<TerrainCode> blank;
    // A complete terrain asked for with a blank field draws a new code each time. Other modes keep
    // the current blank code while it still fits the draft, so the shape does not change under the
    // user.
    if (mode != kModeCompleteTerrain) {
      if (const TerrainCode* reused = reusable_blank_code(editor, kind)) blank = *reused;
    }
    if (!blank) {
      // Drawing advances the caller's stream, which apply_shape_code compares with the desktop's
      // state later to see whether randomness was used.
      std::expected<TerrainCode, base::TextError> drawn =
          terrain::parse_terrain_code_of_kind(kind, "", stream);
      if (!drawn) return code_failure(drawn.error().message());
      blank = std::move(*drawn);
    }
    terrain::TerrainRequest request = editor.request_draft;
    // The blank code overrides the draft's seed, and its roughness too when it has one; the
    // remaining settings come from the draft. The decoration seed is read from its own text field,
    // and the request is validated only once all of these are in.
    request.shape_seed = blank->shape_seed;
    if (blank->roughness) {
      request.roughness_short = blank->roughness->short_roughness;
      request.roughness_long = blank->roughness->long_roughness;
    }
    std::expected<std::uint32_t, std::string> decoration = parse_shape_code_text(editor.decoration_seed_text);
    if (!decoration) return std::unexpected(std::move(decoration.error()));
    request.decoration_seed = *decoration;
    if (std::expected<void, base::TextError> valid = terrain::validate_terrain_request(request); !valid)
      return code_failure(valid.error().message());
    return BuiltRequest{std::move(request), std::move(blank)};
  }
  const std::optional<terrain::SavedTerrain>& current = editor.document.current;
  const terrain::TerrainCodeDrafts drafts{editor.request_draft, editor.shape_code_text, kind,
                                          editor.decoration_seed_text,
                                          current && current->source_code ? &*current->source_code : nullptr};
  std::expected<terrain::TerrainRequest, base::TextError> request = terrain::parse_terrain_code(drafts);
  if (!request) return code_failure(request.error().message());
  return BuiltRequest{std::move(*request), std::nullopt};
}

}  // namespace

// Also reads the decoration seed field, so both fields accept the same number format.
std::expected<std::uint32_t, std::string> parse_shape_code_text(std::string_view text) {
  const std::expected<std::uint32_t, terrain::ShapeCodeError> value = terrain::shape_code_value(text);
  if (!value) return code_failure(terrain::message(value.error()));
  return *value;
}

CodeStart start_decimal_code(terrain_document::TerrainDocument& document, std::string_view text) {
  return start_code(document, TerrainCodeKind::ShapeCode, text);
}
CodeStart start_canonical_code(terrain_document::TerrainDocument& document, std::string_view text) {
  return start_code(document, TerrainCodeKind::Canonical, text);
}
CodeStart start_landscape_code(terrain_document::TerrainDocument& document, std::string_view text) {
  return start_code(document, TerrainCodeKind::OriginalAscii, text);
}
CodeStart start_windows1252_code(terrain_document::TerrainDocument& document, std::string_view text) {
  return start_code(document, TerrainCodeKind::OriginalWindows1252, text);
}

namespace {

// A typed code is recorded as the pending preparation by the start operation of its kind.
CodeStart start_typed_code(terrain_document::TerrainDocument& document, TerrainCodeKind kind,
                           std::string_view text) {
  switch (kind) {
    case TerrainCodeKind::ShapeCode:
      return start_decimal_code(document, text);
    case TerrainCodeKind::Canonical:
      return start_canonical_code(document, text);
    case TerrainCodeKind::OriginalAscii:
      return start_landscape_code(document, text);
    case TerrainCodeKind::OriginalWindows1252:
      return start_windows1252_code(document, text);
  }
  // Reached only by an unknown kind, which start_code turns into an error.
  return start_code(document, kind, text);
}

}  // namespace

// Runs in a fixed order: the busy check, the additional themes code, the request, the mode, the
// ticket, the start, and last the editor's job record. The first two exits leave a pending request
// alone; the later failures go through refuse, which clears it. terrain_job is replaced only after
// the start has succeeded.
void apply_shape_code(TerrainDesktop& desktop, std::int32_t mode, std::uint8_t follow_up) {
  TerrainEditorState& editor = desktop.editor;
  if (data_operation_running(desktop)) {
    editor.editor_status = std::string(terrain_editor::kDataOperationBusyText);
    return;
  }
  if (additional_themes_code_typed(desktop)) {
    reveal_additional_themes(desktop);
    return;
  }
  const auto refuse = [&editor](std::string text) {
    editor.document.outstanding_request.reset();
    editor.document.code_for_request.reset();
    editor.editor_status = std::move(text);
  };
  // The stream works on a copy of the random state. The desktop's own state is not advanced here,
  // so a refused code consumes no random numbers.
  terrain::FrontendRandom stream{desktop.frontend_random_state};
  std::expected<BuiltRequest, std::string> built = build_request(editor, mode, stream);
  if (!built) return refuse(std::move(built.error()));
  // A reference into built, moved from near the end; anything that needs the request must come
  // before that move.
  terrain::TerrainRequest& request = built->request;
  const std::optional<terrain::SavedTerrain>& current = editor.document.current;

  if (mode == kModeFromDrawingFlag)
    mode = request.drawing_mode != 0 ? kModeFromDrawing : kModeCompleteTerrain;
  terrain::SharedBytes drawing;
  // Must follow the resolving of the flag mode, which reads drawing_mode: 0 there means a complete
  // terrain, any other value the current drawing.
  if (mode == kModeCompleteTerrain) request.drawing_mode = 0;
  // A generated outline's roof is its cavern flag, and the prepared landscape records it as its
  // border; the request carries the same value, or the landscape would not be accepted for it. Only
  // a drawing keeps the top border chosen for it.
  if (mode != kModeFromDrawing) request.top_border = request.cavern;
  // The drawing mode needs a current terrain, but its drawing may be null; the build request then
  // goes out without one.
  if (mode == kModeFromDrawing) {
    if (!current) return refuse(std::string(kNoDrawingText));
    drawing = current->drawing;
  }
  // Checked before a ticket is taken, so missing game data uses up no request identity.
  if (desktop.data.asset_store() == nullptr) return refuse(std::string(kNoGameDataForCodeText));

  std::expected<terrain_document::TerrainRequestTicket, std::string> ticket;
  // A blank code is recorded as it was drawn. Parsing the empty field again could not give back
  // the code that supplied the seed.
  if (built->blank) {
    std::expected<terrain_document::TerrainRequestTicket, base::TextError> taken =
        terrain_document::next_terrain_request_id(editor.document);
    if (!taken) return refuse(taken.error().message());
    editor.document.code_for_request = terrain_document::RequestCode{*taken, *built->blank};
    ticket = *taken;
  } else {
    ticket = start_typed_code(editor.document, editor.shape_code_kind, editor.shape_code_text);
    if (!ticket) return refuse(std::move(ticket.error()));
  }

  // The ticket's identity goes into the build request, so the result can be matched with the job
  // recorded below.
  terrain::TerrainBuildRequest build =
      terrain_document::terrain_preparation_request(request, {}, ticket->identity);
  build.kind = static_cast<std::uint32_t>(mode);
  if (mode == kModeFromDrawing && drawing != nullptr)
    build.drawing = std::make_shared<const terrain::OneBitPlane>(
        terrain::OneBitPlane{*drawing, terrain::kDrawingWidth, terrain::kDrawingHeight});
  if (std::expected<void, std::string> started = terrain_jobs::start_terrain_preparation(
          desktop.data.slot, desktop.data.asset_store(), std::move(build));
      !started)
    return refuse(std::move(started.error()));

  data_source::attach_setup_fingerprint(desktop.data.slot, desktop.setup_fingerprint);
  terrain_editor::TerrainPreparationJob job;
  job.follow_up = follow_up;
  // The type is the cavern flag plus one: an open terrain (0) gives 1 and a cavern (1) gives 2.
  const std::uint8_t own_type = static_cast<std::uint8_t>(request.cavern + 1);
  // Without a current terrain only a complete terrain states a preference. If the cavern flag
  // changed, the new type is always stated: from an open terrain to a cavern it is 2. Otherwise
  // the current terrain's known type is kept, and with no known type the request's own type counts
  // only for a complete terrain.
  if (!current) {
    job.has_type_preference = mode == kModeCompleteTerrain;
    job.type_preference = own_type;
  } else if (current->request.cavern != request.cavern) {
    job.has_type_preference = true;
    job.type_preference = own_type;
  } else {
    job.has_type_preference = mode == kModeCompleteTerrain || current->landscape_type.has_value();
    job.type_preference = current->landscape_type.value_or(own_type);
  }
  job.request_id = ticket->identity;
  job.revision = ticket->revision;
  job.asset_store = desktop.data.asset_store();
  // Set only when a code was drawn, so a typed code leaves no random state to take over.
  if (stream.state != desktop.frontend_random_state) job.random_state = stream.state;
  // The folder and asset store are kept as they were at the start, recording which game data the
  // preparation was made from.
  job.game_data_folder = desktop.data.data_folder();
  job.request = std::move(request);
  editor.terrain_job = terrain_editor::TerrainJob{};
  editor.terrain_job.kind = terrain_editor::TerrainJobKind::TerrainPreparation;
  editor.terrain_job.request_id = ticket->identity;
  editor.terrain_job.revision = ticket->revision;
  editor.terrain_job.preparation = std::move(job);
  editor.editor_status = std::string(kPreviewStatus);
}

std::expected<void, std::string> apply_terrain_code_entry(TerrainEditorState& editor,
                                                          const terrain::TerrainRequest& request,
                                                          TerrainCodeKind kind, std::string_view text) {
  // Every check comes before the document is touched, so an error leaves the current terrain as it
  // was.
  if (std::expected<void, base::TextError> valid = terrain::validate_terrain_request(request); !valid)
    return code_failure(valid.error().message());
  const std::optional<terrain::SavedTerrain>& current = editor.document.current;
  TerrainCode code;
  if (text.empty()) {
    // An empty field stands for the current terrain's own blank code, and only if that code has
    // the chosen kind. A code with a provenance has to be typed.
    if (!current || !current->source_code || !current->source_code->provenance.empty() ||
        current->source_code->kind != kind)
      return code_failure(kEmptyCodeText);
    code = *current->source_code;
  } else {
    std::expected<TerrainCode, base::TextError> parsed = parse_typed_code(kind, text);
    if (!parsed) return code_failure(parsed.error().message());
    code = std::move(*parsed);
  }
  if (!terrain::terrain_code_agrees(code, request)) return code_failure(kCodeDisagreesText);
  if (!current) return code_failure(kNoCurrentTerrainText);
  terrain::SavedTerrain changed = terrain::copy_terrain_request(*current);
  const terrain::TerrainRequest& before = current->request;
  // Only a real difference in the request marks the copy stale. Entering another code that agrees
  // with an unchanged request leaves the stale mark as it was. A new field of the request has to
  // be added to this comparison, or editing it would go unnoticed.
  const bool edited =
      before.shape_seed != request.shape_seed || before.decoration_seed != request.decoration_seed ||
      before.top_border != request.top_border || before.object_amount != request.object_amount ||
      before.drawing_mode != request.drawing_mode || before.cavern != request.cavern ||
      before.roughness_short != request.roughness_short || before.roughness_long != request.roughness_long ||
      before.theme != request.theme || before.water != request.water;
  if (edited) changed.stale = 1;
  if (before.cavern != request.cavern) changed.landscape_type = static_cast<std::uint8_t>(request.cavern + 1);
  changed.request = request;
  changed.source_code = std::move(code);
  // The pending snapshot is committed before the new terrain goes in. Installing replaces what
  // `current` and `before` refer to, so neither may be read afterwards.
  terrain_document::commit_pending_snapshot(editor.document);
  terrain_document::install_current_terrain(editor.document, std::move(changed));
  return {};
}

}  // namespace zk::terrain_editor_jobs
