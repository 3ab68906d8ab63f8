// Paragraph, table, cell and page borders: a line style, colour, width and the space to the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace zeda {

// Nil means "no border given" (the slot inherits); None is an explicit absence of a line. The
// picture ("art") styles follow the plain line styles; they are kept and written back, and drawn as
// single lines.
enum class BorderLineStyle : uint8_t {
  // CreateDefault uses this value, while a default-constructed BorderInfo uses None.
  Nil = 0,
  None = 1,
  Single = 2,
  Thick = 3,
  Double = 4,
  Dotted = 5,
  Dashed = 6,
  DotDash = 7,
  DotDotDash = 8,
  Triple = 9,
  ThinThickSmallGap = 10,
  ThickThinSmallGap = 11,
  ThinThickThinSmallGap = 12,
  ThinThickMediumGap = 13,
  ThickThinMediumGap = 14,
  ThinThickThinMediumGap = 15,
  ThinThickLargeGap = 16,
  ThickThinLargeGap = 17,
  ThinThickThinLargeGap = 18,
  Wave = 19,
  DoubleWave = 20,
  DashSmallGap = 21,
  DashDotStroked = 22,
  ThreeDEmboss = 23,
  ThreeDEngrave = 24,
  Outset = 25,
  Inset = 26,
  Apples = 27,
  ArchedScallops = 28,
  BabyPacifier = 29,
  BabyRattle = 30,
  Balloons3Colors = 31,
  BalloonsHotAir = 32,
  BasicBlackDashes = 33,
  BasicBlackDots = 34,
  BasicBlackSquares = 35,
  BasicThinLines = 36,
  BasicWhiteDashes = 37,
  BasicWhiteDots = 38,
  BasicWhiteSquares = 39,
  BasicWideInline = 40,
  BasicWideMidline = 41,
  BasicWideOutline = 42,
  Bats = 43,
  Birds = 44,
  BirdsFlight = 45,
  Cabins = 46,
  CakeSlice = 47,
  CandyCorn = 48,
  CelticKnotwork = 49,
  CertificateBanner = 50,
  ChainLink = 51,
  ChampagneBottle = 52,
  CheckedBarBlack = 53,
  CheckedBarColor = 54,
  Checkered = 55,
  ChristmasTree = 56,
  CirclesLines = 57,
  CirclesRectangles = 58,
  ClassicalWave = 59,
  Clocks = 60,
  Compass = 61,
  Confetti = 62,
  ConfettiGrays = 63,
  ConfettiOutline = 64,
  ConfettiStreamers = 65,
  ConfettiWhite = 66,
  CornerTriangles = 67,
  CouponCutoutDashes = 68,
  CouponCutoutDots = 69,
  CrazyMaze = 70,
  CreaturesButterfly = 71,
  CreaturesFish = 72,
  CreaturesInsects = 73,
  CreaturesLadyBug = 74,
  CrossStitch = 75,
  Cup = 76,
  DecoArch = 77,
  DecoArchColor = 78,
  DecoBlocks = 79,
  DiamondsGray = 80,
  DoubleD = 81,
  DoubleDiamonds = 82,
  Earth1 = 83,
  Earth2 = 84,
  EclipsingSquares1 = 85,
  EclipsingSquares2 = 86,
  EggsBlack = 87,
  Fans = 88,
  Film = 89,
  Firecrackers = 90,
  FlowersBlockPrint = 91,
  FlowersDaisies = 92,
  FlowersModern1 = 93,
  FlowersModern2 = 94,
  FlowersPansy = 95,
  FlowersRedRose = 96,
  FlowersRoses = 97,
  FlowersTeacup = 98,
  FlowersTiny = 99,
  Gems = 100,
  GingerbreadMan = 101,
  Gradient = 102,
  Handmade1 = 103,
  Handmade2 = 104,
  HeartBalloon = 105,
  HeartGray = 106,
  Hearts = 107,
  HeebieJeebies = 108,
  Holly = 109,
  HouseFunky = 110,
  Hypnotic = 111,
  IceCreamCones = 112,
  LightBulb = 113,
  Lightning1 = 114,
  Lightning2 = 115,
  MapleLeaf = 116,
  MapleMuffins = 117,
  MapPins = 118,
  Marquee = 119,
  MarqueeToothed = 120,
  Moons = 121,
  Mosaic = 122,
  MusicNotes = 123,
  Northwest = 124,
  Ovals = 125,
  Packages = 126,
  PalmsBlack = 127,
  PalmsColor = 128,
  PaperClips = 129,
  Papyrus = 130,
  PartyFavor = 131,
  PartyGlass = 132,
  Pencils = 133,
  People = 134,
  PeopleHats = 135,
  PeopleWaving = 136,
  Poinsettias = 137,
  PostageStamp = 138,
  Pumpkin1 = 139,
  PushPinNote1 = 140,
  PushPinNote2 = 141,
  Pyramids = 142,
  PyramidsAbove = 143,
  Quadrants = 144,
  Rings = 145,
  Safari = 146,
  Sawtooth = 147,
  SawtoothGray = 148,
  ScaredCat = 149,
  Seattle = 150,
  ShadowedSquares = 151,
  SharksTeeth = 152,
  ShorebirdTracks = 153,
  Skyrocket = 154,
  SnowflakeFancy = 155,
  Snowflakes = 156,
  Sombrero = 157,
  Southwest = 158,
  Stars = 159,
  Stars3d = 160,
  StarsBlack = 161,
  StarsShadowed = 162,
  StarsTop = 163,
  Sun = 164,
  Swirligig = 165,
  TornPaper = 166,
  TornPaperBlack = 167,
  Trees = 168,
  TriangleParty = 169,
  Triangles = 170,
  Tribal1 = 171,
  Tribal2 = 172,
  Tribal3 = 173,
  Tribal4 = 174,
  Tribal5 = 175,
  Tribal6 = 176,
  TwistedLines1 = 177,
  TwistedLines2 = 178,
  Vine = 179,
  Waveline = 180,
  WeavingAngles = 181,
  WeavingBraid = 182,
  WeavingRibbon = 183,
  WeavingStrips = 184,
  WhiteFlowers = 185,
  Woodwork = 186,
  XIllusions = 187,
  ZanyTriangles = 188,
  ZigZag = 189,
  ZigZagStitch = 190,
  // This is the last value. BorderLineStyleCount is one past it, and both the name table and
  // SetStyle rely on that. A new style therefore needs a value, a name in the same table position
  // and a larger count.
  Disabled = 191,
};

