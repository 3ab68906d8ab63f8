#include "model/formatting/PropertyModifiers.h"

#include "model/text/PieceTable.h"
#include "model/formatting/PropertyObjects.h"
#include "model/text/Runs.h"

namespace zeda {

#define ZEDA_DEFINE_RUN_MODIFIER(Name, Type, Param, Use, ChangeKind)                   \
  void Run##Name##Modifier::ModifyTextRun(TextRunBase* run, RunIndex runIndex) const { \
    run->GetPieceTable()->GetRunCharacterProperties(runIndex).Set##Name(value_);       \
  }
ZEDA_CHARACTER_PROPERTIES(ZEDA_DEFINE_RUN_MODIFIER)
#undef ZEDA_DEFINE_RUN_MODIFIER

#define ZEDA_DEFINE_PARAGRAPH_MODIFIER(Name, Type, Param, Use, ChangeKind)                               \
  void Paragraph##Name##Modifier::ModifyParagraph(PieceTable& pieceTable, ParagraphIndex paragraphIndex) \
      const {                                                                                            \
    pieceTable.GetParagraphProperties(paragraphIndex).Set##Name(value_);                                 \
  }
ZEDA_PARAGRAPH_PROPERTIES(ZEDA_DEFINE_PARAGRAPH_MODIFIER)
#undef ZEDA_DEFINE_PARAGRAPH_MODIFIER

void RunCharacterStyleModifier::ModifyTextRun(TextRunBase* run, RunIndex runIndex) const {
  PieceTable* pieceTable = run->GetPieceTable();
  pieceTable->SetRunCharacterStyleIndex(runIndex, styleIndex_);
  if (resetProperties_) pieceTable->GetRunCharacterProperties(runIndex).Reset();
}

void ParagraphStyleModifier::ModifyParagraph(PieceTable& pieceTable, ParagraphIndex paragraphIndex) const {
  pieceTable.SetParagraphStyleIndex(paragraphIndex, styleIndex_);
}

}  // namespace zeda
