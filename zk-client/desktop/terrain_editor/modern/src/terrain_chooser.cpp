// The chooser's frame: the tab strip, the tab's cards (keeping the Classic previews and the mission
// catalogue on the way), the status line, the card grid and the one choice of the frame.
#include "zk/workshop_terrain_page/terrain_chooser.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "zk/lists/menu_dropdown.h"
#include "zk/menu/menu_art.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_scroll.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/terrain_editor/chooser_cards.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::workshop_terrain_page {
namespace {

namespace wt = terrain_editor;
using ui::Rect;
using ui::Vec2;

// A label's position is also the number of its tab: draw_terrain_chooser casts the tab to an index
// for the strip and casts the strip's answer back, so the order here has to match the enumeration.
constexpr std::array<std::string_view, 3> kTabLabels{"Random", "Classic", "Missions"};
// Asked for on the Missions tab when drain_mission_catalogue returns true, so that the page draws
// again without waiting for user input.
constexpr ui::RepaintDelay kCataloguePoll{0, 50'000'000};

// Takes just the preview from the facts; their code, cavern and drawn flags reach the card through
// the subtitle the caller has already composed. Without a preview slot the card keeps its default
// picture.
TerrainChooserCard terrain_card(const TerrainCardFacts& facts, std::string title, std::string subtitle,
                                bool current, bool enabled) {
  TerrainChooserCard card;
  if (facts.preview) {
    card.preview = menu::PreviewTexture{facts.preview->texture, facts.preview->size.x, facts.preview->size.y};
  }
  card.title = std::move(title);
  card.subtitle = std::move(subtitle);
  card.current = current;
  card.enabled = enabled;
  return card;
}

// The Classic previews for this start library: rebuilt when the library's identity changes.
void keep_classic_previews(TerrainChooserState& state, const ChooserStartLibrary& library,
                           const ui::UiContext& context) {
  // One build serves a library for as long as its identity stays the same, so an entry skipped
  // below is not tried again until another library arrives.
  if (state.classic_previews && state.classic_previews->library == library.identity) return;
  // When the input reports no largest texture side, previews of any size are taken as fitting.
  const std::optional<float> max_side =
      ui::with_input(context, [](ui::InputState& input) { return input.frame.max_texture_side; });
  ClassicPreviewCache cache;
  cache.library = library.identity;
  for (std::size_t k = 0; k < kClassicTerrains; ++k) {
    const ChooserStartEntry& entry = library.entries[k];
    const std::uint64_t w = entry.preview_width;
    const std::uint64_t h = entry.preview_height;
    const bool fits = !max_side || (static_cast<float>(w) <= *max_side && static_cast<float>(h) <= *max_side);
    // Pixels are RGBA, four bytes each, so a 100 by 50 preview must hold exactly 20000 bytes. An
    // entry that is empty, too large or of another length leaves its slot without a texture, and
    // classic_tab_cards then shows that card without its own picture while the others are
    // unaffected.
    if (w == 0 || h == 0 || !fits || entry.preview_rgba == nullptr || entry.preview_rgba->size() != 4 * w * h)
      continue;
    cache.entries[k].texture =
        ui::load_ui_texture(context, fmt::format("menu-terrain-classic-{}", k),
                            ui::color_image_from_rgba({w, h}, *entry.preview_rgba), {});
    cache.entries[k].size = Vec2{static_cast<float>(w), static_cast<float>(h)};
  }
  // Stored after the whole loop, together with the identity, so the early return at the top sees a
  // finished cache.
  state.classic_previews = std::move(cache);
}

// Gives none when the pixels are absent, a side is zero or the byte count is not four per pixel.
// The texture's name carries the mission number, which keeps the missions' textures apart.
std::optional<ui::TextureHandle> upload_mission_preview(const ui::UiContext& context,
                                                        const chooser::MissionLandscapeEntry& entry) {
  const std::uint64_t w = entry.preview_width;
  const std::uint64_t h = entry.preview_height;
  if (!entry.preview || w == 0 || h == 0 || entry.preview->size() != 4 * w * h) return std::nullopt;
  return ui::load_ui_texture(context, fmt::format("menu-terrain-mission-{}", entry.mission),
                             ui::color_image_from_rgba({w, h}, *entry.preview), {});
}

// The purpose a committed terrain is used for, as "Use terrain" gives it.
TerrainCommitPurpose use_purpose(const TerrainEditorPages& editor) {
  return editor.stacked_on_setup() ? TerrainCommitPurpose::PrepareForSetup
                                   : TerrainCommitPurpose::ChooseAndLeave;
}

// Whether the submitting call started a terrain job: the phase moves to Submitted, else the reason
// is shown and the state stays.
void check_submission(const TerrainChooserContext& c, menu::MenuFrame& frame, std::size_t card) {
  // The calls that submit a job return nothing, so a running job is the sign that the submission
  // was accepted. This must therefore run directly after the submission. On a refusal the status
  // is read from a new snapshot, because the frame's own snapshot was taken before the attempt and
  // would show the older text.
  if (!c.editor.terrain_job_running()) {
    frame.cues.push_back(menu::kCueRefused);
    menu::show_menu_notice(frame.motion, frame.notice, std::string(kCantUseTerrainTitle),
                           c.editor.terrain_page_snapshot().status);
    return;
  }
  frame.cues.push_back(menu::kCueActivated);
  // Remembers the terrain held while the job is still running. follow_chooser later compares
  // identities with it to tell a newly arrived terrain from the old one left in place by a failed
  // job.
  c.state.phase = TerrainChooserSubmitted{{c.state.tab, card}, c.editor.current_terrain_identity()};
}

// Turns an activated card into its effect. The index counts the cards of the tab shown, so its
// meaning depends on the list built for that tab in the same frame: the cases below have to agree
// with the order in random_tab_cards, classic_tab_cards and mission_tab_cards.
TerrainChooserOutcome carry_out_choice(const TerrainChooserContext& c, menu::MenuFrame& frame,
                                       const ChooserFamily& family, std::size_t i) {
  TerrainChooserState& state = c.state;
  switch (state.tab) {
    case TerrainChooserTab::Random:
      // Card 0 is "Draw your own": it starts no job and simply uncovers the page beneath.
      if (i == 0) {
        frame.cues.push_back(menu::kCueActivated);
        return TerrainChooserOutcome::Close;
      }
      // Card 1 is the family's current choice. While the editor's preview of it is current there
      // is nothing to prepare, so no job is submitted; otherwise it falls through and is submitted
      // as choice 0.
      if (i == 1 && c.snapshot.preview_current) {
        frame.cues.push_back(menu::kCueActivated);
        // Opened from the page, the chooser can just close, since the terrain is already there.
        // Opened on entry, picking a card means using it, so the terrain is committed.
        if (!state.opened_on_entry) return TerrainChooserOutcome::Close;
        c.editor.commit_terrain_drafts(use_purpose(c.editor));
        // The pending card keeps its selection mark while the commit runs. If the chooser is still
        // open on a later frame that is not busy, follow_chooser treats the commit as failed and
        // shows the status.
        state.phase = TerrainChooserBrowsing{TerrainChooserCardRef{TerrainChooserTab::Random, 1}};
        return TerrainChooserOutcome::Stay;
      }
      // The first card is not a family choice, so the indices shift by one: card 3 submits choice
      // 2.
      c.editor.submit_landscape_job(i - 1);
      check_submission(c, frame, i);
      return TerrainChooserOutcome::Stay;
    case TerrainChooserTab::Classic:
      // The same condition makes classic_tab_cards return its single load card. If the two
      // differed, a click on that card would be taken for the first classic terrain, or a click on
      // a terrain for the load.
      if (!family_usable(family, c.editor.game_data_folder()) || !family.start_library) {
        frame.cues.push_back(menu::kCueActivated);
        c.editor.load_original_start_library();
        return TerrainChooserOutcome::Stay;
      }
      if (i < kClassicTerrains) {
        OriginalTerrainChoice choice;
        choice.origin = OriginalTerrainChoice::Origin::Classic;
        choice.number = static_cast<std::uint8_t>(i);
        choice.terrain = family.start_library->entries[i].terrain;
        c.editor.adopt_original_terrain(choice);
        check_submission(c, frame, i);
      }
      return TerrainChooserOutcome::Stay;
    case TerrainChooserTab::Missions:
      // Cards were made one per landscape in catalogue order, so the card index is also the
      // landscape index. The mission number is read from the entry, as it need not equal the
      // index.
      if (i < c.catalogue.landscapes.size()) {
        const chooser::MissionLandscapeEntry& entry = c.catalogue.landscapes[i].entry;
        OriginalTerrainChoice choice;
        choice.origin = OriginalTerrainChoice::Origin::Mission;
        choice.number = entry.mission;
        choice.terrain = mission_terrain(entry.request);
        choice.landscape = entry.request;
        c.editor.adopt_original_terrain(choice);
        check_submission(c, frame, i);
      }
      return TerrainChooserOutcome::Stay;
  }
  return TerrainChooserOutcome::Stay;
}

}  // namespace

