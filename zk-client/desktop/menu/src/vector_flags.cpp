// The built-in flags of nations 1 to 49 and their painter. Every flag is a short list of shapes that
// a triangle mesh with per-vertex colours takes in order; an inset flushes the mesh so far and
// paints its own list into its sub-rectangle, so that the shapes after it cover it.
#include "zk/menu/vector_flags.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

#include "zk/menu/menu_art.h"
#include "zk/ui/paint.h"

namespace zk::menu {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;
using K = FlagShapeKind;

// Flag colours are opaque, so a later shape fully hides what lies under it. Many flags rely on
// this to cut crescents, rims and rings out of earlier shapes.
constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return Color32::rgba(r, g, b, 255);
}

constexpr Color32 kWhite = rgb(255, 255, 255);
constexpr Color32 kFlagBlack = rgb(0, 0, 0);
constexpr Color32 kUkBlue = rgb(1, 33, 105);
constexpr Color32 kUkRed = rgb(200, 16, 46);
constexpr Color32 kNavy = rgb(0, 0, 139);

// The helpers from here on build one shape each and keep the tables readable. The designated
// initialisers have to follow the order in which FlagShape declares its fields; fields not named
// keep their defaults.
constexpr FlagShape fill(Color32 c) {
  return {.kind = K::Fill, .colour = c};
}
// Bands of equal height from the top down. The shape keeps a view of the colours, not a copy, so
// the array has to live as long as the flag table; the ones here are constants at namespace scope.
constexpr FlagShape hbands(std::span<const Color32> c) {
  return {.kind = K::HorizontalBands, .colours = c};
}
constexpr FlagShape vbands(std::span<const Color32> c) {
  return {.kind = K::VerticalBands, .colours = c};
}
// Colour a takes the first stripe and each second one after it, so an odd count begins and ends
// with a.
constexpr FlagShape stripes(std::uint8_t n, Color32 a, Color32 b) {
  return {.kind = K::AlternatingStripes, .colour = a, .second = b, .count = n};
}
// The corners are shares of the flag's width and height, from 0 at the top left to 1 at the bottom
// right.
constexpr FlagShape block(float x0, float y0, float x1, float y1, Color32 c) {
  return {.kind = K::Block, .colour = c, .box = {x0, y0, x1, y1}};
}
// The points are shares of the width and height. They are filled as a fan from the first one, so
// the outline has to be convex or at least wholly visible from that point.
constexpr FlagShape polygon(Color32 c, std::span<const FlagPoint> p) {
  return {.kind = K::Polygon, .colour = c, .points = p};
}
// A straight bar whose box holds the two ends of its centre line. The thickness w is a share of
// the flag's height whatever the direction, so the upright and level arms of a cross come out
// equally thick.
constexpr FlagShape bar(float x0, float y0, float x1, float y1, float w, Color32 c) {
  return {.kind = K::Bar, .colour = c, .box = {x0, y0, x1, y1}, .size = w};
}
// The centre is in shares of the flag, but the radius is a share of the height alone, so the disc
// stays round on a flag of any proportion.
constexpr FlagShape disc(float x, float y, float r, Color32 c) {
  return {.kind = K::Disc, .colour = c, .box = {x, y, 0, 0}, .size = r};
}
// The ratio is the inner radius divided by the outer one. With 0.382 a five-pointed star has
// straight edges running from tip to tip; a larger ratio makes it blunter, a smaller one more
// spiky.
constexpr FlagShape star(std::uint8_t n, float x, float y, float r, float ratio, Color32 c) {
  return {.kind = K::Star, .colour = c, .box = {x, y, 0, 0}, .size = r, .ratio = ratio, .count = n};
}
// The points are offsets from the centre, multiplied by the scale and the flag's height. Both axes
// use the height, so the emblem keeps its proportions.
constexpr FlagShape emblem(float x, float y, float scale, Color32 c, std::span<const FlagPoint> p) {
  return {.kind = K::Emblem, .colour = c, .box = {x, y, 0, 0}, .size = scale, .points = p};
}
// The inner list belongs to another flag and is only viewed. Its own shares count from the corners
// of this box.
constexpr FlagShape inset(float x0, float y0, float x1, float y1, std::span<const FlagShape> inner) {
  return {.kind = K::Inset, .box = {x0, y0, x1, y1}, .inner = inner};
}
// The radius r is a measure for the whole ring. Petal centres lie at half of it, and the petals'
// half axes are 0.52 and 0.26 of it.
constexpr FlagShape petals(std::uint8_t n, float x, float y, float r, Color32 c) {
  return {.kind = K::PetalRing, .colour = c, .box = {x, y, 0, 0}, .size = r, .count = n};
}
// Paints just the squares of the one colour, so the other colour has to lie beneath already. The
// count field holds the columns and count2 the rows.
constexpr FlagShape chequer(std::uint8_t columns, std::uint8_t rows, float x0, float y0, float x1, float y1,
                            Color32 c) {
  return {.kind = K::Chequer, .colour = c, .box = {x0, y0, x1, y1}, .count = columns, .count2 = rows};
}
// Here count holds the rows and count2 the stars per row, the reverse of the chequer. Each second
// row has one star fewer.
constexpr FlagShape star_field(std::uint8_t rows, std::uint8_t per_row, float x0, float y0, float x1,
                               float y1, float r, Color32 c) {
  return {.kind = K::StarField,
          .colour = c,
          .box = {x0, y0, x1, y1},
          .size = r,
          .count = rows,
          .count2 = per_row};
}

