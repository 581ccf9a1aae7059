// A stand-in for the named terrain library's file in tests: the terrains are kept as a text record of
// the user folder ("test-terrains-v1.conf", each terrain's name, seed, type, theme and water with its
// drawing in hexadecimal), read and written by jobs of the real data job slot, the write through the
// record writer (a temporary sibling renamed over the old file). The page's stand-in editor keeps its
// saved terrains here; the program's terrain tool uses the terrain editor's named library instead.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/settings_file/record_storage.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/testkit/hex_word.h"

namespace zk::workshop_terrain_page::testing {

// Keeps a list of named terrains in one text record and moves it through the data job slot. A
// start call checks the folder, counts the attempt and gives the slot a job; the job reads or
// writes the record and returns an Outcome inside a message. The caller polls the slot and hands
// that message to named_terrains_loaded or named_terrains_saved, which give back the list or an
// error text. A save replaces the entire record, so the caller passes the full list, not just the
// changed entry.
struct NamedTerrain {
  std::string name;
  terrain::SavedTerrain terrain;
};
using NamedTerrains = std::vector<NamedTerrain>;

inline constexpr settings_file::RecordKind kTestTerrainsRecord{
    "test-terrains-v1.conf", "pelmora-test-terrains", "Test terrains", "record", 64u << 20};

// Writes the tag line, a version line and then one line per terrain with six fields parted by
// spaces. The loader reads the fields in this same order, so both must change together. Roughness
// and landscape are not written and so do not come back from a load.
inline std::string encode_test_terrains(const std::vector<NamedTerrain>& terrains) {
  std::ostringstream out;
  out << kTestTerrainsRecord.tag << "\nversion=1\n";
  for (const NamedTerrain& t : terrains) {
    const std::string name(t.name.begin(), t.name.end());
    // Texts go out in hexadecimal because a space or a line break inside a name would otherwise
    // split the record in the wrong place.
    const auto text = [](const std::string& v) {
      return testkit::hex_word(std::span(reinterpret_cast<const std::uint8_t*>(v.data()), v.size()));
    };
    const terrain::TerrainRequest& r = t.terrain.request;
    // The cavern flag is widened to int because a stream would print a byte as a character. A null
    // drawing becomes "x", since a missing sixth field would make the loader skip the line.
    out << text(name) << ' ' << r.shape_seed << ' ' << int{r.cavern} << ' ' << text(r.theme) << ' '
        << text(r.water) << ' '
        << (t.terrain.drawing ? testkit::hex_word(*t.terrain.drawing) : std::string("x")) << "\n";
  }
  return out.str();
}

class FakeNamedTerrainStore final {
 public:
  // Travels through the message as an untyped shared pointer, so the reading side must cast back
  // to this same type.
  struct Outcome {
    std::expected<NamedTerrains, std::string> result;
  };

  // Without a folder it fails before the counter rises and before a job exists. The job owns a
  // copy of the folder, so the caller's value may change while the job runs.
  std::expected<void, std::string> start_named_terrain_load(data_source::DataJobSlot& slot,
                                                            const std::optional<std::string>& folder) {
    if (!folder) return std::unexpected(std::string("user storage is unavailable"));
    ++loads;
    return data_source::data_inspection_job_start(slot, [user_folder =
                                                             *folder](const data_source::DataJobContext&) {
      // Starts as a success with no terrains. When the read succeeds but yields no content, no
      // branch below touches it, and the load answers with an empty list instead of an error.
      auto outcome = std::make_shared<Outcome>(Outcome{NamedTerrains{}});
      auto storage = settings_file::open_record_storage(user_folder, kTestTerrainsRecord);
      if (!storage) {
        outcome->result = std::unexpected(std::string("user storage is unavailable"));
      } else if (auto bytes = settings_file::read_record_file(*storage); !bytes) {
        outcome->result = std::unexpected(bytes.error().message());
      } else if (*bytes) {
        std::istringstream in(std::string((*bytes)->begin(), (*bytes)->end()));
        std::string line;
        // These two reads step over the tag and version lines; their content is not compared.
        std::getline(in, line);
        std::getline(in, line);
        while (std::getline(in, line)) {
          std::istringstream fields(line);
          std::string name_hex, theme_hex, water_hex, drawing_hex;
          int cavern = 0;
          terrain::SavedTerrain saved;
          fields >> name_hex >> saved.request.shape_seed >> cavern >> theme_hex >> water_hex >> drawing_hex;
          // A line with a missing or unreadable field is passed over, and the lines after it still
          // load.
          if (!fields) continue;
          const std::vector<std::uint8_t> saved_name = testkit::bytes_of_hex_word(name_hex);
          const std::vector<std::uint8_t> theme = testkit::bytes_of_hex_word(theme_hex);
          const std::vector<std::uint8_t> water = testkit::bytes_of_hex_word(water_hex);
          saved.request.cavern = static_cast<std::uint8_t>(cavern);
          saved.request.theme.assign(theme.begin(), theme.end());
          saved.request.water.assign(water.begin(), water.end());
          saved.drawing =
              std::make_shared<const std::vector<std::uint8_t>>(testkit::bytes_of_hex_word(drawing_hex));
          saved.stale = 1;
          outcome->result->push_back({std::string(saved_name.begin(), saved_name.end()), std::move(saved)});
        }
      }
      return data_source::DataJobMessage{data_source::UserContentLoaded{std::move(outcome)}};
    });
  }
  std::expected<void, std::string> start_named_terrain_save(data_source::DataJobSlot& slot,
                                                            const std::optional<std::string>& folder,
                                                            NamedTerrains next) {
    if (!folder) return std::unexpected(std::string("user storage is unavailable"));
    ++saves;
    return data_source::data_inspection_job_start(
        slot, [user_folder = *folder, next](const data_source::DataJobContext& context) {
          // The list being saved is also the success answer, so the caller can adopt it without
          // reading the record again; a failure below replaces it with an error.
          auto outcome = std::make_shared<Outcome>(Outcome{next});
          auto storage = settings_file::open_record_storage(user_folder, kTestTerrainsRecord);
          if (!storage) {
            outcome->result = std::unexpected(std::string("user storage is unavailable"));
          } else if (auto written =
                         settings_file::write_settings_atomically(*storage, encode_test_terrains(next));
                     !written) {
            outcome->result = std::unexpected(written.error().message());
          } else {
            // Reached only after the write succeeded; both failing branches leave the job
            // unmarked.
            context.mark_committed();
          }
          return data_source::DataJobMessage{data_source::UserContentSaved{std::move(outcome)}};
        });
  }
  // The outer optional is empty when the message carries no outcome; the inner value tells a list
  // from an error. The cast is unchecked, so the message must come from a job of this store.
  std::optional<std::expected<NamedTerrains, std::string>> named_terrains_loaded(
      const data_source::UserContentLoaded& loaded) {
    const auto* outcome = static_cast<const Outcome*>(loaded.outcome.get());
    if (outcome == nullptr) return std::nullopt;
    return outcome->result;
  }
  std::optional<std::expected<NamedTerrains, std::string>> named_terrains_saved(
      const data_source::UserContentSaved& saved) {
    const auto* outcome = static_cast<const Outcome*>(saved.outcome.get());
    if (outcome == nullptr) return std::nullopt;
    return outcome->result;
  }

  int loads = 0;
  int saves = 0;
};

}  // namespace zk::workshop_terrain_page::testing
