// The release notes built into the program, shown under What's new, and the walk over their lines
// that yields each release heading and each change.
#include <string_view>

#include "zk/menu_hub/hub.h"

namespace zk::menu_hub {
namespace {

// The whole change log is compiled in as one raw string, and next_changelog_line cuts it into
// headings and changes on demand. A caller takes the text from release_notes, starts a cursor at
// zero and calls the walk until it yields nothing; the position lives in that cursor, so two walks
// can run side by side. Nothing is copied: each yielded text is a view into the notes. The title,
// the introduction and blank lines match neither prefix and are passed over. Inside the literal,
// quotes and backslashes need no escapes, and the text ends only at a closing parenthesis followed
// by notes and a quote.
constexpr std::string_view kReleaseNotes = R"notes(# Changelog

This file lists what changed in each release of Pelmora, newest first. The game shows these notes under What's new on the Home screen, so every line here is written for players rather than for developers.

## 0.2.3 — 2026-11-27

- The Home screen is the new hub: six cards lead to Play, Online, Missions, Teams, Workshop and Settings.
- The player card edits your name and flag; the flags of 49 nations are drawn by the game itself.
- What's new shows these notes, and Credits says where the art and the sounds come from.
- Quitting asks first, and a save that is still being written finishes before the window closes.
- The update button on the hub follows a running download with its percentage.
- Menu sounds play once per frame however many focus moves happen in it.
- Gamepads rumble for tab changes, steps, toggles and battle starts when rumble is on in the settings.

## 0.2.2 — 2026-11-25

- The Welcome card lists the three required files and shows which are missing, unreadable or damaged.
- Typing a folder path and pressing Inspect checks it without opening the folder picker.
- Cancel on the Welcome card stops a running inspection and says so while the disk finishes.
- The controls choice is offered once, after the title, and can be changed later in the settings.
- The title's lettering uses the game's own font when the artwork is available.
- Fixed a crash when the game-data folder was removed while the menu art was being read.

## 0.2.1 — 2026-11-16

- Menu artwork is read on its own thread, so the first frame no longer waits for it.
- Dialogs spring up from below and dim the screen behind them; reduced motion shows them at once.
- The prompt bar shows the keys or the pad buttons of the device you touched last.
- Long lists scroll with the mouse wheel, the arrow keys and a draggable thumb.
- The notice toast no longer swallows the click that closes it.
- High contrast draws menu cards flat with a dark outline.

## 0.2.0 — 2026-11-15

- A new modern menu sits beside the original-style pages; pick either in the settings.
- Menu sizes follow the window, and the menu size preference scales every page.
- Every menu control has a node in the accessibility tree with its label and role.
- Menu focus moves with the arrow keys, WASD, Tab, the mouse and a gamepad's stick or pad.
- The first page can be chosen with `PELMORA_MENU_SCREEN`, for example `teams` or `settings`.
- Windows remember their size, position and full-screen state between runs.
- The vignette darkens the corners of every menu screen a little less than before.

## 0.1.10 — 2026-11-03

- Network games recover from a peer whose state diverged, using the host's checkpoint.
- The lobby shows a preview of the landscape that the host's setup will build.
- Round series keep up to 128 rounds and carry inventories over between them.
- Fixed chat lines longer than the panel being cut without a mark.
- The relay client reconnects after a short network outage instead of leaving the game.
- Invite codes of the form `noray://SERVER/ID` can be pasted into the join field.

## 0.1.9 — 2026-11-02

- The team editor previews speech banks and shows which phrases a bank lacks.
- Team libraries hold up to 100 teams and reject a damaged file whole, keeping the old one.
- Importing teams from the game data keeps their names, flags and graves.
- Statistics compare teams by games, wins, kills and damage dealt.
- Fixed the team list losing its scroll position after a team was saved.
- Team flags and graves are shown in the team list as they look in a match.

## 0.1.8 — 2026-10-28

- The terrain editor gains undo and redo histories that stay within 16 MiB each.
- Terrain families group landscapes and can be shared as one file.
- Terrain codes of 12 hexadecimal characters rebuild a generated landscape exactly.
- The terrain browser shows thumbnails drawn on a worker thread.
- Saving a landscape writes a temporary file first and replaces the old one only when complete.
- Fixed brush strokes near the top edge painting one row too low.

## 0.1.7 — 2026-10-26

- The scheme editor edits option and weapon schemes with every value checked against its range.
- Schemes can be imported from a setup and stored in your own scheme library.
- The weapon panel shows the ammunition left and the turns until a weapon is ready.
- Sudden death starts on time when the round timer reaches its limit.
- Fixed the fuse setting resetting when the same weapon was chosen twice in a turn.
- Computer teams choose weapons for the wind more carefully at the higher levels.

## 0.1.6 — 2026-10-26

- Action replays record every accepted command and play a match back tick by tick.
- Shared replays carry a digest, so a replay from another version is refused with a reason.
- The replay panel steps forwards and backwards by turns and by seconds.
- Fixed a replay ending one tick early when the last command came in the final tick.
- State snapshots for rewinding are kept within a fixed budget and the oldest are dropped first.

## 0.1.5 — 2026-10-25

- Missions from the game data can be played with their own terrain, teams and goals.
- Mission progress is saved and the missions page shows which tier each mission belongs to.
- The mission results page names the goal that was reached or missed.
- Fixed mission timers counting the retreat time twice.
- The in-match menu offers Resume, Settings and Leave, and pauses a local match while it is open.
- Leaving a match asks before the round is given up.

## 0.1.4 — 2026-10-23

- Sound effects, speech banks and the game's music play through one audio thread.
- Audio settings set each channel's level and mute, and are applied as they change.
- A missing audio device gives silence instead of an error, and the game tries again later.
- The battle music follows the order chosen in the music settings.
- Fixed speech lines cutting each other off when two tumbets spoke in the same tick.
- Menu sounds are made once per game-data folder and shared by every voice that plays them.

## 0.1.3 — 2026-10-23

- Ropes, teleports, girders and throws work as the earlier game's mobility tools.
- Crates, mines, oil drums and animals act in the simulation and show on the terrain.
- Craters and cluster fragments follow the same fixed-point rules on every computer.
- Fixed tumbets sliding through a one-pixel gap in steep terrain.
- Water rises during sudden death at the rate the option scheme sets.
- Computer teams walk and jump to reach a better firing spot.

## 0.1.2 — 2026-10-23

- The hotseat setup lets up to six teams, people or computer, play on one computer.
- Matches can start on generated terrain with its theme, a level file or an image.
- The HUD shows health bars, the wind, the round timer and the current weapon.
- The end-of-round report lists each team's statistics and the winner.
- Fixed the camera jumping when the current tumbet fell into the water.
- Keyboard and gamepad control schemes can be chosen for each player.

## 0.1.1 — 2026-10-21

- The original-style front end is rebuilt from the game's own dialog templates and artwork.
- Dialog pages keep their layouts in a shared cache, so switching pages is quick.
- The About page shows the program's version and where its data comes from.
- Fixed list boxes drawing their last row outside the dialog on small windows.
- The game-data folder can be picked with the system folder dialog or passed with `--asset-root`.

## 0.1.0 — 2026-10-21

- First release: Pelmora opens your Tumbets 2 folder and reads its archives, sprites, images and palettes.
- Every file of the game data is read with bounded sizes and checked before it is used.
- The window opens at 1280 × 800, can be resized down to 640 × 480 and goes full screen.
- A crash writes `crash-last.log` to your user folder and shows one message about it.
- `-h` prints the command-line help and `-V` the version.
)notes";

}  // namespace