// Band colours.
constexpr std::array<Color32, 3> kArgentinaBands{rgb(116, 172, 223), kWhite, rgb(116, 172, 223)};
constexpr std::array<Color32, 3> kAustriaBands{rgb(237, 41, 57), kWhite, rgb(237, 41, 57)};
constexpr std::array<Color32, 3> kBelgiumBands{kFlagBlack, rgb(253, 218, 36), rgb(239, 51, 64)};
constexpr std::array<Color32, 3> kCroatiaBands{rgb(255, 0, 0), kWhite, rgb(23, 23, 150)};
constexpr std::array<Color32, 2> kCzechBands{kWhite, rgb(215, 20, 26)};
constexpr std::array<Color32, 3> kFranceBands{rgb(0, 85, 164), kWhite, rgb(239, 65, 53)};
constexpr std::array<Color32, 3> kGermanyBands{kFlagBlack, rgb(221, 0, 0), rgb(255, 206, 0)};
constexpr std::array<Color32, 3> kHungaryBands{rgb(205, 42, 62), kWhite, rgb(67, 111, 77)};
constexpr std::array<Color32, 3> kIndiaBands{rgb(255, 153, 51), kWhite, rgb(19, 136, 8)};
constexpr std::array<Color32, 2> kIndonesiaBands{rgb(206, 17, 38), kWhite};
constexpr std::array<Color32, 3> kIranBands{rgb(35, 159, 64), kWhite, rgb(218, 0, 0)};
constexpr std::array<Color32, 3> kIraqBands{rgb(206, 17, 38), kWhite, kFlagBlack};
constexpr std::array<Color32, 3> kIrelandBands{rgb(22, 155, 98), kWhite, rgb(255, 136, 62)};
constexpr std::array<Color32, 3> kItalyBands{rgb(0, 146, 70), kWhite, rgb(206, 43, 55)};
constexpr std::array<Color32, 2> kLiechtensteinBands{rgb(0, 43, 127), rgb(206, 17, 38)};
constexpr std::array<Color32, 3> kLuxembourgBands{rgb(237, 41, 57), kWhite, rgb(0, 161, 222)};
constexpr std::array<Color32, 2> kMaltaBands{kWhite, rgb(207, 20, 43)};
constexpr std::array<Color32, 3> kMexicoBands{rgb(0, 104, 71), kWhite, rgb(206, 17, 38)};
constexpr std::array<Color32, 3> kNetherlandsBands{rgb(174, 28, 40), kWhite, rgb(33, 70, 139)};
constexpr std::array<Color32, 2> kPolandBands{kWhite, rgb(220, 20, 60)};
constexpr std::array<Color32, 3> kRomaniaBands{rgb(0, 43, 127), rgb(252, 209, 22), rgb(206, 17, 38)};
constexpr std::array<Color32, 3> kRussiaBands{kWhite, rgb(0, 57, 166), rgb(213, 43, 30)};
constexpr std::array<Color32, 2> kSingaporeBands{rgb(239, 51, 64), kWhite};
constexpr std::array<Color32, 2> kSouthAfricaBands{rgb(224, 60, 49), rgb(0, 35, 149)};
// Yellow is listed twice because bands are equally high: four quarters give the proportions 1 to 2
// to 1, with yellow from 0.25 to 0.75.
constexpr std::array<Color32, 4> kSpainBands{rgb(170, 21, 27), rgb(241, 191, 0), rgb(241, 191, 0),
                                             rgb(170, 21, 27)};

// Point lists.
constexpr std::array<FlagPoint, 4> kBrazilDiamond{
    {{0.5F, 0.08F}, {0.92F, 0.5F}, {0.5F, 0.92F}, {0.08F, 0.5F}}};
// In shares of the flag, with the tip exactly at its centre.
constexpr std::array<FlagPoint, 3> kHoistTriangle{{{0.0F, 0.0F}, {0.5F, 0.5F}, {0.0F, 1.0F}}};
constexpr std::array<FlagPoint, 3> kBosniaTriangle{{{0.28F, 0.0F}, {0.78F, 0.0F}, {0.78F, 1.0F}}};
// The maple leaf, clockwise from its top point, in heights about its centre.
constexpr std::array<FlagPoint, 37> kMapleLeaf{{
    {0.0F, -0.45F},  {0.07F, -0.31F},  {0.13F, -0.34F},  {0.1F, -0.14F},  {0.2F, -0.24F},   {0.23F, -0.18F},
    {0.33F, -0.2F},  {0.3F, -0.1F},    {0.35F, -0.08F},  {0.2F, 0.03F},   {0.24F, 0.09F},   {0.1F, 0.07F},
    {0.03F, 0.08F},  {0.03F, 0.25F},   {-0.03F, 0.25F},  {-0.03F, 0.08F}, {-0.1F, 0.07F},   {-0.24F, 0.09F},
    {-0.2F, 0.03F},  {-0.35F, -0.08F}, {-0.3F, -0.1F},   {-0.33F, -0.2F}, {-0.23F, -0.18F}, {-0.2F, -0.24F},
    {-0.1F, -0.14F}, {-0.13F, -0.34F}, {-0.07F, -0.31F}, {0.0F, -0.45F},  {0.02F, -0.4F},   {0.05F, -0.33F},
    {0.0F, -0.2F},   {-0.05F, -0.33F}, {-0.02F, -0.4F},  {0.0F, -0.45F},  {0.0F, 0.0F},     {0.0F, 0.1F},
    {0.0F, -0.45F},
}};
// The island's outline about its centre.
constexpr std::array<FlagPoint, 11> kCyprusIsland{{{-0.42F, 0.06F},
                                                   {-0.3F, -0.08F},
                                                   {-0.1F, -0.1F},
                                                   {0.1F, -0.14F},
                                                   {0.3F, -0.2F},
                                                   {0.46F, -0.3F},
                                                   {0.3F, -0.08F},
                                                   {0.2F, 0.06F},
                                                   {0.0F, 0.12F},
                                                   {-0.2F, 0.14F},
                                                   {-0.36F, 0.12F}}};
constexpr std::array<FlagPoint, 3> kIsraelUp{{{0.5F, 0.3F}, {0.59F, 0.58F}, {0.41F, 0.58F}}};
constexpr std::array<FlagPoint, 3> kIsraelDown{{{0.5F, 0.7F}, {0.41F, 0.42F}, {0.59F, 0.42F}}};
// Slightly smaller than the blue triangles above. Painted over them in the field's white, they
// leave just a rim of each.
constexpr std::array<FlagPoint, 3> kIsraelUpInner{{{0.5F, 0.35F}, {0.565F, 0.555F}, {0.435F, 0.555F}}};
constexpr std::array<FlagPoint, 3> kIsraelDownInner{{{0.5F, 0.65F}, {0.435F, 0.445F}, {0.565F, 0.445F}}};
// The tulip of the emblem, a crown, in heights about the centre.
constexpr std::array<FlagPoint, 7> kTulip{
    {{0.0F, -0.5F}, {0.2F, -0.3F}, {0.3F, 0.1F}, {0.0F, 0.5F}, {-0.3F, 0.1F}, {-0.2F, -0.3F}, {0.0F, -0.5F}}};
constexpr std::array<FlagPoint, 7> kCrown{{{-0.5F, 0.3F},
                                           {-0.5F, -0.2F},
                                           {-0.25F, 0.05F},
                                           {0.0F, -0.4F},
                                           {0.25F, 0.05F},
                                           {0.5F, -0.2F},
                                           {0.5F, 0.3F}}};
