/*
 * Names border line styles and keeps BorderInfo values in range, comparable and hashable. The name
 * table is indexed directly by the enum value. The setters check their argument before storing it,
 * so a failed call leaves the old value. CreateDefault builds the border cache's first item. Hash
 * mixes every field that operator== compares, so equal values hash alike.
 */
#include "model/formatting/Borders.h"

#include <array>

#include "model/core/Exceptions.h"
#include "model/core/HashCombine.h"

namespace zeda {

namespace {
// The table is indexed by the enum's numeric value, so its order must follow the enum exactly,
// from Nil at 0 to Disabled at 191. Its size is BorderLineStyleCount; if it had fewer names, the
// trailing entries would be empty views.
constexpr std::array<std::string_view, BorderLineStyleCount> kNames = {
    "Nil",
    "None",
    "Single",
    "Thick",
    "Double",
    "Dotted",
    "Dashed",
    "DotDash",
    "DotDotDash",
    "Triple",
    "ThinThickSmallGap",
    "ThickThinSmallGap",
    "ThinThickThinSmallGap",
    "ThinThickMediumGap",
    "ThickThinMediumGap",
    "ThinThickThinMediumGap",
    "ThinThickLargeGap",
    "ThickThinLargeGap",
    "ThinThickThinLargeGap",
    "Wave",
    "DoubleWave",
    "DashSmallGap",
    "DashDotStroked",
    "ThreeDEmboss",
    "ThreeDEngrave",
    "Outset",
    "Inset",
    "Apples",
    "ArchedScallops",
    "BabyPacifier",
    "BabyRattle",
    "Balloons3Colors",
    "BalloonsHotAir",
    "BasicBlackDashes",
    "BasicBlackDots",
    "BasicBlackSquares",
    "BasicThinLines",
    "BasicWhiteDashes",
    "BasicWhiteDots",
    "BasicWhiteSquares",
    "BasicWideInline",
    "BasicWideMidline",
    "BasicWideOutline",
    "Bats",
    "Birds",
    "BirdsFlight",
    "Cabins",
    "CakeSlice",
    "CandyCorn",
    "CelticKnotwork",
    "CertificateBanner",
    "ChainLink",
    "ChampagneBottle",
    "CheckedBarBlack",
    "CheckedBarColor",
    "Checkered",
    "ChristmasTree",
    "CirclesLines",
    "CirclesRectangles",
    "ClassicalWave",
    "Clocks",
    "Compass",
    "Confetti",
    "ConfettiGrays",
    "ConfettiOutline",
    "ConfettiStreamers",
    "ConfettiWhite",
    "CornerTriangles",
    "CouponCutoutDashes",
    "CouponCutoutDots",
    "CrazyMaze",
    "CreaturesButterfly",
    "CreaturesFish",
    "CreaturesInsects",
    "CreaturesLadyBug",
    "CrossStitch",
    "Cup",
    "DecoArch",
    "DecoArchColor",
    "DecoBlocks",
    "DiamondsGray",
    "DoubleD",
    "DoubleDiamonds",
    "Earth1",
    "Earth2",
    "EclipsingSquares1",
    "EclipsingSquares2",
    "EggsBlack",
    "Fans",
    "Film",
    "Firecrackers",
    "FlowersBlockPrint",
    "FlowersDaisies",
    "FlowersModern1",
    "FlowersModern2",
    "FlowersPansy",
    "FlowersRedRose",
    "FlowersRoses",
    "FlowersTeacup",
    "FlowersTiny",
    "Gems",
    "GingerbreadMan",
    "Gradient",
    "Handmade1",
    "Handmade2",
    "HeartBalloon",
    "HeartGray",
    "Hearts",
    "HeebieJeebies",
    "Holly",
    "HouseFunky",
    "Hypnotic",
    "IceCreamCones",
    "LightBulb",
    "Lightning1",
    "Lightning2",
    "MapleLeaf",
    "MapleMuffins",
    "MapPins",
    "Marquee",
    "MarqueeToothed",
    "Moons",
    "Mosaic",
    "MusicNotes",
    "Northwest",
    "Ovals",
    "Packages",
    "PalmsBlack",
    "PalmsColor",
    "PaperClips",
    "Papyrus",
    "PartyFavor",
    "PartyGlass",
    "Pencils",
    "People",
    "PeopleHats",
    "PeopleWaving",
    "Poinsettias",
    "PostageStamp",
    "Pumpkin1",
    "PushPinNote1",
    "PushPinNote2",
    "Pyramids",
    "PyramidsAbove",
    "Quadrants",
    "Rings",
    "Safari",
    "Sawtooth",
    "SawtoothGray",
    "ScaredCat",
    "Seattle",
    "ShadowedSquares",
    "SharksTeeth",
    "ShorebirdTracks",
    "Skyrocket",
    "SnowflakeFancy",
    "Snowflakes",
    "Sombrero",
    "Southwest",
    "Stars",
    "Stars3d",
    "StarsBlack",
    "StarsShadowed",
    "StarsTop",
    "Sun",
    "Swirligig",
    "TornPaper",
    "TornPaperBlack",
    "Trees",
    "TriangleParty",
    "Triangles",
    "Tribal1",
    "Tribal2",
    "Tribal3",
    "Tribal4",
    "Tribal5",
    "Tribal6",
    "TwistedLines1",
    "TwistedLines2",
    "Vine",
    "Waveline",
    "WeavingAngles",
    "WeavingBraid",
    "WeavingRibbon",
    "WeavingStrips",
    "WhiteFlowers",
    "Woodwork",
    "XIllusions",
    "ZanyTriangles",
    "ZigZag",
    "ZigZagStitch",
    "Disabled"};
}  // namespace

std::string_view BorderLineStyleName(BorderLineStyle style) noexcept {
  const auto index = static_cast<size_t>(style);
  // An enum value cast from a number at or past the table size gives "Unknown" rather than reading
  // beyond the array.
  return index < kNames.size() ? kNames[index] : std::string_view("Unknown");
}

void BorderInfo::SetStyle(BorderLineStyle value) {
  // The underlying type is uint8_t, so the value is never negative. For example, a cast 192 throws
  // and the stored style is kept.
  if (static_cast<int32_t>(value) >= BorderLineStyleCount) throw ArgumentOutOfRangeException("style");
  style_ = value;
}

void BorderInfo::SetWidth(int32_t value) {
  // Both bounds are inclusive: 0 and 31680 are accepted, while -1 and 31681 throw.
  if (value < 0 || value > MaxBorderLength) throw ArgumentOutOfRangeException("width");
  width_ = value;
}

void BorderInfo::SetOffset(int32_t value) {
  if (value < 0 || value > MaxBorderLength) throw ArgumentOutOfRangeException("offset");
  offset_ = value;
}

BorderInfo BorderInfo::CreateDefault() noexcept {
  // This starts from a default-constructed value, which has style None, colour 0 and zero width
  // and offset.
  BorderInfo info;
  info.style_ = BorderLineStyle::Nil;
  // Style Nil and this colour make the default item compare unequal to BorderInfo{}.
  info.color_ = 0xFF000000u;
  return info;
}

size_t BorderInfo::Hash() const noexcept {
  // The style seeds the hash, and each further field is mixed in the same order.
  size_t h = static_cast<size_t>(style_);
  HashCombine(h, color_);
  HashCombine(h, static_cast<uint32_t>(width_));
  HashCombine(h, static_cast<uint32_t>(offset_));
  // Frame goes in bit 0 and shadow in bit 1, so frame alone hashes as 1 and shadow alone as 2.
  HashCombine(h, static_cast<uint32_t>(frame_) | (static_cast<uint32_t>(shadow_) << 1));
  return h;
}

}  // namespace zeda