// The view covers a string literal, so it and the pieces cut from it stay valid for as long as the
// program runs. The literal begins right after its opening parenthesis, so the first character is
// the title's # and not a line break.
std::string_view release_notes() {
  return kReleaseNotes;
}

// Each call yields at most one line and moves the cursor past it, along with the lines skipped on
// the way. Pass the same notes and the same cursor every time, beginning with zero. The text in
// the result points into notes, so the caller must keep that buffer alive while it uses the line;
// a temporary string would leave the view dangling.
std::optional<ChangelogLine> next_changelog_line(std::string_view notes, std::size_t& cursor) {
  // Empty notes, or a cursor at or past the end, skip the loop altogether. Calling again after the
  // last line is therefore harmless: it gives nullopt once more and leaves the cursor alone.
  while (cursor < notes.size()) {
    // find gives npos when no line break is left, and the minimum turns that into the length of
    // the notes. In "- a\n- b" the first call finds 3; the second starts at 4, finds nothing and
    // ends at 7, so a last line without a line break is still read whole.
    const std::size_t end = std::min(notes.find('\n', cursor), notes.size());
    // The length end - cursor leaves the line break out. A blank line has end equal to cursor and
    // becomes an empty view, which matches neither prefix below.
    std::string_view line = notes.substr(cursor, end - cursor);
    // The cursor moves on before either return below can be taken; otherwise the next call would
    // yield the same line again. It steps over the line break when there is one and otherwise
    // stops at the size of the notes, which ends the loop.
    cursor = end < notes.size() ? end + 1 : end;
    // Notes with Windows line ends leave a carriage return at the end of the line, and it would
    // show up in the text. The check for an empty line has to come first, because back() on an
    // empty view is undefined. One carriage return is removed at most.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The space belongs to the prefix. "# Changelog" fails at its second character and a "### "
    // line at its third, so headings of the second level alone count as releases. The text is
    // everything after the prefix, version and date together, as in "0.1.0 — 2026-10-21".
    if (line.starts_with("## ")) return ChangelogLine{ChangelogLine::Kind::Heading, line.substr(3)};
    // The dash must be the first character, so an indented item is skipped. A line of just "- "
    // still counts as a change: substr(2) on a view of length 2 is allowed and gives an empty
    // text.
    if (line.starts_with("- ")) return ChangelogLine{ChangelogLine::Kind::Bullet, line.substr(2)};
  }
  // This is also reached when lines remained but none was a heading or a change; the cursor then
  // stands at the end of the notes.
  return std::nullopt;
}

}  // namespace zk::menu_hub
