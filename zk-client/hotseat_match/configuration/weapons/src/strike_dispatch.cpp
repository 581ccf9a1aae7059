// The strike dispatch descriptors. The four carrier strikes and the Carpet Bomb share the named payload
// layout (steered for the Homing Strike); MB Bomb and Donkey have the special payload layout and the
// Sheep Strike a constant one. The words a layout shares with a named payload field go into that
// field, the others into `payload.layout_words` in layout order; words the layout leaves without a
// value are 0 so that every build, on every peer, gives the same record.
#include "zk/weapons/strike_dispatch.h"

#include <array>

#include <string>
#include <utility>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/weapons/game_word_source.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::weapons {
namespace {

[[nodiscard]] std::unexpected<base::TextError> sd_fail(std::string message) {
  return std::unexpected(base::TextError(std::move(message)));
}

// The enumerator values are row numbers of sd_kStrikes: sd_strike casts the result of strike_index
// to this type, so the enum and the table must be changed together.
enum class SdStrike : std::uint8_t {
  AirStrike = 0,
  HomingStrike = 1,
  NapalmStrike = 2,
  MailStrike = 3,
  MbBomb = 4,
  SheepStrike = 5,
  CarpetBomb = 6,
  Donkey = 7
};

// What is fixed per strike. `slot` is the key strike_index searches, `descriptor` must match in
// full, and `default_count` is used only where `carrier` is false.
struct SdStrikeRow {
  std::uint8_t slot;
  bool carrier;  // delivered by a carrier (required count, selection and retreat words)
  GameWeaponDescriptor descriptor;
  std::int32_t carrier_sprite;  // 0 for none
  std::int32_t default_count;   // strikes without a carrier
};

// strike_slot and strike_index map both ways through the row position, so the slots must stay
// unique: slot 23 is row 2 and slot 44 is row 7.
constexpr std::array<SdStrikeRow, kStrikeCount> sd_kStrikes = {{
    {21, true, {3, 0, 500}, 500, 0},
    {22, true, {3, 0, 499}, 499, 0},
    {23, true, {3, 70, 501}, 501, 0},
    {24, true, {3, 200, 502}, 502, 0},
    {36, false, {3, 260, 0}, 0, 1},
    {39, false, {3, 0, 508}, 508, 5},
    {40, false, {3, 0, 510}, 510, 5},
    {44, false, {3, 0, 0}, 0, 1},
}};

// These tags go into `payload.tag` and tell which layout was filled: 0 for Air, Napalm and Mail
// Strike and the Carpet Bomb, 1 for the Homing Strike, 2 for the Sheep Strike, 3 for MB Bomb and
// Donkey.
constexpr std::int32_t sd_kPayloadUnsteered = 0;
constexpr std::int32_t sd_kPayloadSteered = 1;
constexpr std::int32_t sd_kPayloadSheep = 2;
constexpr std::int32_t sd_kPayloadSpecial = 3;

// The Sheep Strike payload after its tag: 25 constant words, two words kept by their low bytes (0 and
// 253), four words without a value and a byte 253. Positions 3, 4, 5, 6 and 14 (0-based) are the
// footprint, the contact edge mask, reverse and remaining and the sprite (data\spr\sheepfal.spr).
constexpr std::array<std::int32_t, 32> sd_kSheepLayout = {
    0, 50, 3,   3,  8,  50,       2, 50,   0, 100, 0,   50, 0, 100, 509, 100,
    0, 0,  100, 50, 30, 0x441E00, 0, 9000, 0, 0,   253, 0,  0, 0,   0,   253};
constexpr std::size_t sd_kSheepFootprint = 3;
constexpr std::size_t sd_kSheepEdgeMask = 4;
constexpr std::size_t sd_kSheepReverse = 5;
constexpr std::size_t sd_kSheepRemaining = 6;
constexpr std::size_t sd_kSheepSprite = 14;

// The cast turns a negative word into a value of at least 2147483648, so it fails the bounds of 2
// and 255 used here.
[[nodiscard]] bool sd_at_most(std::int32_t value, std::uint32_t bound) noexcept {
  return static_cast<std::uint32_t>(value) <= bound;
}

[[nodiscard]] std::uint8_t sd_flag(bool value) noexcept {
  return value ? 1 : 0;
}

// Appends words to the payload's layout words in order.
class SdLayoutWriter {
 public:
  explicit SdLayoutWriter(std::array<std::int32_t, 32>& words) noexcept : words_(words) {}
  void push(std::int32_t word) {
    // Tested before the write, so a layout that has grown past 32 words stops here and does not
    // run over the array. The Sheep Strike pushes 27 words and the special layout 16.
    ZK_CHECK(next_ < words_.size(), "a strike payload layout fits its layout words");
    words_[next_++] = word;
  }