constexpr std::array<FlagPoint, 5> kCroatiaCrown{
    {{-0.5F, 0.2F}, {-0.45F, -0.3F}, {0.0F, -0.5F}, {0.45F, -0.3F}, {0.5F, 0.2F}}};
constexpr std::array<FlagPoint, 6> kWreath{
    {{-0.5F, -0.3F}, {-0.3F, 0.3F}, {0.0F, 0.45F}, {0.3F, 0.3F}, {0.5F, -0.3F}, {0.0F, 0.2F}}};
constexpr std::array<FlagPoint, 3> kPuertoRicoTriangle{{{0.0F, 0.0F}, {0.45F, 0.5F}, {0.0F, 1.0F}}};
// The first of several nested layers. Each later outline is smaller than the one it lies on, and
// the strip that stays uncovered becomes the border.
constexpr std::array<FlagPoint, 6> kSouthAfricaWhite{
    {{0.0F, 0.0F}, {0.16F, 0.0F}, {0.52F, 0.4F}, {0.52F, 0.6F}, {0.16F, 1.0F}, {0.0F, 1.0F}}};
constexpr std::array<FlagPoint, 6> kSouthAfricaGreen{
    {{0.0F, 0.07F}, {0.09F, 0.0F}, {0.46F, 0.43F}, {0.46F, 0.57F}, {0.09F, 1.0F}, {0.0F, 0.93F}}};
constexpr std::array<FlagPoint, 4> kSouthAfricaBand{
    {{0.46F, 0.43F}, {1.0F, 0.43F}, {1.0F, 0.57F}, {0.46F, 0.57F}}};
constexpr std::array<FlagPoint, 3> kSouthAfricaGold{{{0.0F, 0.17F}, {0.33F, 0.5F}, {0.0F, 0.83F}}};
constexpr std::array<FlagPoint, 3> kSouthAfricaBlack{{{0.0F, 0.25F}, {0.25F, 0.5F}, {0.0F, 0.75F}}};

constexpr Color32 kUkWhite = kWhite;

// The United Kingdom: the saltires of St Andrew and St Patrick under the cross of St George.
constexpr std::array<FlagShape, 9> kUnitedKingdom{
    fill(kUkBlue),
    bar(0, 0, 1, 1, 0.2F, kUkWhite),
    bar(0, 1, 1, 0, 0.2F, kUkWhite),
    bar(0, 0, 1, 1, 0.067F, kUkRed),
    bar(0, 1, 1, 0, 0.067F, kUkRed),
    bar(0.5F, 0, 0.5F, 1, 0.333F, kUkWhite),
    bar(0, 0.5F, 1, 0.5F, 0.333F, kUkWhite),
    bar(0.5F, 0, 0.5F, 1, 0.2F, kUkRed),
    bar(0, 0.5F, 1, 0.5F, 0.2F, kUkRed),
};

constexpr std::array<FlagShape, 3> kArgentina{hbands(kArgentinaBands),
                                              star(16, 0.5F, 0.5F, 0.14F, 0.6F, rgb(246, 180, 14)),
                                              disc(0.5F, 0.5F, 0.08F, rgb(246, 180, 14))};
// Shows how an inset works in a list: the navy field is flushed to the painter, the smaller flag
// is painted into the upper left quarter, and the stars are gathered in a new mesh that goes on
// top.
constexpr std::array<FlagShape, 8> kAustralia{
    fill(kNavy),
    inset(0, 0, 0.5F, 0.5F, kUnitedKingdom),
    star(7, 0.25F, 0.76F, 0.14F, 0.45F, kWhite),
    star(7, 0.75F, 0.2F, 0.075F, 0.45F, kWhite),
    star(7, 0.62F, 0.45F, 0.075F, 0.45F, kWhite),
    star(7, 0.88F, 0.4F, 0.075F, 0.45F, kWhite),
    star(7, 0.75F, 0.84F, 0.075F, 0.45F, kWhite),
    star(5, 0.81F, 0.53F, 0.04F, 0.382F, kWhite),
};
constexpr std::array<FlagShape, 1> kAustria{hbands(kAustriaBands)};
constexpr std::array<FlagShape, 1> kBelgium{vbands(kBelgiumBands)};
// The star field has two rows, of three and then two stars, five in all, within the lower part of
// the disc.
constexpr std::array<FlagShape, 5> kBrazil{fill(rgb(0, 156, 59)), polygon(rgb(255, 223, 0), kBrazilDiamond),
                                           disc(0.5F, 0.5F, 0.25F, rgb(0, 39, 118)),
                                           bar(0.3F, 0.45F, 0.7F, 0.55F, 0.04F, kWhite),
                                           star_field(2, 3, 0.38F, 0.56F, 0.62F, 0.7F, 0.015F, kWhite)};
// The red blocks each take a quarter of the width and leave half of it white for the leaf, whose
// offsets are in whole flag heights because its scale is 1.
constexpr std::array<FlagShape, 4> kCanada{fill(kWhite), block(0, 0, 0.25F, 1, rgb(216, 6, 33)),
                                           block(0.75F, 0, 1, 1, rgb(216, 6, 33)),
                                           emblem(0.5F, 0.5F, 1.0F, rgb(216, 6, 33), kMapleLeaf)};
// The white block has the same corners as the chequer and supplies its white squares. Of the 5 by
// 7 squares 18 are painted red, the corner squares among them.
constexpr std::array<FlagShape, 4> kCroatia{hbands(kCroatiaBands), block(0.4F, 0.3F, 0.6F, 0.68F, kWhite),
                                            chequer(5, 7, 0.4F, 0.3F, 0.6F, 0.68F, rgb(255, 0, 0)),
                                            emblem(0.5F, 0.25F, 0.12F, rgb(23, 23, 150), kCroatiaCrown)};
// The stars step down by 0.08 of the width and 0.14 of the height, to the left of the triangle's
// slanted edge. The first and last lie so close to the border that the flag's clip can cut their
// tips.
constexpr std::array<FlagShape, 9> kBosnia{
    fill(rgb(0, 35, 149)),
    polygon(rgb(254, 203, 0), kBosniaTriangle),
    star(5, 0.2F, 0.08F, 0.05F, 0.382F, kWhite),
    star(5, 0.28F, 0.22F, 0.05F, 0.382F, kWhite),
    star(5, 0.36F, 0.36F, 0.05F, 0.382F, kWhite),
    star(5, 0.44F, 0.5F, 0.05F, 0.382F, kWhite),
    star(5, 0.52F, 0.64F, 0.05F, 0.382F, kWhite),
    star(5, 0.6F, 0.78F, 0.05F, 0.382F, kWhite),
    star(5, 0.68F, 0.92F, 0.05F, 0.382F, kWhite),
};
constexpr std::array<FlagShape, 4> kCyprus{fill(kWhite),
                                           emblem(0.5F, 0.42F, 0.8F, rgb(212, 118, 0), kCyprusIsland),
                                           bar(0.32F, 0.7F, 0.48F, 0.78F, 0.04F, rgb(74, 93, 35)),
                                           bar(0.52F, 0.78F, 0.68F, 0.7F, 0.04F, rgb(74, 93, 35))};