// The uint8_t enum can hold values up to 255. Values from 192 upward are refused by SetStyle and
// named "Unknown" by BorderLineStyleName.
constexpr int32_t BorderLineStyleCount = 192;

// The stable name of a style ("Single", "ThinThickSmallGap", "Apples").
std::string_view BorderLineStyleName(BorderLineStyle style) noexcept;

// A plain value type that is compared and hashed field by field. Only the style, width and offset
// setters validate their input.
class BorderInfo {
 public:
  BorderLineStyle Style() const noexcept { return style_; }
  // Throws ArgumentOutOfRangeException("style") for any value at or past BorderLineStyleCount.
  void SetStyle(BorderLineStyle value);
  // Any 32-bit value is accepted unchecked. A new object holds 0, while CreateDefault sets
  // 0xFF000000.
  uint32_t Color() const noexcept { return color_; }
  void SetColor(uint32_t value) noexcept { color_ = value; }
  // Twips.
  int32_t Width() const noexcept { return width_; }
  // Accepts 0 through MaxBorderLength inclusive and throws ArgumentOutOfRangeException("width")
  // otherwise, leaving the old width.
  void SetWidth(int32_t value);
  // Space between the border and the text, twips.
  int32_t Offset() const noexcept { return offset_; }
  // Checked against the same inclusive range as the width; it throws with the name "offset".
  void SetOffset(int32_t value);
  bool Frame() const noexcept { return frame_; }
  // Frame and shadow take any value unchecked; Hash packs the two together into one word.
  void SetFrame(bool value) noexcept { frame_ = value; }
  bool Shadow() const noexcept { return shadow_; }
  void SetShadow(bool value) noexcept { shadow_ = value; }

  // The border cache's item 0: no border given, black, no width.
  static BorderInfo CreateDefault() noexcept;

  // Compares all six fields, including colour and the two flags. Hash mixes each of them, which
  // keeps equal values hashing equally.
  bool operator==(const BorderInfo&) const = default;
  size_t Hash() const noexcept;

 private:
  uint32_t color_ = 0;
  int32_t width_ = 0;
  int32_t offset_ = 0;
  // The default here is None, an explicit absence, not Nil; CreateDefault changes it to Nil.
  BorderLineStyle style_ = BorderLineStyle::None;
  bool frame_ = false;
  bool shadow_ = false;
};

// Widths and offsets beyond this many twips (22 inches, the widest page) are refused.
constexpr int32_t MaxBorderLength = 31680;

}  // namespace zeda