 private:
  std::array<std::int32_t, 32>& words_;
  // Starts at 0 for each writer, so a payload needs a single writer; a second one would overwrite
  // the first words.
  std::size_t next_ = 0;
};

// Reads no GAME words and so cannot fail on them: settings can change the carrier part of a Sheep
// Strike but not its payload.
void sd_sheep_payload(StrikePayload& payload) {
  payload.tag = sd_kPayloadSheep;
  payload.footprint = sd_kSheepLayout[sd_kSheepFootprint];
  payload.contact.present = 1;
  payload.contact.edge_mask = sd_kSheepLayout[sd_kSheepEdgeMask];
  payload.contact.reverse = sd_kSheepLayout[sd_kSheepReverse];
  payload.contact.remaining = sd_kSheepLayout[sd_kSheepRemaining];
  payload.sprite = sd_kSheepLayout[sd_kSheepSprite];
  SdLayoutWriter rest(payload.layout_words);
  // The five words with named fields are left out and the rest close up: position 2 stays layout
  // word 2, and position 7 becomes layout word 3.
  for (std::size_t i = 0; i < sd_kSheepLayout.size(); ++i) {
    if (i == sd_kSheepFootprint || i == sd_kSheepEdgeMask || i == sd_kSheepReverse ||
        i == sd_kSheepRemaining || i == sd_kSheepSprite)
      continue;
    rest.push(sd_kSheepLayout[i]);
  }
}

// MB Bomb and Donkey.
std::expected<void, base::TextError> sd_special_payload(const GameWordSource& words, std::uint8_t slot,
                                                        bool donkey, StrikePayload& payload) {
  const std::optional<std::int32_t> body_mode = words.setting(slot, 0xe8);
  if (body_mode && *body_mode != 3)
    return sd_fail("The special strike payload requires its checked mode3 body.");
  // These four are kept as optionals because presence matters as well as value: the layout below
  // records whether 0x88 and 0x90 were given, which a plain fallback would hide.
  const std::optional<std::int32_t> blast_word = words.setting(slot, 0x88);
  const std::optional<std::int32_t> gravity_word = words.setting(slot, 0xc8);
  const std::optional<std::int32_t> fuse_word = words.setting(slot, 0xd0);
  const std::optional<std::int32_t> offset_word = words.setting(slot, 0x90);

  payload.tag = sd_kPayloadSpecial;
  SdLayoutWriter rest(payload.layout_words);
  for (const std::int32_t lead : {0, 50, 3, 3}) rest.push(lead);
  BallisticGroup& ballistic = payload.ballistic;
  ballistic.velocity = words.setting_or(slot, 0xbc, donkey ? 100 : 90);
  ballistic.wind = words.setting_or(slot, 0xc0, donkey ? 0 : 70);
  ballistic.random = words.setting_or(slot, 0xc4, donkey ? 0 : 100);
  ballistic.gravity = gravity_word.value_or(donkey ? 200 : 100);
  ballistic.bounce = words.setting_or(slot, 0xf0, donkey ? 70 : 1);
  ballistic.friction = words.setting_or(slot, 0xf4, 0);
  ballistic.impact_mask = static_cast<std::uint32_t>(words.setting_or(slot, 0x8c, donkey ? 0 : 0xA45E00));
  // By default MB Bomb impacts on 0xA45E00 and collides with 0xA45E00 | 0x400000 = 0xE45E00; the
  // Donkey has no impact bits and collides with 0x41A00.
  ballistic.collision_mask = ballistic.impact_mask | static_cast<std::uint32_t>(words.setting_or(
                                                         slot, 0xec, donkey ? 0x41A00 : 0x400000));
  ballistic.primary_fuse = fuse_word.value_or(donkey ? 16000 : 9000);
  ballistic.secondary_fuse = words.setting_or(slot, 0xe0, 0);
  // Three cases: a nonzero word gives 1, a zero word gives 0, and without the word MB Bomb gets 1
  // and the Donkey 0.
  ballistic.late_notice = blast_word ? sd_flag(*blast_word != 0) : sd_flag(!donkey);
  payload.standalone = 1;
  payload.body_mode = 3;
  payload.blast_power = words.setting_or(slot, 0x98, 100);
  payload.blast_variation = words.setting_or(slot, 0x9c, 0);
  payload.impulse = words.setting_or(slot, 0x94, 100);
  payload.blast_y_offset = offset_word.value_or(donkey ? 100 : 0);
  payload.remote = words.setting_or(slot, 0xe4, 0);
  if (!sd_at_most(payload.remote, 2))
    return sd_fail("The special strike payload has an unsupported remote selector.");
  rest.push(donkey ? 1 : 0);  // the donkey flag
  // Word 0xfc is stored twice, here and as the contact edge mask below, with the same fallback of
  // 8; changing one fallback alone would make the copies differ.
  rest.push(words.setting_or(slot, 0xfc, 8));
  rest.push(words.setting_or(slot, 0x108, 100));
  rest.push(words.setting_or(slot, 0x10c, 100));
  rest.push(words.setting_or(slot, 0x110, 0));
  payload.footprint = words.setting_or(slot, 0x80, donkey ? 5 : 3);
  payload.contact.present = 1;
  payload.contact.edge_mask = words.setting_or(slot, 0xfc, 8);
  payload.contact.reverse = words.setting_or(slot, 0x100, 0);
  payload.contact.remaining = words.setting_or(slot, 0x114, 0);
  rest.push(words.setting_or(slot, 0xf8, donkey ? 70 : 0));
  rest.push(donkey ? 5 : 1);
  // Without the words 0xc8 and 0xd0 these two layout words have no value of their own: 0.
  rest.push(gravity_word.value_or(0));
  rest.push(fuse_word.value_or(0));
  rest.push(offset_word ? 1 : 0);
  rest.push(donkey ? 70 : 0);
  rest.push(blast_word ? 1 : 0);
  return {};
}

// The carrier strikes and the Carpet Bomb.
std::expected<void, base::TextError> sd_named_payload(const GameWordSource& words, std::uint8_t slot,
                                                      SdStrike strike, StrikePayload& payload) {
  const bool homing = strike == SdStrike::HomingStrike;
  const bool napalm = strike == SdStrike::NapalmStrike;
  const bool mail = strike == SdStrike::MailStrike;
  const bool carpet = strike == SdStrike::CarpetBomb;
  const auto required = [&](std::uint16_t code) { return require_strike_word(words, slot, code); };

  BallisticGroup& ballistic = payload.ballistic;
  // The Homing Strike later copies this mask into its collision mask and its contact edge mask, so
  // it must be set before those steps.
  ballistic.impact_mask = static_cast<std::uint32_t>(words.setting_or(slot, 0x8c, carpet ? 0 : 0xA45E00));

  const std::int32_t body_mode = homing ? 2 : 3;
  const std::optional<std::int32_t> body_word = words.setting(slot, 0xe8);
  if (body_word && *body_word != body_mode)
    return sd_fail("Strike payload has an unsupported retained physics mode.");
  payload.body_mode = static_cast<std::uint8_t>(body_mode);

  payload.homing.kind = 1;
  if (homing) {
    // For the Homing Strike words 0x108, 0x10c and 0x110 hold steering; for the other strikes of
    // this function the same codes are contact impulse, power and variation. The meaning of a code
    // therefore depends on the strike.
    const std::optional<std::int32_t> steering_kind = words.setting(slot, 0x108);
    payload.homing.delay = ZK_TRY(required(0x10c));
    payload.homing.duration = ZK_TRY(required(0x110));
    // The OR of the two is negative exactly when at least one of them has its sign bit set, so -1
    // in either is refused while 0 passes.
    if ((steering_kind && *steering_kind != 1) || (payload.homing.delay | payload.homing.duration) < 0)
      return sd_fail("Homing Strike steering settings are unsupported.");
  }
  if (napalm) {
    const std::optional<std::int32_t> emission = words.setting(slot, 0x124);
    if (emission && *emission != 2) return sd_fail("Napalm requires the retained fire-emission selector.");
    // The flame count is checked before the next two words are read, and 0 to 255 pass. The child
    // delay and the decay must both be above zero.
    payload.fire.generation = ZK_TRY(required(0x12c));
    if (!sd_at_most(payload.fire.generation, 255))
      return sd_fail("Napalm flame count exceeds its original byte profile.");
    payload.fire.child_delay = ZK_TRY(required(0x130));
    payload.fire.decay = ZK_TRY(required(0x134));
    if (payload.fire.child_delay <= 0 || payload.fire.decay <= 0)
      return sd_fail("Napalm has an unavailable zero fire-spread/lifetime profile.");
    payload.fire.present = 1;
  }
  if (carpet) {
    // The delay field first carries the Carpet Bomb's blast word; the unsteered branch below reads
    // it back and copies it to the duration. With no word 0x98 the power, delay and duration are
    // all 30.
    payload.homing.delay = words.setting_or(slot, 0x98, 30);
    payload.blast_power = payload.homing.delay;
    payload.impulse = words.setting_or(slot, 0x94, 100);
    payload.blast_y_offset = words.setting_or(slot, 0x90, 0);
  } else {
    payload.blast_power = ZK_TRY(required(0x98));
    payload.impulse = ZK_TRY(required(0x94));
    payload.blast_y_offset = ZK_TRY(required(0x90));
  }

  payload.tag = homing ? sd_kPayloadSteered : sd_kPayloadUnsteered;
  if (!homing) {
    // The fixed steering words of the unsteered payloads (the Carpet Bomb's follow its blast word).
    const std::int32_t steering = carpet ? payload.homing.delay : napalm ? 1 : 3;
    payload.homing.delay = steering;
    payload.homing.duration = steering;
  }
  ballistic.velocity = words.setting_or(slot, 0xbc, mail ? 90 : 100);
  ballistic.wind = words.setting_or(slot, 0xc0, mail ? 70 : 0);
  ballistic.random = words.setting_or(slot, 0xc4, mail ? 100 : 0);
  ballistic.gravity = words.setting_or(slot, 0xc8, 100);
  if (homing) {
    // Words 0xf0 and 0xf4 are sprite words for this strike, read further down, so bounce and
    // friction are set to 0 and not read.
    ballistic.bounce = 0;
    ballistic.friction = 0;
    ballistic.collision_mask = ballistic.impact_mask;
  } else {
    ballistic.bounce = words.setting_or(slot, 0xf0, carpet ? 70 : 1);
    ballistic.friction = words.setting_or(slot, 0xf4, carpet ? 30 : 0);
    // The fallbacks give 0xA45E00 | 0x400000 = 0xE45E00 for Air, Napalm and Mail Strike, and 0 |
    // 0x441E00 for the Carpet Bomb.
    ballistic.collision_mask = ballistic.impact_mask | static_cast<std::uint32_t>(words.setting_or(
                                                           slot, 0xec, carpet ? 0x441E00 : 0x400000));
  }
  ballistic.primary_fuse = words.setting_or(slot, 0xd0, napalm ? 1000 : mail ? 20000 : 9000);
  ballistic.secondary_fuse = words.setting_or(slot, 0xe0, 0);
  const std::optional<std::int32_t> blast_word = words.setting(slot, 0x88);
  // Unlike in the special payload, an absent blast word gives 0 for all these strikes.
  ballistic.late_notice = sd_flag(blast_word && *blast_word != 0);
  payload.standalone = 0;
  payload.blast_variation = words.setting_or(slot, 0x9c, 0);
  payload.remote = words.setting_or(slot, 0xe4, 0);
  if (!sd_at_most(payload.remote, 2)) return sd_fail("Unsupported strike remote selector.");

  payload.footprint = words.setting_or(slot, 0x80, 3);
  if (homing) {
    payload.contact.present = 0;
    payload.contact.edge_mask = static_cast<std::int32_t>(ballistic.impact_mask);
    // The steering times are reused in the fire fields: delay and duration are ORed into
    // `child_delay`, and its low byte goes to `generation`. A delay of 1000 and a duration of 5000
    // give 5096 and 232. `fire.present` is set for Napalm only.
    payload.fire.child_delay = payload.homing.delay | payload.homing.duration;
    payload.fire.generation = payload.fire.child_delay & 0xFF;
    payload.sprite = words.setting_or(slot, 0xf0, 479);
    payload.sprite_kind = words.setting_or(slot, 0xf4, 2);
    payload.extra_sprite = words.setting_or(slot, 0xf8, 629);
    payload.trail_lifetime = words.setting_or(slot, 0x100, 100);
    payload.dry_trail = words.setting_or(slot, 0xfc, 30);
    payload.wet_trail = words.setting_or(slot, 0x104, 50);
    // Returning here keeps codes such as 0xf8, 0xfc and 0x100 from being read a second time with
    // the meaning they have for the other strikes.
    return {};
  }
  payload.contact.present = 1;
  payload.contact.edge_mask = words.setting_or(slot, 0xfc, 8);
  payload.contact.reverse = words.setting_or(slot, 0x100, carpet ? 50 : 0);
  payload.contact.remaining = words.setting_or(slot, 0x114, carpet ? 5 : 0);
  // Napalm's own fire words must not be overwritten. The others repeat the steering value, of
  // which `generation` keeps the low byte: a Carpet Bomb blast word of 300 gives 300 and 300 - 256
  // = 44.
  if (!napalm) {
    payload.fire.child_delay = payload.homing.delay;
    payload.fire.generation = payload.homing.delay & 0xFF;
  }
  payload.contact_power = words.setting_or(slot, 0x10c, carpet ? 30 : 0);
  payload.contact_variation = words.setting_or(slot, 0x110, 0);
  payload.contact_impulse = words.setting_or(slot, 0x108, carpet ? 100 : 0);
  payload.contact_cue = words.setting_or(slot, 0xf8, 0);
  payload.sprite = words.setting_or(slot, 0xa4, carpet ? 512 : mail ? 480 : 478);
  payload.sprite_kind = words.setting_or(slot, 0xa8, carpet ? 6 : mail ? 5 : 2);
  payload.extra_sprite = words.setting_or(slot, 0xac, 629);
  payload.trail_lifetime = words.setting_or(slot, 0xb4, 100);
  payload.dry_trail = words.setting_or(slot, 0xb0, (mail || carpet) ? 0 : 10);
  payload.wet_trail = words.setting_or(slot, 0xb8, 50);
  return {};
}

// Fills the carrier part, then the payload that suits the strike, then the last two words.
// Failures come in that order, so a carrier strike that lacks both 0x70 and 0x58 reports 0x70.
std::expected<StrikeDispatch, base::TextError> sd_strike(const GameWordSource& words, std::uint8_t slot) {
  const std::optional<std::uint8_t> index = strike_index(slot);
  if (!index) return sd_fail("The selected descriptor is not a verified strike.");
  const SdStrikeRow& row = sd_kStrikes[*index];
  const auto strike = static_cast<SdStrike>(*index);
  if (words.descriptor(slot) != row.descriptor)
    return sd_fail("The strike's complete dispatch words are unsupported.");
  const auto required = [&](std::uint16_t code) { return require_strike_word(words, slot, code); };

  StrikeDispatch out;
  out.physical = *index;
  out.carrier.sprite = row.carrier_sprite;
  // Carriers must state their count; the others fall back to the row, 1 for MB Bomb and Donkey and
  // 5 for the Sheep Strike and Carpet Bomb.
  out.carrier.count = row.carrier ? ZK_TRY(required(0x70)) : words.setting_or(slot, 0x70, row.default_count);
  if (!sd_at_most(out.carrier.count, 255)) return sd_fail("Strike count exceeds its original byte profile.");
  const std::int32_t selection = row.carrier ? ZK_TRY(required(0x48)) : words.setting_or(slot, 0x48, 0);
  if (!sd_at_most(selection, 255)) return sd_fail("Strike selection exceeds its original byte profile.");
  out.selection = static_cast<std::uint8_t>(selection);

  const bool special = strike == SdStrike::MbBomb || strike == SdStrike::Donkey;
  out.carrier.spacing = words.setting_or(slot, 0x74,
                                         special                            ? 0
                                         : strike == SdStrike::NapalmStrike ? 48
                                                                            : 32);
  out.carrier.horizontal = words.setting_or(slot, 0x78, special ? 0 : 100);
  out.carrier.cue = words.setting_or(slot, 0x7c,
                                     strike == SdStrike::MbBomb   ? 0
                                     : strike == SdStrike::Donkey ? 69
                                                                  : 20);
  // Word 0xc0 is read here as a yes or no, and again by sd_special_payload and sd_named_payload as
  // the wind, so setting it to 0 clears both. Without it Mail Strike and MB Bomb get 1, the two
  // whose wind falls back to 70.
  const std::optional<std::int32_t> radius_word = words.setting(slot, 0xc0);
  out.carrier.fixed_radius = radius_word
                                 ? sd_flag(*radius_word != 0)
                                 : sd_flag(strike == SdStrike::MailStrike || strike == SdStrike::MbBomb);

  if (special) {
    ZK_TRY(sd_special_payload(words, slot, strike == SdStrike::Donkey, out.payload));
  } else if (strike == SdStrike::SheepStrike) {
    sd_sheep_payload(out.payload);
  } else {
    ZK_TRY(sd_named_payload(words, slot, strike, out.payload));
  }

  out.descriptor4c = words.setting_or(slot, 0x4c, 0);
  out.retreat = row.carrier ? ZK_TRY(required(0x58)) : words.setting_or(slot, 0x58, 0);
  return out;
}

}  // namespace