constexpr std::array<FlagShape, 2> kCzechRepublic{hbands(kCzechBands),
                                                  polygon(rgb(17, 69, 126), kHoistTriangle)};
constexpr std::array<FlagShape, 3> kDenmark{fill(kUkRed), bar(0.37F, 0, 0.37F, 1, 0.143F, kWhite),
                                            bar(0, 0.5F, 1, 0.5F, 0.143F, kWhite)};
constexpr std::array<FlagShape, 3> kFinland{fill(kWhite), bar(0.36F, 0, 0.36F, 1, 0.27F, rgb(0, 47, 108)),
                                            bar(0, 0.5F, 1, 0.5F, 0.27F, rgb(0, 47, 108))};
constexpr std::array<FlagShape, 1> kFrance{vbands(kFranceBands)};
constexpr std::array<FlagShape, 7> kGeorgia{
    fill(kWhite),
    bar(0.5F, 0, 0.5F, 1, 0.2F, rgb(255, 0, 0)),
    bar(0, 0.5F, 1, 0.5F, 0.2F, rgb(255, 0, 0)),
    star(4, 0.22F, 0.22F, 0.1F, 0.3F, rgb(255, 0, 0)),
    star(4, 0.78F, 0.22F, 0.1F, 0.3F, rgb(255, 0, 0)),
    star(4, 0.22F, 0.78F, 0.1F, 0.3F, rgb(255, 0, 0)),
    star(4, 0.78F, 0.78F, 0.1F, 0.3F, rgb(255, 0, 0)),
};
constexpr std::array<FlagShape, 1> kGermany{hbands(kGermanyBands)};
constexpr std::array<FlagShape, 4> kGreece{
    stripes(9, rgb(13, 94, 175), kWhite), block(0, 0, 0.37F, 0.556F, rgb(13, 94, 175)),
    bar(0.185F, 0, 0.185F, 0.556F, 0.111F, kWhite), bar(0, 0.278F, 0.37F, 0.278F, 0.111F, kWhite)};
constexpr std::array<FlagShape, 7> kHongKong{
    fill(rgb(222, 41, 16)),
    petals(5, 0.5F, 0.5F, 0.5F, kWhite),
    star(5, 0.5F, 0.25F, 0.03F, 0.382F, rgb(222, 41, 16)),
    star(5, 0.74F, 0.42F, 0.03F, 0.382F, rgb(222, 41, 16)),
    star(5, 0.65F, 0.7F, 0.03F, 0.382F, rgb(222, 41, 16)),
    star(5, 0.35F, 0.7F, 0.03F, 0.382F, rgb(222, 41, 16)),
    star(5, 0.26F, 0.42F, 0.03F, 0.382F, rgb(222, 41, 16)),
};
constexpr std::array<FlagShape, 1> kHungary{hbands(kHungaryBands)};
// Both white bars have to come before both red ones, or the second white bar would cut through the
// first red one. The thicknesses leave (0.25 - 0.12) / 2 = 0.065 of the height in white along each
// side.
constexpr std::array<FlagShape, 5> kIceland{
    fill(rgb(2, 82, 156)), bar(0.36F, 0, 0.36F, 1, 0.25F, kWhite), bar(0, 0.5F, 1, 0.5F, 0.25F, kWhite),
    bar(0.36F, 0, 0.36F, 1, 0.12F, rgb(220, 30, 53)), bar(0, 0.5F, 1, 0.5F, 0.12F, rgb(220, 30, 53))};
// A blue disc with a white one 0.02 smaller on it leaves a thin ring. The 24 spokes are a star
// with a very small inner radius, and the last disc is the hub.
constexpr std::array<FlagShape, 5> kIndia{
    hbands(kIndiaBands), disc(0.5F, 0.5F, 0.14F, rgb(0, 0, 128)), disc(0.5F, 0.5F, 0.12F, kWhite),
    star(24, 0.5F, 0.5F, 0.12F, 0.2F, rgb(0, 0, 128)), disc(0.5F, 0.5F, 0.03F, rgb(0, 0, 128))};
constexpr std::array<FlagShape, 1> kIndonesia{hbands(kIndonesiaBands)};
constexpr std::array<FlagShape, 4> kIran{hbands(kIranBands), bar(0, 0.325F, 1, 0.325F, 0.02F, kWhite),
                                         bar(0, 0.675F, 1, 0.675F, 0.02F, kWhite),
                                         emblem(0.5F, 0.5F, 0.26F, rgb(218, 0, 0), kTulip)};
constexpr std::array<FlagShape, 4> kIraq{hbands(kIraqBands),
                                         bar(0.3F, 0.5F, 0.42F, 0.5F, 0.06F, rgb(0, 122, 61)),
                                         bar(0.45F, 0.5F, 0.56F, 0.5F, 0.06F, rgb(0, 122, 61)),
                                         bar(0.59F, 0.5F, 0.7F, 0.5F, 0.06F, rgb(0, 122, 61))};
constexpr std::array<FlagShape, 1> kIreland{vbands(kIrelandBands)};
constexpr std::array<FlagShape, 7> kIsrael{fill(kWhite),
                                           block(0, 0.1F, 1, 0.25F, rgb(0, 56, 184)),
                                           block(0, 0.75F, 1, 0.9F, rgb(0, 56, 184)),
                                           polygon(rgb(0, 56, 184), kIsraelUp),
                                           polygon(rgb(0, 56, 184), kIsraelDown),
                                           polygon(kWhite, kIsraelUpInner),
                                           polygon(kWhite, kIsraelDownInner)};
constexpr std::array<FlagShape, 1> kItaly{vbands(kItalyBands)};
constexpr std::array<FlagShape, 2> kJapan{fill(kWhite), disc(0.5F, 0.5F, 0.3F, rgb(188, 0, 45))};
constexpr std::array<FlagShape, 2> kLiechtenstein{hbands(kLiechtensteinBands),
                                                  emblem(0.25F, 0.25F, 0.25F, rgb(255, 215, 0), kCrown)};
