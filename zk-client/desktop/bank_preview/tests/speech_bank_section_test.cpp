// The speech bank preview's section, drawn headless and read through the accessibility tree: what it
// shows without a catalogue, with an empty one and with cues, and what its buttons do.
#include "zk/bank_preview/speech_bank_section.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "folder_panel_arrangement.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/speech_cue_fields.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::bank_preview {
namespace {

// Accepts each read and playback without doing either, and records the paths asked for and the
// number of stops. No result is ever delivered, so a test sees only what the section itself asks
// for.
class CountingSpeechServices final : public SpeechPreviewServices {
 public:
  std::vector<std::string> reads;
  int stops = 0;
  std::expected<void, std::string> start_audio_read(const assets::AssetPath& path) override {
    reads.push_back(path.normalised);
    return {};
  }
  std::optional<std::uint8_t> play_speech(data_source::AudioSampleOpened) override { return std::nullopt; }
  void stop_speech_voices() override { ++stops; }
  void cancel_data_job() override {}
};

// Owns everything that the section refers to and builds a new section over it in each frame, so
// that state lasts from frame to frame as it does on the desktop. The harness callback captures
// `this`, so a rig must stay where it was constructed; the harness is declared last, after the
// members its callback uses.
struct SectionRig {
  SpeechPreviewState preview;
  data_source::DataSourceState data;
  std::string catalogue_file{kDefaultCatalogue};
  CountingSpeechServices services;
  bool retry = false;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  SpeechBankSection section{.preview = preview,
                                                            .data = data,
                                                            .catalogue_file = catalogue_file,
                                                            .services = services,
                                                            .page = data_source::kPageEditor,
                                                            .sub_page = data_source::kSubPageSoundBanks,
                                                            .audio_last_error = 255,
                                                            .audio_retry = retry};
                                  speech_bank_preview_section(section, ui);
                                },
                                ui::Vec2{1024.0F, 768.0F}};

  // Puts the catalogue straight into the derived data, with no job or file involved. The summary
  // is a fixed text that does not follow the number of entries.
  void install(std::vector<SpeechCueEntry> entries) {
    auto catalogue = std::make_shared<SpeechCueCatalogue>();
    catalogue->entries = std::move(entries);
    data_source::test_support::folder_derived(data).speech_cue_catalogue = catalogue;
    data_source::test_support::folder_derived(data).speech_catalogue_summary =
        "Data/Wav/names.wdb (10 bytes): 0 speech cues.";
  }
  // Matches a node's whole name, so a label has to be given exactly as it is drawn.
  [[nodiscard]] bool shows(std::string_view text) const {
    for (const auto& [id, node] : harness.tree().nodes) {
      if (ui_testkit::node_name(node) == text) return true;
    }
    return false;
  }
};

TEST(SpeechBankSection, WithoutACatalogueOnlyTheLoadControlsShow) {
  SectionRig rig;
  rig.harness.frame();
  EXPECT_TRUE(rig.shows("Sound banks"));
  EXPECT_TRUE(rig.shows("Load speech cue catalogue"));
  // The section returns before the cue controls when there is no catalogue, so the button is
  // absent, not merely disabled.
  EXPECT_FALSE(rig.shows("Preview speech cue"));
  // Without a game-data folder the load is disabled: a click starts nothing.
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Load speech cue catalogue"));
  // The click above only proves that the button was found; the empty slot proves that no load was
  // started.
  EXPECT_TRUE(rig.data.slot.empty());
}

TEST(SpeechBankSection, AnEmptyCatalogueSaysSoAndOffersNoCue) {
  SectionRig rig;
  // An empty catalogue is still a loaded one: the summary is drawn, and the section returns just
  // after the sentence about having no cues.
  rig.install({});
  rig.harness.frame();
  EXPECT_TRUE(rig.shows("Data/Wav/names.wdb (10 bytes): 0 speech cues."));
  EXPECT_TRUE(rig.shows("This catalogue contains no speech cues."));
  EXPECT_FALSE(rig.shows("Preview speech cue"));
  EXPECT_FALSE(rig.shows("Speech bank folder (leave empty for the default bank)"));
}

TEST(SpeechBankSection, TheSelectedCueIsShownClampedAndStopAndRetryAlwaysAct) {
  SectionRig rig;
  rig.install({SpeechCueEntry{"Hello", assets::normalize_asset_path("HELLO.WAV").value(), "A greeting"},
               SpeechCueEntry{"Bye", assets::normalize_asset_path("BYE.WAV").value(), "A farewell"}});
  // A selection past the end is clamped to the last cue.
  data_source::select_speech_cue(rig.data, 7);
  rig.harness.frame();
  // The frame stores the clamped index, min(7, 2 - 1) = 1, so the labels below belong to the
  // second cue.
  EXPECT_EQ(rig.data.derived().speech_cue_selection, 1U);
  EXPECT_TRUE(rig.shows("WAV filename: BYE.WAV"));
  EXPECT_TRUE(rig.shows("A farewell"));

  // Stop with nothing pending or playing still says so.
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Stop speech preview"));
  // Nothing was pending or playing, so stop_speech_previews stayed silent and this sentence comes
  // from the section's own handler; for the same reason the voices were not stopped.
  EXPECT_EQ(rig.data.status_line(), "Speech preview stopped.");
  EXPECT_EQ(rig.services.stops, 0);
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Retry audio device"));
  // The section holds the flag by reference, so the click shows up in the rig's own member.
  EXPECT_TRUE(rig.retry);
  // Without a game-data folder Preview is disabled and reads nothing.
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Preview speech cue"));
  // A cue is selected and the slot is idle, so the missing asset store alone keeps the button
  // disabled.
  EXPECT_TRUE(rig.services.reads.empty());
}

}  // namespace
}  // namespace zk::bank_preview
