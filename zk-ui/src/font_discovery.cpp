/*
 * Finds usable font files among the system's font folders and opens them as faces. A list of root
 * folders is built from the environment and fixed paths, then walked level by level within set
 * limits, comparing file names with tables of known fonts. The order of a table decides which font
 * is preferred, while the order of the walk decides which of several files with the same name is
 * used. The results for the system and the menu faces are each worked out once per process and
 * kept.
 */
#include "zk/ui/font_discovery.h"

#include "zk/base/ascii.h"

#include <array>
#include <cstdlib>
#include <deque>
#include <system_error>
#include <utility>

namespace zk::ui {

namespace {

// Entries must be in lower case, because the walk lowers file names before comparing them. Earlier
// entries are preferred; the same holds for the tables below.
constexpr std::array<std::string_view, 16> kProportional{"dejavusans.ttf",
                                                         "liberationsans-regular.ttf",
                                                         "notosans-regular.ttf",
                                                         "ubuntu-r.ttf",
                                                         "ubuntu-regular.ttf",
                                                         "cantarell-regular.otf",
                                                         "inter-regular.ttf",
                                                         "freesans.ttf",
                                                         "nimbussans-regular.otf",
                                                         "arial.ttf",
                                                         "segoeui.ttf",
                                                         "helvetica.ttf",
                                                         "sfns.ttf",
                                                         "sfprodisplay-regular.otf",
                                                         "roboto-regular.ttf",
                                                         "opensans-regular.ttf"};
constexpr std::array<std::string_view, 16> kMonospace{"dejavusansmono.ttf",
                                                      "liberationmono-regular.ttf",
                                                      "notosansmono-regular.ttf",
                                                      "ubuntumono-r.ttf",
                                                      "ubuntumono-regular.ttf",
                                                      "jetbrainsmono-regular.ttf",
                                                      "hack-regular.ttf",
                                                      "freemono.ttf",
                                                      "nimbusmonops-regular.otf",
                                                      "consola.ttf",
                                                      "cour.ttf",
                                                      "courier new.ttf",
                                                      "cascadiamono.ttf",
                                                      "firacode-regular.ttf",
                                                      "sfnsmono.ttf",
                                                      "andale mono.ttf"};
constexpr std::array<std::string_view, 14> kProportionalItalic{
    "dejavusans-oblique.ttf", "liberationsans-italic.ttf",
    "notosans-italic.ttf",    "ubuntu-ri.ttf",
    "ubuntu-italic.ttf",      "cantarell-oblique.otf",
    "inter-italic.ttf",       "freesansoblique.ttf",
    "nimbussans-italic.otf",  "ariali.ttf",
    "arial italic.ttf",       "segoeuii.ttf",
    "roboto-italic.ttf",      "opensans-italic.ttf"};
constexpr std::array<std::string_view, 13> kMonospaceItalic{"dejavusansmono-oblique.ttf",
                                                            "liberationmono-italic.ttf",
                                                            "notosansmono-italic.ttf",
                                                            "ubuntumono-ri.ttf",
                                                            "ubuntumono-italic.ttf",
                                                            "jetbrainsmono-italic.ttf",
                                                            "hack-italic.ttf",
                                                            "freemonooblique.ttf",
                                                            "nimbusmonops-italic.otf",
                                                            "consolai.ttf",
                                                            "couri.ttf",
                                                            "courier new italic.ttf",
                                                            "inconsolata-italic.ttf"};
// Some names, such as dejavusans-bold.ttf, are also in the body table. The set of wanted names
// merges them, and one file on disk can then serve both roles.
constexpr std::array<std::string_view, 12> kMenuDisplay{
    "lilitaone-regular.ttf",     "lilitaone.ttf",       "arlrdbd.ttf",
    "arial rounded mt bold.ttf", "ariblk.ttf",          "arial black.ttf",
    "notosans-black.ttf",        "dejavusans-bold.ttf", "liberationsans-bold.ttf",
    "freesansbold.ttf",          "arialbd.ttf",         "arial bold.ttf"};
constexpr std::array<std::string_view, 10> kMenuBody{
    "nunito-extrabold.ttf",  "nunito-black.ttf",    "nunito-bold.ttf",         "nunitosans-extrabold.ttf",
    "manrope-extrabold.ttf", "dejavusans-bold.ttf", "liberationsans-bold.ttf", "freesansbold.ttf",
    "arialbd.ttf",           "arial bold.ttf"};

std::optional<std::string> process_environment(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read once per discovery
  if (value == nullptr) return std::nullopt;
  // Copied at once, since the storage behind getenv may change when the environment does.
  return std::string(value);
}

// Expects a name already in lower case; ".TTF" would not match.
bool ends_with_font_suffix(std::string_view name) {
  return name.size() >= 4 && (name.ends_with(".ttf") || name.ends_with(".otf"));
}

void add_table(std::set<std::string, std::less<>>& wanted, std::span<const std::string_view> table) {
  for (const std::string_view name : table) wanted.emplace(name);
}

}  // namespace

// The caller supplies the lookup, so the roots can be worked out for an environment other than the
// process's own. Folders of the user come before those of the system and are therefore walked
// earlier.
std::vector<std::filesystem::path> font_search_roots(EnvironmentLookup lookup) {
  std::vector<std::filesystem::path> roots;
  const auto present = [&](const char* name) -> std::optional<std::filesystem::path> {
    std::optional<std::string> value = lookup(name);
    // An empty variable counts as unset; otherwise "Fonts" joined to it would become a relative
    // path.
    if (!value || value->empty()) return std::nullopt;
    return std::filesystem::path(*value);
  };
  if (const auto home = present("HOME")) {
    roots.push_back(*home / ".local/share/fonts");
    roots.push_back(*home / ".fonts");
    roots.push_back(*home / "Library/Fonts");
  }
  if (const auto local = present("LOCALAPPDATA")) roots.push_back(*local / "Microsoft/Windows/Fonts");
  if (const auto windir = present("WINDIR")) roots.push_back(*windir / "Fonts");
  for (const char* fixed : {"/usr/local/share/fonts", "/usr/share/fonts", "/Library/Fonts",
                            "/System/Library/Fonts", "C:/Windows/Fonts"}) {
    roots.emplace_back(fixed);
  }
  // A relative root would be read against the working folder: on this platform "C:/Windows/Fonts"
  // is one, and so is a variable holding a relative path.
  std::erase_if(roots, [](const std::filesystem::path& root) { return !root.is_absolute(); });
  return roots;
}

std::vector<std::filesystem::path> font_search_roots() {
  return font_search_roots(process_environment);
}

// Walks breadth first and returns the wanted files and, if asked, other font files for use as a
// fallback. Folders that cannot be opened are passed over, and reaching the entry limit returns
// what was found so far.
FontWalk walk_font_roots(std::span<const std::filesystem::path> roots,
                         const std::set<std::string, std::less<>>& wanted, bool collect_others) {
  FontWalk walk;
  // Names already found. The first file met under a name wins, and later ones are dropped without
  // going into `others`.
  std::set<std::string, std::less<>> taken;
  std::deque<std::pair<std::filesystem::path, std::size_t>> queue;
  // The roots enter the queue together at depth 0, so their top levels are listed before any
  // subfolder. With roots /a and /b, /b/arial.ttf is met before /a/x/arial.ttf.
  for (const std::filesystem::path& root : roots) queue.emplace_back(root, 0);
  std::size_t counted = 0;
  while (!queue.empty() && counted < kFontWalkMaxEntries) {
    // Moved out before the pop, which destroys the queue's front element.
    auto [folder, depth] = std::move(queue.front());
    queue.pop_front();
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) continue;
    // The error-code form of increment does not throw; a failure ends this folder only and the
    // walk goes on with the next.
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
      if (error) break;
      const std::filesystem::directory_entry& entry = *it;
      std::error_code kind_error;
      const bool is_link = entry.is_symlink(kind_error);
      if (kind_error) continue;  // unreadable: skipped, not counted
      // Links are not entered as folders, so a link pointing back up the tree cannot send the walk
      // round in circles.
      const bool is_folder = !is_link && entry.is_directory(kind_error);
      if (kind_error) continue;
      // The entry that would reach the limit is not handled: with a limit of 10, nine entries are
      // processed and the tenth ends the walk.
      if (counted + 1 >= kFontWalkMaxEntries) return walk;
      if (is_folder) {
        // Roots have depth 0. With a maximum of 2, folders two levels down are still listed, but
        // the folders inside them are not.
        if (depth + 1 <= kFontWalkMaxDepth) queue.emplace_back(entry.path(), depth + 1);
      } else {
        // Lowered so that "Arial.TTF" on disk matches "arial.ttf" in a table.
        std::string name = base::ascii_lowered(entry.path().filename().string());
        if (wanted.contains(name)) {
          if (!taken.contains(name)) {
            // The set takes its copy first, because the next line moves the name away.
            taken.insert(name);
            walk.found.push_back({std::move(name), entry.path()});
          }
        } else if (collect_others && ends_with_font_suffix(name) && walk.others.size() < kFontWalkMaxOthers) {
          walk.others.push_back(entry.path());
        }
      }
      // Files and folders both count, whether or not they matched, so this bounds the work and not
      // the number of finds.
      ++counted;
    }
  }
  return walk;
}