constexpr std::array<FlagShape, 1> kLuxembourg{hbands(kLuxembourgBands)};
// The corner block ends at 0.571, which is 8 of the 14 stripes. The crescent is a yellow disc
// partly covered by a smaller one set to the right; that one must have the block's own colour to
// vanish into it.
constexpr std::array<FlagShape, 5> kMalaysia{
    stripes(14, rgb(204, 0, 1), kWhite), block(0, 0, 0.5F, 0.571F, rgb(1, 0, 102)),
    disc(0.2F, 0.285F, 0.2F, rgb(255, 204, 0)), disc(0.24F, 0.285F, 0.17F, rgb(1, 0, 102)),
    star(14, 0.36F, 0.285F, 0.16F, 0.4F, rgb(255, 204, 0))};
constexpr std::array<FlagShape, 4> kMalta{vbands(kMaltaBands),
                                          block(0.05F, 0.05F, 0.2F, 0.25F, rgb(207, 20, 43)),
                                          bar(0.125F, 0.07F, 0.125F, 0.23F, 0.05F, rgb(160, 160, 160)),
                                          bar(0.07F, 0.15F, 0.18F, 0.15F, 0.05F, rgb(160, 160, 160))};
constexpr std::array<FlagShape, 3> kMexico{vbands(kMexicoBands), disc(0.5F, 0.46F, 0.14F, rgb(140, 90, 40)),
                                           emblem(0.5F, 0.56F, 0.2F, rgb(0, 104, 71), kWreath)};
// The smaller star has the field's red and hollows out the green one, so the two reds have to be
// changed together.
constexpr std::array<FlagShape, 3> kMorocco{fill(rgb(193, 39, 45)),
                                            star(5, 0.5F, 0.5F, 0.25F, 0.382F, rgb(0, 98, 51)),
                                            star(5, 0.5F, 0.5F, 0.12F, 0.382F, rgb(193, 39, 45))};
constexpr std::array<FlagShape, 1> kNetherlands{hbands(kNetherlandsBands)};
constexpr std::array<FlagShape, 6> kNewZealand{
    fill(rgb(0, 36, 125)),
    inset(0, 0, 0.5F, 0.5F, kUnitedKingdom),
    star(5, 0.75F, 0.2F, 0.07F, 0.382F, rgb(204, 20, 43)),
    star(5, 0.66F, 0.45F, 0.07F, 0.382F, rgb(204, 20, 43)),
    star(5, 0.86F, 0.4F, 0.06F, 0.382F, rgb(204, 20, 43)),
    star(5, 0.75F, 0.8F, 0.08F, 0.382F, rgb(204, 20, 43)),
};
constexpr std::array<FlagShape, 5> kNorway{
    fill(rgb(186, 12, 47)), bar(0.36F, 0, 0.36F, 1, 0.25F, kWhite), bar(0, 0.5F, 1, 0.5F, 0.25F, kWhite),
    bar(0.36F, 0, 0.36F, 1, 0.125F, rgb(0, 32, 91)), bar(0, 0.5F, 1, 0.5F, 0.125F, rgb(0, 32, 91))};
constexpr std::array<FlagShape, 1> kPoland{hbands(kPolandBands)};
// The discs are centred at 0.4, on the seam between the green block and the red field, so they
// cover both halves alike.
constexpr std::array<FlagShape, 6> kPortugal{fill(rgb(255, 0, 0)),
                                             block(0, 0, 0.4F, 1, rgb(0, 102, 0)),
                                             disc(0.4F, 0.5F, 0.22F, rgb(255, 255, 0)),
                                             disc(0.4F, 0.5F, 0.15F, kWhite),
                                             block(0.35F, 0.4F, 0.45F, 0.6F, rgb(255, 0, 0)),
                                             disc(0.4F, 0.5F, 0.03F, rgb(0, 0, 153))};
constexpr std::array<FlagShape, 3> kPuertoRico{stripes(5, rgb(237, 0, 0), kWhite),
                                               polygon(rgb(0, 80, 240), kPuertoRicoTriangle),
                                               star(5, 0.15F, 0.5F, 0.1F, 0.382F, kWhite)};
constexpr std::array<FlagShape, 1> kRomania{vbands(kRomaniaBands)};
constexpr std::array<FlagShape, 1> kRussia{hbands(kRussiaBands)};
constexpr std::array<FlagShape, 8> kSingapore{
    hbands(kSingaporeBands),
    disc(0.2F, 0.25F, 0.15F, kWhite),
    disc(0.25F, 0.25F, 0.14F, rgb(239, 51, 64)),
    star(5, 0.32F, 0.13F, 0.035F, 0.382F, kWhite),
    star(5, 0.4F, 0.2F, 0.035F, 0.382F, kWhite),
    star(5, 0.37F, 0.32F, 0.035F, 0.382F, kWhite),
    star(5, 0.27F, 0.32F, 0.035F, 0.382F, kWhite),
    star(5, 0.24F, 0.2F, 0.035F, 0.382F, kWhite),
};
// The order carries the design: white under green leaves the white borders, and gold under black
// leaves the gold edge. The white block runs from 0.37 to 0.63 and the green band from 0.43 to
// 0.57, which leaves 0.06 of the height on each side.
constexpr std::array<FlagShape, 7> kSouthAfrica{hbands(kSouthAfricaBands),
                                                polygon(kWhite, kSouthAfricaWhite),
                                                block(0.5F, 0.37F, 1, 0.63F, kWhite),
                                                polygon(rgb(0, 119, 73), kSouthAfricaGreen),
                                                polygon(rgb(0, 119, 73), kSouthAfricaBand),
                                                polygon(rgb(255, 184, 28), kSouthAfricaGold),
                                                polygon(kFlagBlack, kSouthAfricaBlack)};
constexpr std::array<FlagShape, 4> kSpain{hbands(kSpainBands),
                                          block(0.25F, 0.35F, 0.37F, 0.65F, rgb(173, 21, 25)),
                                          block(0.22F, 0.38F, 0.24F, 0.62F, rgb(190, 190, 190)),
                                          block(0.38F, 0.38F, 0.4F, 0.62F, rgb(190, 190, 190))};
constexpr std::array<FlagShape, 3> kSweden{fill(rgb(0, 106, 167)),
                                           bar(0.36F, 0, 0.36F, 1, 0.2F, rgb(254, 204, 0)),
                                           bar(0, 0.5F, 1, 0.5F, 0.2F, rgb(254, 204, 0))};
