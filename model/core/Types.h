// Index and position types shared by the whole model.
#pragma once

#include <cstdint>
#include <limits>

namespace zeda {

using RunIndex = int32_t;
using ParagraphIndex = int32_t;
using SectionIndex = int32_t;
using DocumentLogPosition = int32_t;

constexpr DocumentLogPosition InvalidLogPosition = std::numeric_limits<int32_t>::min();
constexpr DocumentLogPosition MaxLogPosition = std::numeric_limits<int32_t>::max();

// Characters that stand for special runs in a piece table's text buffer.
namespace Characters {
constexpr char16_t ParagraphMark = u'\r';
constexpr char16_t SectionMark = u'\x1D';
constexpr char16_t FieldCodeStartRun = u'{';
constexpr char16_t FieldCodeEndRun = u'}';
constexpr char16_t FieldResultEndRun = u'\x203A';
constexpr char16_t ObjectMark = u'\xFFFC';
constexpr char16_t FloatingObjectMark = u'\x0008';
constexpr char16_t LayoutDependentTextMark = u'#';
constexpr char16_t SeparatorMark = u'|';
constexpr char16_t LineBreak = u'\x0B';
constexpr char16_t PageBreak = u'\x0C';
constexpr char16_t ColumnBreak = u'\x0E';
constexpr char16_t TabMark = u'\t';
constexpr char16_t NonBreakingSpace = u'\xA0';
constexpr char16_t Space = u' ';
// What field structure runs write when a document is turned into plain text.
constexpr char16_t PlainTextFieldCodeStart = u'\x13';
constexpr char16_t PlainTextFieldCodeEnd = u'\x15';
}  // namespace Characters

}  // namespace zeda
