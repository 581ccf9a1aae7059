// The sound name tables and the two name resolutions.
#include "zk/cue_commit/sound_names.h"

namespace zk::cue_commit {

// Maps sound ids to wav file names through two fixed tables and a short list of environment
// requests. engine_sound_name splits an id into class and index and reads the effect or phrase
// table, while request_wav_name matches the whole id and then checks the request's other fields.
// Both return views of static text, or nothing. Table position is the id, counted from 1, so
// inserting an entry renames the sounds after it. Files in the request list must also stand in the
// effect table, where batch decoding looks them up.
const std::array<std::string_view, kEffectSoundCount> effect_wav_names = {
    "CrowdPart1.wav",
    "CrowdPart2.wav",
    "NukePart1.wav",
    "NukePart2.wav",
    "NukeAnthem.wav",
    "TumbetDiePart1.wav",
    "TumbetDiePart2.wav",
    "TumbetDiePart3.wav",
    "TumbetDiePart4.wav",
    "TumbetDiePart5.wav",
    "Twang1.wav",
    "Twang2.wav",
    "Twang3.wav",
    "Twang4.wav",
    "Twang5.wav",
    "Twang6.wav",
    "CowMoo.wav",
    "SheepBaa.wav",
    "PigeonCoo.wav",
    "AirStrike.wav",
    "BlowTorch.wav",
    "TumbetPop.wav",
    "Sizzle.wav",
    "SnotPlop.wav",
    "Splash.wav",
    "Splish.wav",
    "Petrol.wav",
    "TumbetBurned.wav",
    "SalvationArmy.wav",
    "MagicBullet.wav",
    "TumbetSpring.wav",
    "VaseSmash.wav",
    "OldWoman.wav",
    "Fuse.wav",
    "Teleport.wav",
    "Communicator.wav",
    "Explosion1.wav",
    "Explosion2.wav",
    "Explosion3.wav",
    "ThrowPowerup.wav",
    "ThrowRelease.wav",
    "RocketPowerup.wav",
    "RocketRelease.wav",
    "SuperSheepRelease.wav",
    "SuperSheepWhoosh.wav",
    "UziFire.wav",
    "MinigunFire.wav",
    "ShotgunFire.wav",
    "ShotgunReload.wav",
    "HandgunFire.wav",
    "Ricochet.wav",
    "Drill.wav",
    "DrillImpact.wav",
    "NinjaRopeFire.wav",
    "NinjaRopeImpact.wav",
    "MineArm.wav",
    "MineTick.wav",
    "MineDud.wav",
    "WeaponHoming.wav",
    "PauseTick.wav",
    "TimerTick.wav",
    "SuddenDeath.wav",
    "KamikazeRelease.wav",
    "BaseballBatRelease.wav",
    "BaseballBatImpact.wav",
    "DragonBallRelease.wav",
    "DragonBallImpact.wav",
    "FirePunchImpact.wav",
    "HolyDonkey.wav",
    "HolyDonkeyImpact.wav",
    "HolyGrenade.wav",
    "HolyGrenadeImpact.wav",
    "MineImpact.wav",
    "TumbetImpact.wav",
    "CrossImpact.wav",
    "CrateImpact.wav",
    "BananaImpact.wav",
    "GirderImpact.wav",
    "GrenadeImpact.wav",
    "KeyClick.wav",
    "KeyErase.wav",
    "TumbetSelect.wav",
    "CursorSelect.wav",
    "WarningBeep.wav",
    "TeamDrop.wav",
    "TeamBounce.wav",
};

// Index 1 is Amazing.wav and index 56 YoullRegretThat.wav. Dropping an entry would still compile
// and leave an empty name at the end.
const std::array<std::string_view, kSpeechSoundCount> speech_wav_names = {
    "Amazing.wav",  "Boring.wav",       "Brilliant.wav",   "Bummer.wav",
    "Bungee.wav",   "ByeBye.wav",       "Collect.wav",     "ComeOnThen.wav",
    "Coward.wav",   "DragonPunch.wav",  "Drop.wav",        "Excellent.wav",
    "Fatality.wav", "Fire.wav",         "FireBall.wav",    "FirstBlood.wav",
    "Flawless.wav", "GoAway.wav",       "Grenade.wav",     "Hello.wav",
    "Hmm.wav",      "Hurry.wav",        "IllGetYou.wav",   "Incoming.wav",
    "Jump1.wav",    "Jump2.wav",        "JustYouWait.wav", "Kamikaze.wav",
    "Laugh.wav",    "LeaveMeAlone.wav", "Missed.wav",      "Nooo.wav",
    "OhDear.wav",   "OiNutter.wav",     "ooff1.wav",       "ooff2.wav",
    "ooff3.wav",    "ow1.wav",          "ow2.wav",         "ow3.wav",
    "Oops.wav",     "Orders.wav",       "Ouch.wav",        "Perfect.wav",
    "Revenge.wav",  "RunAway.wav",      "Stupid.wav",      "TakeCover.wav",
    "Traitor.wav",  "Uh-Oh.wav",        "Victory.wav",     "WatchThis.wav",
    "WhatThe.wav",  "Wobble.wav",       "YesSir.wav",      "YoullRegretThat.wav",
};

std::optional<std::string_view> engine_sound_name(std::uint32_t sound, bool speech) noexcept {
  const std::uint32_t kind = sound_class(sound);
  const std::uint32_t index = sound_index(sound);
  // Index 0 means no sound, which also keeps the index - 1 below from wrapping around.
  if (kind > kLoopSoundClass || index == 0) return std::nullopt;
  // Class 1 is open only to effects in the loop mask: 0x10015 has index 21 and gives
  // BlowTorch.wav, while 0x10001 gives nothing, as does any phrase.
  if (kind == kLoopSoundClass && (speech || !loop_effect_index(index))) return std::nullopt;
  if (speech) {
    if (index > kSpeechSoundCount) return std::nullopt;
    return speech_wav_names[index - 1];
  }
  if (index > kEffectSoundCount) return std::nullopt;
  return effect_wav_names[index - 1];
}

namespace {

struct RequestName {
  std::uint32_t sound;
  std::uint32_t group;  // 0xFFFFFFFF: this id names no file
  // When set, the request's pitch is not checked; the crowd and nuke loops use this.
  bool pitch_free;
  std::string_view file;
};

constexpr std::uint32_t kAnyGroup = 0xFFFFFFFF;
constexpr std::int32_t kUnit = 0x10000;

// Ids are unique here, so the first match decides. They need not follow the engine's classes:
// 0x10001 and 0x20050 are named here although engine_sound_name rejects both.
constexpr std::array<RequestName, 12> kRequestNames = {{
    {62, 8, false, "SuddenDeath.wav"},
    {83, 8, false, "CursorSelect.wav"},
    {84, 8, false, "WarningBeep.wav"},
    {0x10001, 9, true, "CrowdPart1.wav"},
    {0x10002, 9, true, "CrowdPart2.wav"},
    {0x10003, 10, true, "NukePart1.wav"},
    {0x10004, 10, true, "NukePart2.wav"},
    {0x20050, 8, false, "KeyClick.wav"},
    {0x20051, 8, false, "KeyErase.wav"},
    {0x20052, kAnyGroup, false, ""},
    {0x20053, 8, false, "CursorSelect.wav"},
    {0x20054, 8, false, "WarningBeep.wav"},
}};

}  // namespace

std::optional<std::string_view> request_wav_name(const engine::CueRequest& request) noexcept {
  for (const RequestName& name : kRequestNames) {
    if (name.sound != request.sound) continue;
    // An id listed without a file ends the search like a wrong group does, so 0x20052 is never
    // named.
    if (name.group == kAnyGroup || name.group != request.kind) return std::nullopt;
    // Volume must be exactly 0x10000 and word 0; a request for 62 at volume 0x8000 has no name,
    // though the commit still keeps its sound id.
    if (request.volume != kUnit || request.word != 0) return std::nullopt;
    if (!name.pitch_free && request.pitch != kUnit) return std::nullopt;
    return name.file;
  }
  return std::nullopt;
}

}  // namespace zk::cue_commit