// Gathers what a card shows of a terrain. The name passes through printable_terrain_name and may
// come out absent; the callers then hand an empty name and the card's number to the title
// function.
TerrainCardFacts describe_terrain_card(const ChooserTerrain& terrain,
                                       const std::optional<ChooserPreviewSlot>& slot) {
  TerrainCardFacts facts;
  facts.preview = slot;
  facts.code = terrain.code;
  facts.name = wt::printable_terrain_name(terrain.name);
  facts.cavern = terrain.cavern;
  facts.drawn = terrain.drawn;
  return facts;
}

// Tells whether the loaded family belongs to the game data open now. Until it does, the Random tab
// offers just "Draw your own" and the Classic tab just its load card.
bool family_usable(const ChooserFamily& family, const std::optional<std::filesystem::path>& game_data) {
  if (!family.loaded) return false;
  // With a folder missing on either side, the family counts as usable only if both are missing: a
  // family read from a folder is not usable once no game data is open.
  if (!family.folder || !game_data) return !family.folder && !game_data;
  // Compares the paths component by component without looking at the disk, so two spellings of one
  // folder, such as one through a link, count as different.
  return std::ranges::equal(*family.folder, *game_data);
}

std::vector<TerrainChooserCard> random_tab_cards(const ChooserFamily& family, bool usable, bool busy) {
  std::vector<TerrainChooserCard> cards;
  TerrainChooserCard own;
  own.preview = menu::PreviewArtwork{std::string(kDrawYourOwnArt)};
  own.title = "Draw your own";
  own.subtitle = "Opens the terrain editor";
  cards.push_back(std::move(own));
  // The list is then one card long, which terrain_chooser_status takes as its cue to show the
  // editor's status line.
  if (!usable) return cards;
  for (std::size_t k = 0; k < kFamilyChoices; ++k) {
    const TerrainCardFacts facts = describe_terrain_card(family.choices[k], family.previews[k]);
    // Choice k becomes card k + 1. Choice 0 is marked as current, which draw_terrain_chooser uses
    // to register its focus, and a running job disables these cards but not the first one.
    cards.push_back(terrain_card(facts, wt::family_card_title(facts.name.value_or(""), k),
                                 wt::terrain_card_subtitle(facts.cavern, facts.drawn, facts.code), k == 0,
                                 !busy));
  }
  return cards;
}

