#include "platform/FontAliases.h"

namespace zeda::platform {

namespace {

// fontconfig already maps the Western Windows families to their metric-compatible free faces
// (Times New Roman to Liberation Serif, Calibri to Carlito, ...). The Japanese ones it leaves to
// its default face, whose Latin-only coverage then sends every ideograph to whatever face happens
// to have it. The IPA faces are drawn to the metrics of the Windows Mincho and Gothic families:
// full-width ideographs, half-width Latin in the fixed-pitch faces, proportional in the P faces.
constexpr const char* kSubstitutes = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <alias binding="same"><family>MS Mincho</family><accept><family>IPAMincho</family></accept></alias>
  <alias binding="same"><family>ＭＳ 明朝</family><accept><family>IPAMincho</family></accept></alias>
  <alias binding="same"><family>MS PMincho</family><accept><family>IPAPMincho</family></accept></alias>
  <alias binding="same"><family>ＭＳ Ｐ明朝</family><accept><family>IPAPMincho</family></accept></alias>
  <alias binding="same"><family>MS Gothic</family><accept><family>IPAGothic</family></accept></alias>
  <alias binding="same"><family>ＭＳ ゴシック</family><accept><family>IPAGothic</family></accept></alias>
  <alias binding="same"><family>MS PGothic</family><accept><family>IPAPGothic</family></accept></alias>
  <alias binding="same"><family>ＭＳ Ｐゴシック</family><accept><family>IPAPGothic</family></accept></alias>
  <alias binding="same"><family>MS UI Gothic</family><accept><family>IPAPGothic</family></accept></alias>
  <alias binding="same"><family>Yu Mincho</family><accept><family>IPAPMincho</family></accept></alias>
  <alias binding="same"><family>游明朝</family><accept><family>IPAPMincho</family></accept></alias>
  <alias binding="same"><family>Yu Gothic</family><accept><family>IPAPGothic</family></accept></alias>
  <alias binding="same"><family>游ゴシック</family><accept><family>IPAPGothic</family></accept></alias>
  <alias binding="same"><family>Meiryo</family><accept><family>IPAPGothic</family></accept></alias>
  <alias binding="same"><family>メイリオ</family><accept><family>IPAPGothic</family></accept></alias>
</fontconfig>
)";

}  // namespace

bool AddFamilySubstitutes(FcConfig* config) {
  if (!config) return false;
  return FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kSubstitutes), FcFalse) == FcTrue;
}

}  // namespace zeda::platform