FontWalk walk_font_roots(const std::set<std::string, std::less<>>& wanted, bool collect_others) {
  const std::vector<std::filesystem::path> roots = font_search_roots();
  return walk_font_roots(roots, wanted, collect_others);
}

// This and the following accessors return views of constant tables, which stay valid for the whole
// run of the program.
std::span<const std::string_view> proportional_font_candidates() {
  return kProportional;
}
std::span<const std::string_view> monospace_font_candidates() {
  return kMonospace;
}
std::span<const std::string_view> proportional_italic_font_candidates() {
  return kProportionalItalic;
}
std::span<const std::string_view> monospace_italic_font_candidates() {
  return kMonospaceItalic;
}
std::span<const std::string_view> menu_display_font_candidates() {
  return kMenuDisplay;
}
std::span<const std::string_view> menu_body_font_candidates() {
  return kMenuBody;
}

// The table is the outer loop, so preference beats the order of discovery. If the second name was
// found first on disk, the first name is still tried before it.
std::shared_ptr<const OutlineFace> first_readable_candidate(std::span<const std::string_view> table,
                                                            const std::vector<FoundFontFile>& found) {
  for (const std::string_view name : table) {
    for (const FoundFontFile& file : found) {
      if (file.name != name) continue;
      if (auto face = read_font_file(file.path)) return face;
      // The walk records a name once, so no other file can match. After a failed read the next
      // name in the table is tried.
      break;
    }
  }
  return nullptr;
}