std::vector<TerrainChooserCard> classic_tab_cards(const ChooserFamily& family, bool usable,
                                                  const std::optional<ClassicPreviewCache>& cache,
                                                  bool busy) {
  std::vector<TerrainChooserCard> cards;
  if (!usable || !family.start_library) {
    TerrainChooserCard load;
    load.preview = menu::PreviewArtwork{std::string(kLoadClassicArt)};
    load.title = "Load the classic terrains";
    load.subtitle = "Also resets the random choices";
    load.enabled = !busy;
    cards.push_back(std::move(load));
    return cards;
  }
  for (std::size_t k = 0; k < kClassicTerrains; ++k) {
    // No preview slot is passed because the classic pictures come from the chooser's own cache,
    // filled by keep_classic_previews before this call.
    const TerrainCardFacts facts =
        describe_terrain_card(family.start_library->entries[k].terrain, std::nullopt);
    TerrainChooserCard card =
        terrain_card(facts, wt::classic_card_title(facts.name.value_or(""), k),
                     wt::terrain_card_subtitle(facts.cavern, false, facts.code), false, !busy);
    if (cache && cache->entries[k].texture) {
      card.preview =
          menu::PreviewTexture{cache->entries[k].texture->id(), cache->entries[k].size.x, cache->entries[k].size.y};
    }
    cards.push_back(std::move(card));
  }
  return cards;
}

// Derives the two flags from the build request. The lowest bit of the shape seed means a cavern:
// seed 7 gives a cavern and seed 6 open land. A request that carries a drawing counts as drawn.
// Name and code keep their defaults.
ChooserTerrain mission_terrain(const terrain::TerrainBuildRequest& request) {
  ChooserTerrain t;
  t.cavern = (request.shape_seed & 1U) != 0;
  t.drawn = request.drawing != nullptr;
  return t;
}

