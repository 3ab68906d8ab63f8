// The modifiers that range formatting hands each affected run or paragraph: thin objects, one per
// property, that set one value through the run's or paragraph's property object.
#pragma once

#include <cstdint>
#include <string>

#include "model/formatting/CharacterFormatting.h"
#include "model/formatting/ParagraphFormatting.h"
#include "model/core/Types.h"

namespace zeda {

class PieceTable;
class TextRunBase;

class RunPropertyModifierBase {
 public:
  virtual ~RunPropertyModifierBase() = default;
  // Raises the argument error a bad value deserves before any run of the range is touched.
  virtual void Validate() const {}
  virtual void ModifyTextRun(TextRunBase* run, RunIndex runIndex) const = 0;
};

class ParagraphPropertyModifierBase {
 public:
  virtual ~ParagraphPropertyModifierBase() = default;
  virtual void Validate() const {}
  virtual void ModifyParagraph(PieceTable& pieceTable, ParagraphIndex paragraphIndex) const = 0;
};

#define ZEDA_DECLARE_RUN_MODIFIER(Name, Type, Param, Use, ChangeKind)       \
  class Run##Name##Modifier final : public RunPropertyModifierBase {        \
   public:                                                                  \
    explicit Run##Name##Modifier(Param value) : value_(value) {}            \
    void Validate() const override {                                        \
      CharacterFormattingBase probe;                                        \
      probe.Set##Name(value_);                                              \
    }                                                                       \
    void ModifyTextRun(TextRunBase* run, RunIndex runIndex) const override; \
    Param Value() const noexcept { return value_; }                         \
                                                                            \
   private:                                                                 \
    Type value_;                                                            \
  };
ZEDA_CHARACTER_PROPERTIES(ZEDA_DECLARE_RUN_MODIFIER)
#undef ZEDA_DECLARE_RUN_MODIFIER

#define ZEDA_DECLARE_PARAGRAPH_MODIFIER(Name, Type, Param, Use, ChangeKind)                     \
  class Paragraph##Name##Modifier final : public ParagraphPropertyModifierBase {                \
   public:                                                                                      \
    explicit Paragraph##Name##Modifier(Param value) : value_(value) {}                          \
    void Validate() const override {                                                            \
      ParagraphFormattingBase probe;                                                            \
      probe.Set##Name(value_);                                                                  \
    }                                                                                           \
    void ModifyParagraph(PieceTable& pieceTable, ParagraphIndex paragraphIndex) const override; \
    Param Value() const noexcept { return value_; }                                             \
                                                                                                \
   private:                                                                                     \
    Type value_;                                                                                \
  };
ZEDA_PARAGRAPH_PROPERTIES(ZEDA_DECLARE_PARAGRAPH_MODIFIER)
#undef ZEDA_DECLARE_PARAGRAPH_MODIFIER

// Gives each run a character style; with `resetProperties` the run's own character properties are
// cleared, so the style shows as it is.
class RunCharacterStyleModifier final : public RunPropertyModifierBase {
 public:
  RunCharacterStyleModifier(int32_t styleIndex, bool resetProperties)
      : styleIndex_(styleIndex), resetProperties_(resetProperties) {}
  void ModifyTextRun(TextRunBase* run, RunIndex runIndex) const override;

 private:
  int32_t styleIndex_;
  bool resetProperties_;
};

class ParagraphStyleModifier final : public ParagraphPropertyModifierBase {
 public:
  explicit ParagraphStyleModifier(int32_t styleIndex) : styleIndex_(styleIndex) {}
  void ModifyParagraph(PieceTable& pieceTable, ParagraphIndex paragraphIndex) const override;

 private:
  int32_t styleIndex_;
};

}  // namespace zeda