// Fills four roles and returns nothing only if no proportional face can be had by any of the
// fallbacks. Once that one exists, the other roles can always be filled.
std::optional<SystemFaceSet> system_faces_in(std::span<const std::filesystem::path> roots) {
  std::set<std::string, std::less<>> wanted;
  add_table(wanted, kProportional);
  add_table(wanted, kMonospace);
  add_table(wanted, kProportionalItalic);
  add_table(wanted, kMonospaceItalic);
  const FontWalk walk = walk_font_roots(roots, wanted, true);
  SystemFaceSet set;
  set.proportional = first_readable_candidate(kProportional, walk.found);
  // Other font files come before the monospace and italic tables. They are tried in walk order
  // until one can be read, so a system with only unlisted fonts still gets a face.
  for (const std::filesystem::path& other : walk.others) {
    if (set.proportional) break;
    set.proportional = read_font_file(other);
  }
  // The last resorts: an upright monospace face is preferred to an italic one.
  if (!set.proportional) set.proportional = first_readable_candidate(kMonospace, walk.found);
  if (!set.proportional) set.proportional = first_readable_candidate(kProportionalItalic, walk.found);
  if (!set.proportional) set.proportional = first_readable_candidate(kMonospaceItalic, walk.found);
  if (!set.proportional) return std::nullopt;
  set.monospace = first_readable_candidate(kMonospace, walk.found);
  // Shares the face already loaded instead of opening a file again. If DejaVuSansMono.ttf is the
  // only font, it is read once for each upright role, and each italic role shares the face of its
  // upright one.
  if (!set.monospace) set.monospace = set.proportional;
  set.proportional_italic = first_readable_candidate(kProportionalItalic, walk.found);
  if (!set.proportional_italic) set.proportional_italic = set.proportional;
  set.monospace_italic = first_readable_candidate(kMonospaceItalic, walk.found);
  // Falls back to the upright monospace face, not to the proportional italic, so the column widths
  // stay those of the monospace role.
  if (!set.monospace_italic) set.monospace_italic = set.monospace;
  return set;
}

// Other files are not collected here, so a menu role without a listed font stays null. The two
// roles are independent of each other.
MenuFaceSet menu_faces_in(std::span<const std::filesystem::path> roots) {
  std::set<std::string, std::less<>> wanted;
  add_table(wanted, kMenuDisplay);
  add_table(wanted, kMenuBody);
  const FontWalk walk = walk_font_roots(roots, wanted, false);
  return MenuFaceSet{first_readable_candidate(kMenuDisplay, walk.found),
                     first_readable_candidate(kMenuBody, walk.found)};
}

const std::optional<SystemFaceSet>& discover_system_faces() {
  // A function-local static is initialised once, even when several threads arrive together; the
  // others wait for the walk to finish. An empty result is kept too, so fonts installed later are
  // not noticed until the process restarts.
  static const std::optional<SystemFaceSet> faces = [] {
    const std::vector<std::filesystem::path> roots = font_search_roots();
    return system_faces_in(roots);
  }();
  return faces;
}

const MenuFaceSet& discover_menu_faces() {
  // Kept apart from the system faces: the first call makes its own walk with its own tables.
  static const MenuFaceSet faces = [] {
    const std::vector<std::filesystem::path> roots = font_search_roots();
    return menu_faces_in(roots);
  }();
  return faces;
}

}  // namespace zk::ui