std::vector<TerrainChooserCard> mission_tab_cards(const wt::MissionLandscapeCatalogue& catalogue, bool busy) {
  std::vector<TerrainChooserCard> cards;
  // Adds one card per landscape and skips none, even one without a texture, because
  // carry_out_choice uses the card's index to find the landscape.
  for (const wt::ReceivedMissionLandscape& landscape : catalogue.landscapes) {
    const ChooserTerrain t = mission_terrain(landscape.entry.request);
    TerrainChooserCard card;
    if (landscape.texture) {
      card.preview = menu::PreviewTexture{landscape.texture->id(),
                                          static_cast<float>(landscape.entry.preview_width),
                                          static_cast<float>(landscape.entry.preview_height)};
    }
    card.title = fmt::format("Mission {}", landscape.entry.mission);
    card.subtitle = wt::mission_card_subtitle(t.cavern, t.drawn);
    card.enabled = !busy;
    cards.push_back(std::move(card));
  }
  return cards;
}

std::string terrain_chooser_status(TerrainChooserTab tab, std::size_t cards,
                                   const wt::MissionLandscapeCatalogue& catalogue,
                                   const TerrainPageSnapshot& snapshot) {
  // A running job's status comes first on whichever tab is open.
  if (snapshot.busy) return snapshot.status;
  // On the first two tabs a single card means that the family or the start library is not usable,
  // so the status may explain why. With a full grid the line stays empty.
  if (tab != TerrainChooserTab::Missions) return cards == 1 ? snapshot.status : std::string();
  return wt::mission_catalogue_status(catalogue);
}

// The marked card is the one whose job was submitted or whose commit is pending. It is tied to its
// tab: after a change of tab nothing is marked, yet the phase is kept and the mark returns with
// the tab.
std::optional<std::size_t> selected_chooser_card(const TerrainChooserState& state) {
  std::optional<TerrainChooserCardRef> card;
  if (const auto* submitted = std::get_if<TerrainChooserSubmitted>(&state.phase)) {
    card = submitted->card;
  } else if (const auto* browsing = std::get_if<TerrainChooserBrowsing>(&state.phase)) {
    card = browsing->pending_card;
  }
  if (!card || card->tab != state.tab) return std::nullopt;
  return static_cast<std::size_t>(card->card);
}