// Turns an index into its slot: 4 gives 36. An index above 7 is a caller's mistake, unlike an
// unknown slot, which strike_index answers with no value.
std::uint8_t strike_slot(std::uint8_t physical) {
  ZK_CHECK(physical < kStrikeCount, "a strike index is at most 7");
  return sd_kStrikes[physical].slot;
}

std::optional<std::uint8_t> strike_index(std::uint8_t slot) noexcept {
  for (std::size_t i = 0; i < sd_kStrikes.size(); ++i)
    if (sd_kStrikes[i].slot == slot) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

std::expected<std::int32_t, base::TextError> require_strike_word(const GameWordSource& words,
                                                                 std::uint8_t slot, std::uint16_t code) {
  // A stored 0 is returned as a value; only an absent word is an error, whose text has the slot
  // number and the code, such as 0x70.
  if (const std::optional<std::int32_t> word = words.setting(slot, code)) return *word;
  return sd_fail(fmt::format("Strike {} is missing checked GAME word {}.", slot, setting_code_text(code)));
}

std::expected<StrikeDispatch, base::TextError> configure_strike_dispatch(const GameWords& words,
                                                                         std::uint8_t slot) {
  return sd_strike(MatchGameWords(words), slot);
}

std::expected<StrikeDispatch, base::TextError> configure_strike_dispatch(const GameWordSource& words,
                                                                         std::uint8_t slot) {
  return sd_strike(words, slot);
}

}  // namespace zk::weapons