// The upright arm is 0.6 of the height long and the level one 0.4 of the width. They are equal on
// a 3 by 2 rectangle: 0.4 * 1.5 = 0.6.
constexpr std::array<FlagShape, 3> kSwitzerland{fill(rgb(255, 0, 0)),
                                                bar(0.5F, 0.2F, 0.5F, 0.8F, 0.2F, kWhite),
                                                bar(0.3F, 0.5F, 0.7F, 0.5F, 0.2F, kWhite)};
// The crescent is a white disc with a smaller one in the field's red set to its right. The star is
// painted last so that the red disc cannot cover its tips.
constexpr std::array<FlagShape, 4> kTurkey{fill(rgb(227, 10, 23)), disc(0.36F, 0.5F, 0.25F, kWhite),
                                           disc(0.4F, 0.5F, 0.2F, rgb(227, 10, 23)),
                                           star(5, 0.55F, 0.5F, 0.125F, 0.382F, kWhite)};
// The corner block ends at 0.538, which is 7/13, level with the seventh stripe. Nine rows of
// alternately six and five stars make 5 * 6 + 4 * 5 = 50.
constexpr std::array<FlagShape, 3> kUnitedStates{stripes(13, rgb(178, 34, 52), kWhite),
                                                 block(0, 0, 0.4F, 0.538F, rgb(60, 59, 110)),
                                                 star_field(9, 6, 0, 0, 0.4F, 0.538F, 0.03F, kWhite)};

// Indexed by the nation's number, so the order is part of the data: entry 1 is the United Kingdom,
// 16 Germany and 49 the United States. Entry 0 is an empty list. Moving a line gives other nations
// the wrong picture, and a missing one at the end would compile as an empty flag.
constexpr std::array<std::span<const FlagShape>, kNationCount> kFlags{
    std::span<const FlagShape>{},
    kUnitedKingdom,
    kArgentina,
    kAustralia,
    kAustria,
    kBelgium,
    kBrazil,
    kCanada,
    kCroatia,
    kBosnia,
    kCyprus,
    kCzechRepublic,
    kDenmark,
    kFinland,
    kFrance,
    kGeorgia,
    kGermany,
    kGreece,
    kHongKong,
    kHungary,
    kIceland,
    kIndia,
    kIndonesia,
    kIran,
    kIraq,
    kIreland,
    kIsrael,
    kItaly,
    kJapan,
    kLiechtenstein,
    kLuxembourg,
    kMalaysia,
    kMalta,
    kMexico,
    kMorocco,
    kNetherlands,
    kNewZealand,
    kNorway,
    kPoland,
    kPortugal,
    kPuertoRico,
    kRomania,
    kRussia,
    kSingapore,
    kSouthAfrica,
    kSpain,
    kSweden,
    kSwitzerland,
    kTurkey,
    kUnitedStates,
};

// A flag's painting in progress: the mesh and the rectangle shapes are placed in.
struct FlagMesh {
  // A reference, so the painter has to outlive this object. paint_vector_flag passes its own
  // clipped copy, declared before the mesh.
  const ui::Painter& painter;
  Rect rect;
  // Shared because flush hands it to the painter, while this object goes on with a new one.
  std::shared_ptr<ui::Mesh> mesh = std::make_shared<ui::Mesh>();

  // Turns shares of the flag into screen points. In a 60 by 40 rectangle at (10, 20), the shares
  // (0.5, 0.25) give (40, 30). Shares beyond 0 to 1 are allowed and land outside.
  [[nodiscard]] Vec2 at(float fx, float fy) const {
    return {rect.min.x + fx * rect.width(), rect.min.y + fy * rect.height()};
  }
  // Measures sizes by the height alone, in both directions, which keeps discs and stars from being
  // stretched: 0.25 is 10 in a flag 40 high.
  [[nodiscard]] float length(float f) const { return f * rect.height(); }
  // Returns the index of the new vertex within the current mesh. The index loses its meaning after
  // flush, when counting starts again at 0.
  std::uint32_t vertex(Vec2 pos, Color32 colour) {
    mesh->vertices.push_back({pos, {}, colour});
    return static_cast<std::uint32_t>(mesh->vertices.size() - 1);
  }
  // The corners have to go round the shape in order. The two triangles a, b, c and a, c, d share
  // the diagonal from a to c, so swapped corners would fold the area over itself.
  void quad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color32 colour) {
    const std::uint32_t i = vertex(a, colour);
    vertex(b, colour);
    vertex(c, colour);
    vertex(d, colour);
    mesh->indices.insert(mesh->indices.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
  }
  void box(Vec2 min, Vec2 max, Color32 colour) { quad(min, {max.x, min.y}, max, {min.x, max.y}, colour); }
  // A fan from the first point.
  void fan(std::span<const Vec2> points, Color32 colour) {
    // Fewer than three points enclose no area. Without this test single vertices would be left in
    // the mesh with no triangle to use them.
    if (points.size() < 3) return;
    const auto first = static_cast<std::uint32_t>(mesh->vertices.size());
    for (const Vec2 p : points) vertex(p, colour);
    // Makes two triangles fewer than there are points: four points give (0, 1, 2) and (0, 2, 3),
    // counted from the first vertex added here.
    for (std::uint32_t k = 1; k + 1 < points.size(); ++k)
      mesh->indices.insert(mesh->indices.end(), {first, first + k, first + k + 1});
  }
  // A fan from a centre through the rim, closed back to the rim's first point.
  void wheel(Vec2 centre, std::span<const Vec2> rim, Color32 colour) {
    // Used where a fan from a rim point would go wrong, as with stars, whose edge bends inwards.
    // The centre has to see the whole rim.
    if (rim.size() < 2) return;
    const std::uint32_t c = vertex(centre, colour);
    for (const Vec2 p : rim) vertex(p, colour);
    const auto n = static_cast<std::uint32_t>(rim.size());
    // The remainder leads the last triangle back to the first rim point. With 10 rim points the
    // last one joins points 9 and 0.
    for (std::uint32_t k = 0; k < n; ++k)
      mesh->indices.insert(mesh->indices.end(), {c, c + 1 + k, c + 1 + (k + 1) % n});
  }
  // Builds a rim of 2n points that alternate between the outer and inner radius and fills it from
  // the centre. The first tip points straight up, because y grows downwards and the angle starts
  // at minus a quarter turn. Five tips give ten points, 36 degrees apart.
  void star(std::uint8_t n, Vec2 centre, float radius, float ratio, Color32 colour) {
    if (n == 0) return;
    std::vector<Vec2> rim;
    rim.reserve(2U * n);
    for (std::uint32_t k = 0; k < 2U * n; ++k) {
      const double a = -std::numbers::pi / 2.0 + static_cast<double>(k) * std::numbers::pi / n;
      const float r = k % 2 == 0 ? radius : radius * ratio;
      rim.push_back(
          {centre.x + r * static_cast<float>(std::cos(a)), centre.y + r * static_cast<float>(std::sin(a))});
    }
    wheel(centre, rim, colour);
  }
  // Sends the gathered shapes to the painter and starts an empty mesh. Whatever is added directly
  // to the painter afterwards lies above them. With nothing gathered it adds no shape, which
  // matters when an inset opens a list.
  void flush() {
    if (mesh->indices.empty()) return;
    ui::painter_add(painter, ui::Shape{ui::MeshShape{std::exchange(mesh, std::make_shared<ui::Mesh>())}});
  }
};