TerrainChooserOutcome draw_terrain_chooser(const TerrainChooserContext& c, menu::MenuFrame& frame) {
  TerrainChooserState& state = c.state;
  TerrainEditorPages& editor = c.editor;
  const float u = frame.unit;
  const ui::UiContext& context = frame.ui.context();
  const bool busy = c.snapshot.busy;

  // The tab strip.
  std::size_t tab = static_cast<std::size_t>(state.tab);
  // The strip may change the index in place. It is checked against the label count before the
  // cast, so the state cannot hold a tab that has no label.
  if (menu::menu_tab_strip(frame, ui::widget_id_with_key(c.parent, "tabs"), c.content.center().x,
                           c.content.min.y, kTabLabels, tab) &&
      tab < kTabLabels.size()) {
    state.tab = static_cast<TerrainChooserTab>(tab);
  }

  // The tab's cards, with their data kept on the way.
  if (state.tab == TerrainChooserTab::Random) editor.build_chooser_previews();
  // Read after build_chooser_previews, so that previews made in this frame can already be shown.
  const ChooserFamily family = editor.terrain_family();
  const bool usable = family_usable(family, editor.game_data_folder());
  std::vector<TerrainChooserCard> cards;
  switch (state.tab) {
    case TerrainChooserTab::Random:
      cards = random_tab_cards(family, usable, busy);
      if (wt::request_family_load(state.family_load_requested, usable, busy))
        editor.start_terrain_family_load();
      break;
    case TerrainChooserTab::Classic:
      // The cache has to be brought up to date before the cards are made, or they would show the
      // pictures of an earlier library.
      if (usable && family.start_library) keep_classic_previews(state, *family.start_library, context);
      cards = classic_tab_cards(family, usable, state.classic_previews, busy);
      break;
    case TerrainChooserTab::Missions: {
      const wt::ThreadStarter start = editor.mission_thread_starter();
      // The reader is handed over as a function, so the editor is asked for one only if the
      // catalogue needs it.
      wt::keep_mission_catalogue(
          c.catalogue, editor.asset_store_identity(), [&] { return editor.mission_reader(); }, start);
      // The upload is a callback because making a texture needs this frame's context, which the
      // catalogue does not hold.
      const wt::MissionPreviewUpload upload = [&](const chooser::MissionLandscapeEntry& entry) {
        return upload_mission_preview(context, entry);
      };
      if (wt::drain_mission_catalogue(c.catalogue, upload, start))
        ui::request_repaint_after(context, kCataloguePoll);
      cards = mission_tab_cards(c.catalogue, busy);
      break;
    }
  }

  // The status line.
  const std::string status = terrain_chooser_status(state.tab, cards.size(), c.catalogue, c.snapshot);
  if (!status.empty()) lists::paint_menu_status_text(frame.ui.painter(), u, c.status_strip, status, false);

  // The grid.
  const std::optional<std::size_t> selected = selected_chooser_card(state);
  // Drawing a card only records its index. The choice is carried out after the grid is finished,
  // so the cards and the layout do not change while they are being drawn.
  std::optional<std::size_t> activated;
  if (state.tab != TerrainChooserTab::Missions) {
    const std::vector<Rect> rects = terrain_editor::chooser_grid_cards(c.card_area, cards.size(), u);
    const ui::WidgetId grid = ui::widget_id_with_index(c.parent, static_cast<std::uint64_t>(state.tab));
    for (std::size_t i = 0; i < cards.size(); ++i) {
      // Registers the current card's focus before any card is drawn. On the Random tab that is the
      // second card; the Classic tab marks none as current, so nothing is registered there.
      if (cards[i].current) {
        menu::register_focus_order(frame.focus, ui::widget_id_with_index(grid, i));
        break;
      }
    }
    for (std::size_t i = 0; i < cards.size(); ++i) {
      if (menu::menu_preview_card(frame, ui::widget_id_with_index(grid, i), rects[i], cards[i],
                                     selected == i))
        activated = i;
    }
  } else {
    const Rect area{c.card_area.min, {c.card_area.max.x - 0.9F * u, c.card_area.max.y}};
    menu::MenuScroll& scroll = state.mission_scroll;
    // The lasting scroll position lives in the catalogue, which outlives the chooser: closing and
    // opening it again on the same visit returns to the same missions.
    scroll.offset = c.catalogue.scroll;
    float offset = menu::update_menu_scroll(scroll, frame, area);
    const ui::WidgetId grid = ui::widget_id_with_index(c.parent, 2);
    wt::MissionGrid layout = wt::mission_grid_cards(area, cards.size(), u, offset);
    // Keep a card focused from the keyboard or a pad in view.
    if (frame.focus.input_mode != menu::kInputPointer && frame.focus.focused) {
      for (std::size_t i = 0; i < cards.size(); ++i) {
        if (*frame.focus.focused != ui::widget_id_with_index(grid, i)) continue;
        float moved = offset;
        // Scrolls just far enough to show the card with a margin of 0.4u. With u = 10, a card
        // whose top lies 20 above the area moves the offset back by 20 + 4 = 24.
        if (layout.cards[i].min.y < area.min.y) moved -= (area.min.y - layout.cards[i].min.y) + 0.4F * u;
        if (layout.cards[i].max.y > area.max.y) moved += (layout.cards[i].max.y - area.max.y) + 0.4F * u;
        moved = std::max(0.0F, moved);
        if (moved != offset) {
          offset = moved;
          scroll.offset = moved;
          // The layout is computed again at once, so the cards are drawn and hit at their new
          // places in this same frame.
          layout = wt::mission_grid_cards(area, cards.size(), u, offset);
          ui::request_repaint(context);
        }
        break;
      }
    }
    {
      // The grid draws through a clipped child so that half-scrolled cards do not spill over the
      // tabs or the status line. The child's frame is built from the same focus, cues and notice,
      // so what a card reports still reaches the page.
      ui::Ui child = ui::ui_new_child(frame.ui);
      ui::ui_set_clip_rect(child, area);
      menu::MenuFrame clipped{child,        frame.focus, frame.motion, frame.cues,
                              frame.notice, frame.unit,  frame.art};
      for (std::size_t i = 0; i < cards.size(); ++i) {
        if (menu::menu_preview_card(clipped, ui::widget_id_with_index(grid, i), layout.cards[i], cards[i],
                                       selected == i))
          activated = i;
      }
    }
    menu::paint_menu_scrollbar(scroll, frame.ui, u, area, layout.content_height);
    // Written back after the scrollbar has been given the record, so that the catalogue keeps the
    // frame's final offset.
    c.catalogue.scroll = scroll.offset;
  }

  if (!activated) return TerrainChooserOutcome::Stay;
  return carry_out_choice(c, frame, family, *activated);
}

}  // namespace zk::workshop_terrain_page