constexpr int kDiscSegments = 48;
constexpr int kPetalPoints = 16;

// Appends one shape's triangles to the mesh. Later shapes cover earlier ones because their
// triangles come later, so the order of the list is the order of painting. An inset is the one
// kind that draws past the mesh.
void add_shape(FlagMesh& out, const FlagShape& shape) {
  const auto& b = shape.box;
  switch (shape.kind) {
    case K::Fill:
      out.box(out.rect.min, out.rect.max, shape.colour);
      break;
    case K::HorizontalBands:
    case K::VerticalBands: {
      const auto n = static_cast<float>(shape.colours.size());
      // An empty colour list skips the loop, so its count of 0 is never divided by. The lower edge
      // of one band and the upper edge of the next come from the same fraction, which leaves no
      // gap between them.
      for (std::size_t i = 0; i < shape.colours.size(); ++i) {
        const float f0 = static_cast<float>(i) / n;
        const float f1 = static_cast<float>(i + 1) / n;
        if (shape.kind == K::HorizontalBands)
          out.box(out.at(0, f0), out.at(1, f1), shape.colours[i]);
        else
          out.box(out.at(f0, 0), out.at(f1, 1), shape.colours[i]);
      }
      break;
    }
    case K::AlternatingStripes:
      for (std::uint32_t i = 0; i < shape.count; ++i) {
        // The count is a byte and is converted to float so that the shares are not cut by integer
        // division.
        const float n = shape.count;
        out.box(out.at(0, static_cast<float>(i) / n), out.at(1, static_cast<float>(i + 1) / n),
                i % 2 == 0 ? shape.colour : shape.second);
      }
      break;
    case K::Block:
      out.box(out.at(b[0], b[1]), out.at(b[2], b[3]), shape.colour);
      break;
    case K::Polygon: {
      std::vector<Vec2> points;
      points.reserve(shape.points.size());
      for (const FlagPoint p : shape.points) points.push_back(out.at(p.x, p.y));
      out.fan(points, shape.colour);
      break;
    }
    case K::Bar: {
      // The ends become screen points before the direction is taken. On a flag that is not square
      // this is what keeps a diagonal bar's thickness true and its edges at right angles to it.
      const Vec2 p0 = out.at(b[0], b[1]);
      const Vec2 p1 = out.at(b[2], b[3]);
      const float dx = p1.x - p0.x;
      const float dy = p1.y - p0.y;
      const float len = std::hypot(dx, dy);
      // A bar whose ends coincide has no direction, and the division by its length below would
      // fail.
      if (len <= 0.0F) break;
      const float half = out.length(shape.size) / 2.0F;
      // The direction turned by a quarter and cut to half the thickness. A level bar of size 0.2
      // across a 60 by 40 flag gives (0, 4), so the bar reaches 4 to each side and is 8 thick. The
      // ends are cut square at the two points.
      const Vec2 normal{-dy / len * half, dx / len * half};
      out.quad({p0.x + normal.x, p0.y + normal.y}, {p1.x + normal.x, p1.y + normal.y},
               {p1.x - normal.x, p1.y - normal.y}, {p0.x - normal.x, p0.y - normal.y}, shape.colour);
      break;
    }
    case K::Disc: {
      const Vec2 c = out.at(b[0], b[1]);
      const float r = out.length(shape.size);
      std::array<Vec2, kDiscSegments> rim{};
      for (int k = 0; k < kDiscSegments; ++k) {
        // Steps of 7.5 degrees. The angle is worked out anew from k each time, so no error adds up
        // around the circle.
        const double a = 2.0 * std::numbers::pi * k / kDiscSegments;
        rim[static_cast<std::size_t>(k)] = {c.x + r * static_cast<float>(std::cos(a)),
                                            c.y + r * static_cast<float>(std::sin(a))};
      }
      out.wheel(c, rim, shape.colour);
      break;
    }
    case K::Star:
      out.star(shape.count, out.at(b[0], b[1]), out.length(shape.size), shape.ratio, shape.colour);
      break;
    case K::Emblem: {
      const Vec2 c = out.at(b[0], b[1]);
      const float scale = out.length(shape.size);
      std::vector<Vec2> rim;
      rim.reserve(shape.points.size());
      // Offsets are scaled alike in x and y and taken from the centre, not from the flag's corner
      // as polygon points are.
      for (const FlagPoint p : shape.points) rim.push_back({c.x + p.x * scale, c.y + p.y * scale});
      out.wheel(c, rim, shape.colour);
      break;
    }
    case K::Inset: {
      // The shapes before the inset are still waiting in the mesh. Without this flush they would
      // reach the painter after the inset and cover it.
      out.flush();
      // Paints the inner list with a mesh and a clip of its own, so its diagonal bars end at the
      // inset's edge. The flags with an inset here use the United Kingdom's list, which has none
      // itself, so the nesting goes one level deep.
      paint_vector_flag(out.painter, Rect{out.at(b[0], b[1]), out.at(b[2], b[3])}, shape.inner);
      break;
    }
    case K::PetalRing: {
      if (shape.count == 0) break;
      const Vec2 c = out.at(b[0], b[1]);
      // The distance of the petals' centres from the middle. As half the long axis, 0.52, is
      // slightly more than this 0.5, the petals come close together at the middle.
      const float ring = out.length(shape.size) / 2.0F;
      const float major = 0.52F * out.length(shape.size);
      const float minor = 0.26F * out.length(shape.size);
      for (std::uint32_t k = 0; k < shape.count; ++k) {
        // The first petal points up and the others follow at equal angles, 72 degrees apart for
        // five.
        const double a = (static_cast<double>(k) * 360.0 / shape.count - 90.0) * std::numbers::pi / 180.0;
        const Vec2 centre{c.x + ring * static_cast<float>(std::cos(a)),
                          c.y + ring * static_cast<float>(std::sin(a))};
        // Each petal leans 30 degrees from its own spoke, which gives the ring its turning look.
        const double turn = a + 30.0 * std::numbers::pi / 180.0;
        std::array<Vec2, kPetalPoints> petal{};
        for (int i = 0; i < kPetalPoints; ++i) {
          const double t = 2.0 * std::numbers::pi * i / kPetalPoints;
          const double px = major * std::cos(t);
          const double py = minor * std::sin(t);
          petal[static_cast<std::size_t>(i)] = {
              centre.x + static_cast<float>(px * std::cos(turn) - py * std::sin(turn)),
              centre.y + static_cast<float>(px * std::sin(turn) + py * std::cos(turn))};
        }
        // An ellipse is convex, so a fan from its first point fills it without a centre vertex.
        out.fan(petal, shape.colour);
      }
      break;
    }
    case K::Chequer: {
      // Both counts are divisors below, so either one being 0 means there is nothing to draw.
      if (shape.count == 0 || shape.count2 == 0) break;
      const float cw = (b[2] - b[0]) / shape.count;
      const float ch = (b[3] - b[1]) / shape.count2;
      for (std::uint32_t r = 0; r < shape.count2; ++r) {
        for (std::uint32_t col = 0; col < shape.count; ++col) {
          // Keeps the squares whose column and row add up to an even number, beginning with the
          // upper left one.
          if ((col + r) % 2 != 0) continue;
          const float x = b[0] + cw * static_cast<float>(col);
          const float y = b[1] + ch * static_cast<float>(r);
          out.box(out.at(x, y), out.at(x + cw, y + ch), shape.colour);
        }
      }
      break;
    }
    case K::StarField: {
      if (shape.count == 0 || shape.count2 == 0) break;
      constexpr float kInnerRatio = 0.382F;
      for (std::uint32_t r = 0; r < shape.count; ++r) {
        const bool odd = r % 2 == 1;
        // A shifted row fits one star fewer. With one star per row the odd rows are empty, and the
        // unsigned subtraction cannot wrap because 0 was ruled out above.
        const std::uint32_t n = odd ? shape.count2 - 1U : shape.count2;
        // Stars stand in the middle of their row, half a row from the box's edge.
        const float y = b[1] + (static_cast<float>(r) + 0.5F) * (b[3] - b[1]) / shape.count;
        for (std::uint32_t k = 0; k < n; ++k) {
          // Places stars on a grid of half steps. With six per row the even rows use 1, 3, 5 up to
          // 11 twelfths of the width and the odd rows 2, 4 up to 10 twelfths, so each odd star
          // stands between two of the row above.
          const float x = b[0] + (2.0F * static_cast<float>(k) + 1.0F + (odd ? 1.0F : 0.0F)) * (b[2] - b[0]) /
                                     (2.0F * shape.count2);
          out.star(5, out.at(x, y), out.length(shape.size), kInnerRatio, shape.colour);
        }
      }
      break;
    }
  }
}

}  // namespace

// Gives an empty list for numbers outside the drawn range, which paint_vector_flag takes as
// nothing to paint. The view points into constant tables and stays valid for the whole run.
std::span<const FlagShape> nation_flag_shapes(std::uint8_t nation) {
  if (nation < kFirstVectorNation || nation > kLastVectorNation) return {};
  return kFlags[nation];
}

void paint_vector_flag(const ui::Painter& painter, const Rect& rect, std::span<const FlagShape> shapes) {
  if (shapes.empty()) return;
  // Diagonal bars run past the corners: the flag is clipped to its rectangle.
  ui::Painter clipped = painter;
  // Intersected rather than replaced, so a flag in a scrolled area keeps that area's limit and an
  // inset also stays within its outer flag. The change is made to a copy and leaves the caller's
  // painter as it was.
  clipped.clip = painter.clip.intersect(rect);
  FlagMesh out{clipped, rect};
  for (const FlagShape& shape : shapes) add_shape(out, shape);
  // The shapes after the last inset, or all of them in a flag without one, are still in the mesh
  // and would otherwise never be painted.
  out.flush();
}

// Finds the picture for a nation: a drawn flag if there is one, else a cell of one of two texture
// strips. An empty result means there is no picture, either because the number is too high or
// because the strip is not loaded. Drawn flags need no textures, so they are settled before art is
// looked at.
std::optional<NationFlagArt> nation_flag_art(const MenuArtTextures* art, std::uint8_t nation) {
  constexpr std::uint8_t kFirstStripNation = 50;
  constexpr std::uint8_t kLastStripNation = 51;
  constexpr std::uint32_t kFirstStripCells = 30;
  constexpr std::uint32_t kSecondStripCells = 22;
  constexpr std::uint32_t kSecondStripOffset = 30;
  if (nation >= kFirstVectorNation && nation <= kLastVectorNation) return NationFlagArt{kFlags[nation]};
  // Beyond the second strip's last cell there is no picture to show.
  if (nation > kLastStripNation) return std::nullopt;
  // The drawn nations have returned already, so below 50 just the number 0 is left, and it takes
  // the first cell of the first strip. Numbers 50 and 51 use the second.
  const bool first = nation < kFirstStripNation;
  if (art == nullptr) return std::nullopt;
  const auto found = art->find(first ? "394" : "395");
  if (found == art->end()) return std::nullopt;
  const std::uint32_t count = first ? kFirstStripCells : kSecondStripCells;
  // The second strip counts from 30, so nation 50 is cell 20 and nation 51 cell 21, the last of
  // its 22. Without the upper limit on the nation the cell would run past the strip's end.
  const std::uint32_t cell = first ? 0U : static_cast<std::uint32_t>(nation) - kSecondStripOffset;
  // Cells lie side by side and use the full height of the strip. Cell 21 of 22 covers 21/22 to 1
  // in u.
  const float u0 = static_cast<float>(cell) / static_cast<float>(count);
  const float u1 = static_cast<float>(cell + 1) / static_cast<float>(count);
  return NationFlagArt{FlagStripCell{found->second.texture, Rect{{u0, 0.0F}, {u1, 1.0F}}}};
}

void paint_nation_flag(const ui::Painter& painter, const Rect& rect, const NationFlagArt& art) {
  // A strip cell is drawn as a textured image stretched to the rectangle.
  if (const auto* cell = std::get_if<FlagStripCell>(&art)) {
    ui::painter_image(painter, cell->texture, rect, cell->uv, Color32::rgba(255, 255, 255, 255));
    return;
  }
  // The shape list is the other form the art can take. std::get throws if the variant holds
  // something else, so a new form needs its own branch before this line.
  paint_vector_flag(painter, rect, std::get<std::span<const FlagShape>>(art));
}

}  // namespace zk::menu
