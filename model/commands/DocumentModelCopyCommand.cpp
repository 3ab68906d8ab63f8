/*
 * Copies ranges of a source story into a target piece table at a position, using history items
 * inside one transaction. Execute first collects every range and every source table into plain
 * records, because source and target may be the same document and insertion would shift the
 * source's runs and paragraphs. It then replays the pieces in order into the target, translating
 * formatting, style and list indexes through DocumentModelCopyManager. Fields, tables and
 * bookmarks are rebuilt from maps of source runs, paragraphs and positions to their copies. When
 * source formatting is kept across documents, a last pass gives copied runs and paragraphs their
 * own values wherever the target resolves them differently. Note references bring their notes
 * along through a nested command.
 */
#include "model/commands/DocumentModelCopyCommand.h"
#include "model/tables/TableHistoryItems.h"
#include "model/tables/TableStyles.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/formatting/DocumentCache.h"
#include "model/document/DocumentModel.h"
#include "model/core/Exceptions.h"
#include "model/history/HistoryItems.h"
#include "model/numbering/NumberingLists.h"
#include "model/sections/SectionHistoryItems.h"
#include "model/text/PieceTable.h"
#include "model/formatting/PropertyObjects.h"
#include "model/styles/Styles.h"

namespace zeda {

// A source table as it was before the target changed.
struct CopyTable {
  // A cell, given by its first and last paragraph in the source, with its own formatting indexes.
  struct Cell {
    ParagraphIndex start, end;
    int32_t propertiesIndex, styleIndex;
  };
  struct Row {
    int32_t propertiesIndex, exceptionIndex;
    std::vector<Cell> cells;
  };
  // The table's first and last source paragraph. Both must have been copied whole for the table to
  // be rebuilt.
  ParagraphIndex start, end;
  int32_t propertiesIndex, styleIndex;
  std::vector<Row> rows;
};

namespace {

// One piece of the source, taken before the target changes: the source and the target may be the
// same document.
struct CopyPiece {
  // Skipped pieces insert nothing, but they still get a target position, so that bookmarks falling
  // inside them can be mapped.
  enum class Kind : uint8_t { Text, ParagraphMark, Object, Skipped } kind = Kind::Text;
  std::u16string text;  // Text: the characters; Object: the buffer character
  // These indexes belong to the source; the manager translates them only when the piece is
  // inserted.
  int32_t characterPropertiesIndex = 0;
  int32_t characterStyleIndex = 0;
  int32_t paragraphPropertiesIndex = 0;
  int32_t paragraphStyleIndex = 0;
  int32_t tabsIndex = 0;
  int32_t framePropertiesIndex = 0;
  // How the text or the paragraph looked in the source, everything resolved; kept only when the
  // copy keeps the source formatting.
  std::optional<CharacterFormattingInfo> characterLook;
  std::optional<ParagraphFormattingInfo> paragraphLook;
  // A clone detached from any paragraph, cloned again for each insertion so that it points at its
  // own buffer character.
  std::unique_ptr<TextRunBase> prototype;  // Object
  SectionIndex sourceSection = -1;  // ParagraphMark: the section a section mark of the main text ends
  // The list set on the paragraph itself, as opposed to one coming from its style.
  int32_t numberingListIndex = NumberingListIndexListIndexNotSetting;  // ParagraphMark: the paragraph's own list
  int32_t listLevelIndex = 0;
  // The target run of an object piece is recorded under this index, for placing field marks.
  RunIndex sourceRun = -1;
  // ParagraphMark: the source paragraph when it is copied from its start, else -1.
  ParagraphIndex sourceWholeParagraph = -1;
  // The part of the source this piece covers: the run's characters, cut to the range.
  DocumentLogPosition sourceStart = 0;
  int32_t sourceLength = 0;
  DocumentLogPosition targetStart = 0;  // filled while inserting
};

// Field boundaries as source runs, turned into target runs through the run map once the range is
// inserted.
struct CopyField {
  RunIndex codeStart, codeEnd, resultEnd;  // source run indexes
  bool codeView, locked, disableUpdate;
};

// Normalized source positions, mapped into the target by MapPosition.
struct CopyBookmark {
  std::u16string name;
  DocumentLogPosition start, end;  // source
};

struct CopyRange {
  DocumentLogPosition start = 0;  // source
  std::vector<CopyPiece> pieces;
  std::vector<CopyField> fields;
  std::vector<CopyBookmark> bookmarks;
};

CopyRange Collect(const PieceTable& source, DocumentLogPosition start, DocumentLogPosition end,
                  bool fieldsAllowed, bool bookmarksAllowed, bool keepLooks) {
  // Reads the source only. It walks from the run holding start to the run holding end - 1, cutting
  // the first and last runs to the range.
  CopyRange range;
  range.start = start;
  const auto& runs = source.Runs();
  ParagraphIndex p = source.FindParagraphIndex(start);
  RunIndex firstRun;
  // runStart is the log position where firstRun begins, which may lie before start.
  DocumentLogPosition runStart = source.FindRunStartLogPosition(source.Paragraphs()[p], start, firstRun);
  RunIndex lastRun;
  // end is exclusive, so the last run is the one holding end - 1. Execute calls this only when end
  // > start.
  DocumentLogPosition lastChar = end - 1;
  source.FindRunStartLogPosition(source.Paragraphs()[source.FindParagraphIndex(lastChar)], lastChar, lastRun);

  // Only fields wholly inside keep their structure; of the others only the text is copied.
  std::map<RunIndex, bool> fieldMarks;  // run -> copy it
  std::vector<std::pair<RunIndex, RunIndex>> skippedCode;
  const auto& fields = source.Fields();
  for (int32_t i = 0; i < fields.Count(); ++i) {
    const Field* f = fields[i];
    // Fields that lie wholly outside the run span are ignored.
    if (f->GetLastRunIndex() < firstRun || f->GetFirstRunIndex() > lastRun) continue;
    bool inside = f->GetFirstRunIndex() >= firstRun && f->GetLastRunIndex() <= lastRun;
    bool copy = inside && fieldsAllowed;
    // A field reaching outside the range gets its marks skipped, while its code text and result
    // text both come along as plain text.
    for (RunIndex r : {f->Code().start, f->Code().end, f->Result().end}) fieldMarks[r] = copy;
    if (copy) range.fields.push_back({f->Code().start, f->Code().end, f->Result().end, f->IsCodeView(), f->Locked(),
                                      f->DisableUpdate()});
    // Without fields in the target, a field becomes its result.
    if (inside && !fieldsAllowed) skippedCode.emplace_back(f->Code().start, f->Code().end);
  }
  auto inSkippedCode = [&](RunIndex r) {
    for (auto& [a, b] : skippedCode)
      if (r >= a && r <= b) return true;
    return false;
  };

  // The count bound keeps the walk inside the run collection.
  for (RunIndex r = firstRun; r <= lastRun && r < runs.Count(); ++r) {
    const TextRunBase* run = runs[r];
    // from and to are offsets inside the run and equal 0 and the length for middle runs. Example:
    // a run at 10 of length 8, with start 12 and end 15, gives from 2 and to 5, so a piece of 3
    // characters at 12.
    int32_t from = std::max(0, start - runStart);
    int32_t to = std::min(run->GetLength(), end - runStart);
    CopyPiece piece;
    piece.sourceRun = r;
    piece.sourceStart = runStart + from;
    piece.sourceLength = to - from;
    piece.characterPropertiesIndex = run->CharacterPropertiesIndex();
    piece.characterStyleIndex = run->CharacterStyleIndex();
    auto mark = fieldMarks.find(r);
    // Runs inside dropped field code, and field marks that are not copied, become Skipped.
    if (inSkippedCode(r) || (mark != fieldMarks.end() && !mark->second)) {
      piece.kind = CopyPiece::Kind::Skipped;
    } else if (run->Kind() == RunKind::Text) {
      piece.kind = CopyPiece::Kind::Text;
      // The characters are copied out now, because the target buffer may be this same buffer and
      // will grow.
      source.TextBuffer().AppendTo(piece.text, run->StartIndex() + from, to - from);
      if (keepLooks) piece.characterLook = run->GetMergedCharacterProperties().info;
    } else if (run->IsParagraphMark()) {
      piece.kind = CopyPiece::Kind::ParagraphMark;
      const Paragraph* paragraph = run->GetParagraph();
      // A paragraph starting at or after start is copied from its beginning. Only such paragraphs
      // enter the paragraph map that tables are rebuilt from.
      if (paragraph->GetLogPosition() >= start) piece.sourceWholeParagraph = paragraph->GetIndex();
      // Only a section mark of the main story records its section, whose properties then go to the
      // new section.
      if (run->Kind() == RunKind::Section && source.GetIsMain())
        piece.sourceSection = source.GetDocumentModel()->Sections().LookupSectionIndexByParagraphIndex(paragraph->GetIndex());
      piece.paragraphPropertiesIndex = paragraph->ParagraphPropertiesIndex();
      piece.numberingListIndex = paragraph->GetOwnNumberingListIndex();
      piece.listLevelIndex = paragraph->GetOwnListLevelIndex();
      piece.paragraphStyleIndex = paragraph->ParagraphStyleIndex();
      piece.tabsIndex = paragraph->TabsIndex();
      piece.framePropertiesIndex = paragraph->FramePropertiesIndex();
      if (keepLooks) piece.paragraphLook = paragraph->GetMergedParagraphProperties().info;
    } else {
      piece.kind = CopyPiece::Kind::Object;
      // An object run holds one buffer character. That character and a detached clone of the run
      // are kept.
      piece.text = std::u16string(1, source.TextBuffer()[run->StartIndex()]);
      piece.prototype = run->Clone(nullptr, run->StartIndex(), run->GetLength());
    }
    range.pieces.push_back(std::move(piece));
    // runStart grows by the whole run length, not the piece length, so it is the next run's start.
    runStart += run->GetLength();
  }

  if (bookmarksAllowed) {
    const auto& bookmarks = source.Bookmarks();
    for (int32_t i = 0; i < bookmarks.Count(); ++i) {
      const Bookmark* b = bookmarks[i];
      // Only bookmarks whose normalized span lies within start to end are taken.
      if (b->NormalizedStart() >= start && b->NormalizedEnd() <= end)
        range.bookmarks.push_back({b->Name(), b->NormalizedStart(), b->NormalizedEnd()});
    }
  }
  return range;
}

// Gives run `r` its own values wherever its resolved formatting differs from `look`, in one index
// change.
void KeepCharacterLook(PieceTable& table, RunIndex r, const CharacterFormattingInfo& look) {
  // A negative index means no run was found at the piece's target position.
  if (r < 0) return;
  // Resolved values are compared first, so a run that already looks the same gets no own
  // properties.
  const CharacterFormattingInfo current = table.GetMergedCharacterFormatting(r);
  if (current == look) return;
  CharacterProperties properties = table.GetRunCharacterProperties(r);
  properties.BeginUpdate();
// The macro expands once for each character property and sets only those whose resolved values
// differ. Properties that already match through the target's styles stay inherited.
#define ZEDA_KEEP(Name, Type, Param, Use, ChangeKind) \
  if (!(current.Get##Name() == look.Get##Name())) properties.Set##Name(look.Get##Name());
  ZEDA_CHARACTER_PROPERTIES(ZEDA_KEEP)
#undef ZEDA_KEEP
  properties.EndUpdate();
}

// The same for the paragraph whose mark stands at `position`.
void KeepParagraphLook(PieceTable& table, DocumentLogPosition position, const ParagraphFormattingInfo& look) {
  // The position is the target start of a paragraph mark piece, which lies in the paragraph that
  // the mark ends.
  const ParagraphIndex p = table.FindParagraphIndex(position);
  const ParagraphFormattingInfo current = table.GetMergedParagraphFormatting(p);
  if (current == look) return;
  ParagraphProperties properties = table.GetParagraphProperties(p);
  properties.BeginUpdate();
// As for runs, only the paragraph properties whose resolved values differ are set.
#define ZEDA_KEEP(Name, Type, Param, Use, ChangeKind) \
  if (!(current.Get##Name() == look.Get##Name())) properties.Set##Name(look.Get##Name());
  ZEDA_PARAGRAPH_PROPERTIES(ZEDA_KEEP)
#undef ZEDA_KEEP
  properties.EndUpdate();
}

// The target position of a source position of the range.
DocumentLogPosition MapPosition(const CopyRange& range, DocumentLogPosition sourcePosition,
                                DocumentLogPosition targetEnd) {
  // Pieces are in source order, so the first piece ending after the position holds it. Example: a
  // piece from source 12 of length 3, placed at target 40, maps source 14 to 42.
  for (const CopyPiece& piece : range.pieces) {
    if (sourcePosition < piece.sourceStart + piece.sourceLength) {
      // A position inside a skipped piece maps to the place where that piece would have gone.
      if (piece.kind == CopyPiece::Kind::Skipped) return piece.targetStart;
      // max(0, …) maps a position lying before the first piece to that piece's start.
      return piece.targetStart + std::max(0, sourcePosition - piece.sourceStart);
    }
  }
  // A position at or past the end of every piece maps to the end of the inserted range.
  return targetEnd;
}

}  // namespace

// Formatting indexes mean something only in their own document: the manager translates the
// source's records into the target's caches and its styles into target styles of the same name,
// creating a missing style there with its properties and its parent chain. Each source index is
// translated once.
class DocumentModelCopyManager {
 public:
  // identity_ turns every translation into a pass-through when source and target are one model.
  DocumentModelCopyManager(const DocumentModel& source, DocumentModel& target)
      : source_(source), target_(target), identity_(&source == &target) {}

  // A paragraph's own list in the target: the same within one document, else the matching or copied
  // list there. "None" (-2) and "not set" (-1) stay as they are.
  int32_t NumberingList(int32_t index) {
    if (identity_ || index < 0) return index;
    // An index beyond the source's lists becomes "not set".
    if (static_cast<size_t>(index) >= source_.NumberingLists().size()) return NumberingListIndexListIndexNotSetting;
    return Translate(numberingLists_, index, [&] {
      return GetNumberingListIndex(target_, source_, index, static_cast<int32_t>(target_.NumberingLists().size()) - 1);
    });
  }

  int32_t CharacterProperties(int32_t index) {
    if (identity_) return index;
    // A cache record is rebuilt from the source's info and options and looked up by value in the
    // target's cache.
    return Translate(characterFormatting_, index, [&] {
      const auto& cache = source_.Cache().CharacterFormattingCache();
      return target_.Cache().CharacterFormattingCache().GetItemIndex(
          CharacterFormattingBase(cache.GetInfo(index), cache.GetOptions(index)));
    });
  }

  int32_t ParagraphProperties(int32_t index) {
    if (identity_) return index;
    return Translate(paragraphFormatting_, index, [&] {
      const auto& cache = source_.Cache().ParagraphFormattingCache();
      return target_.Cache().ParagraphFormattingCache().GetItemIndex(
          ParagraphFormattingBase(cache.GetInfo(index), cache.GetOptions(index)));
    });
  }

  int32_t Tabs(int32_t index) {
    if (identity_) return index;
    return Translate(tabs_, index, [&] {
      return target_.Cache().TabFormattingInfoCache().GetItemIndex(
          source_.Cache().TabFormattingInfoCache()[index]);
    });
  }

  int32_t FrameProperties(int32_t index) {
    // Frame index 0 passes through untranslated.
    if (identity_ || index == 0) return index;
    return Translate(frames_, index, [&] {
      return target_.Cache().ParagraphFrameFormattingCache().GetItemIndex(
          source_.Cache().ParagraphFrameFormattingCache()[index]);
    });
  }

  int32_t CharacterStyle(int32_t index) {
    // Indexes of 0 or below, or past the source's styles, give 0 in another document. The identity
    // test is repeated so that same-document indexes pass through unchanged.
    if (identity_ || index <= 0 || index >= source_.CharacterStyles().Count()) return identity_ ? index : 0;
    return Translate(characterStyles_, index, [&] {
      const zeda::CharacterStyle* style = source_.CharacterStyles()[index];
      auto& styles = target_.CharacterStyles();
      // A target style of the same name is reused as it is, and its properties are not
      // overwritten.
      if (int32_t found = FindStyle(styles, style->StyleName()); found >= 0) return found;
      auto created = std::make_unique<zeda::CharacterStyle>(&target_, style->StyleName());
      CopyStyleFlags(*style, *created);
      created->CharacterProperties().Owner().SetPropertiesIndex(
          CharacterProperties(style->CharacterProperties().Index()));
      if (const zeda::CharacterStyle* parent = style->Parent())
        created->SetParentStyle(styles[CharacterStyle(source_.CharacterStyles().IndexOf(parent))]);
      return styles.Add(std::move(created));
    });
  }

  // Next styles are linked once the style asked for is in, from a list rather than by recursion:
  // each style's next may have a next of its own, as long a chain as the source holds.
  int32_t ParagraphStyle(int32_t index) {
    // Only the outermost call drains the pending next styles. Calls made while draining just
    // translate and leave their next links to the outer loop.
    const int32_t translated = ParagraphStyleWithoutNext(index);
    if (linkingNextStyles_) return translated;
    linkingNextStyles_ = true;
    // Done clears the flag even when a translation throws.
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{linkingNextStyles_};
    while (!pendingNextStyles_.empty()) {
      auto [style, next] = pendingNextStyles_.back();
      pendingNextStyles_.pop_back();
      // Translating a next style may queue more next links, and this same loop picks them up.
      style->SetNextParagraphStyle(target_.ParagraphStyles()[ParagraphStyleWithoutNext(next)]);
    }
    return translated;
  }

  int32_t ParagraphStyleWithoutNext(int32_t index) {
    // Same bounds as for character styles: 0 or out-of-range indexes give 0 in another document.
    if (identity_ || index <= 0 || index >= source_.ParagraphStyles().Count()) return identity_ ? index : 0;
    return Translate(paragraphStyles_, index, [&] {
      const zeda::ParagraphStyle* style = source_.ParagraphStyles()[index];
      auto& styles = target_.ParagraphStyles();
      // An existing target style of the same name is reused, together with its own next style and
      // links.
      if (int32_t found = FindStyle(styles, style->StyleName()); found >= 0) return found;
      auto created = std::make_unique<zeda::ParagraphStyle>(&target_, style->StyleName());
      CopyStyleFlags(*style, *created);
      created->ParagraphProperties().Owner().SetPropertiesIndex(
          ParagraphProperties(style->ParagraphProperties().Index()));
      created->CharacterProperties().Owner().SetPropertiesIndex(
          CharacterProperties(style->CharacterProperties().Index()));
      // The created style's paragraph, character and tab records are translated into the target's
      // caches.
      created->Tabs().Owner().SetPropertiesIndex(Tabs(style->Tabs().Index()));
      if (const zeda::ParagraphStyle* parent = style->Parent())
        created->SetParentStyle(styles[ParagraphStyleWithoutNext(source_.ParagraphStyles().IndexOf(parent))]);
      zeda::ParagraphStyle* raw = created.get();
      const int32_t added = styles.Add(std::move(created));
      // The next style may lead back to this one: map it once this one is known.
      paragraphStyles_[index] = added;
      if (const zeda::ParagraphStyle* next = style->NextParagraphStyle())
        pendingNextStyles_.emplace_back(raw, source_.ParagraphStyles().IndexOf(next));
      // A linked character style comes along, so a part of a paragraph can still take the style.
      if (const zeda::CharacterStyle* linked = source_.StyleLinkManager().GetLinkedCharacterStyle(style)) {
        zeda::CharacterStyle* character =
            target_.CharacterStyles()[CharacterStyle(source_.CharacterStyles().IndexOf(linked))];
        // The target link joins the new paragraph style to the translated character style, which
        // may itself have been created just now.
        target_.StyleLinkManager().CreateLink(raw, character);
      }
      return added;
    });
  }

  // The source's document defaults and the properties of its default styles replace the target's.
  void CopyDefaultProperties() {
    if (identity_) return;
    // Each index goes through the same translation maps, so copied content then shares these
    // target records.
    target_.DefaultCharacterProperties().Owner().SetPropertiesIndex(
        CharacterProperties(source_.DefaultCharacterProperties().Index()));
    target_.DefaultParagraphProperties().Owner().SetPropertiesIndex(
        ParagraphProperties(source_.DefaultParagraphProperties().Index()));
    const zeda::CharacterStyle* characterDefault = source_.CharacterStyles().GetDefaultItem();
    target_.CharacterStyles().GetDefaultItem()->CharacterProperties().Owner().SetPropertiesIndex(
        CharacterProperties(characterDefault->CharacterProperties().Index()));
    const zeda::ParagraphStyle* paragraphDefault = source_.ParagraphStyles().GetDefaultItem();
    zeda::ParagraphStyle* normal = target_.ParagraphStyles().GetDefaultItem();
    normal->ParagraphProperties().Owner().SetPropertiesIndex(
        ParagraphProperties(paragraphDefault->ParagraphProperties().Index()));
    normal->CharacterProperties().Owner().SetPropertiesIndex(
        CharacterProperties(paragraphDefault->CharacterProperties().Index()));
    normal->Tabs().Owner().SetPropertiesIndex(Tabs(paragraphDefault->Tabs().Index()));
  }

 private:
  template <typename F>
  static int32_t Translate(std::map<int32_t, int32_t>& map, int32_t index, F&& make) {
    // make runs only when the index is not yet in the map. Its result is stored under the source
    // index.
    if (auto it = map.find(index); it != map.end()) return it->second;
    const int32_t translated = make();
    map[index] = translated;
    return translated;
  }

  // A style of that name in the target; a deleted one is restored.
  template <typename TStyle>
  static int32_t FindStyle(StyleCollectionBase<TStyle>& styles, const std::u16string& name) {
    const int32_t found = styles.GetStyleIndexByName(name);
    if (found < 0) return -1;
    // Adding the deleted style object back to its collection restores it; the found index is
    // returned as it was.
    if (styles[found]->Deleted()) styles.Add(styles[found]);
    return found;
  }

  static void CopyStyleFlags(const StyleBase& from, StyleBase& to) {
    to.SetHidden(from.Hidden());
    to.SetSemihidden(from.Semihidden());
    to.SetPrimary(from.Primary());
    // A localized name equal to the style name is stored as empty.
    to.SetLocalizedStyleName(from.LocalizedStyleName() == from.StyleName() ? u"" : from.LocalizedStyleName());
  }

  const DocumentModel& source_;
  DocumentModel& target_;
  const bool identity_;
  std::map<int32_t, int32_t> characterFormatting_, paragraphFormatting_, tabs_, frames_, characterStyles_,
      paragraphStyles_, numberingLists_;
  // Target styles still waiting for their next style, each with the source index of that next
  // style.
  std::vector<std::pair<zeda::ParagraphStyle*, int32_t>> pendingNextStyles_;  // target style, source next
  // Set while the pending next styles are being linked, so that nested calls leave the linking to
  // the outer call.
  bool linkingNextStyles_ = false;
};

DocumentModelCopyCommand::DocumentModelCopyCommand(const DocumentModel& source, PieceTable& target,
                                                   DocumentLogPosition targetPosition, DocumentModelCopyOptions options)
    : source_(source), target_(target), targetPosition_(targetPosition), options_(std::move(options)) {}

void DocumentModelCopyCommand::Execute() {
  // The target position may equal the document end, but may not lie past it.
  if (targetPosition_ < 0 || targetPosition_ > target_.GetDocumentEndLogPosition())
    throw ArgumentOutOfRangeException("logPosition");
  // When no story is given, the source's main piece table is copied.
  const PieceTable& source = options_.sourcePieceTable ? *options_.sourcePieceTable : *source_.MainPieceTable();
  DocumentModel& targetModel = *target_.GetDocumentModel();
  const auto& capabilities = targetModel.DocumentCapabilities();
  const bool paragraphsAllowed = capabilities.ParagraphsAllowed();

  // Keeping the source formatting means looking the same: where the translated styles and defaults
  // resolve differently in the target, the source's values become the copy's own formatting.
  const bool keepLooks = &source_ != &targetModel &&
                         options_.formattingCopyOptions == FormattingCopyOptions::KeepSourceFormatting;
  std::vector<SelectionRange> ranges = options_.selectionRanges;
  // With no ranges given, one range covers the whole story.
  if (ranges.empty()) ranges.push_back({0, source.GetDocumentEndLogPosition()});
  std::vector<CopyRange> collected;
  for (const SelectionRange& r : ranges) {
    if (r.start < 0) throw ArgumentOutOfRangeException("logPosition");
    // The document's last paragraph mark is never copied: it cannot be pasted as such, and as a
    // paragraph break it would add an empty paragraph to every paste of a whole document.
    DocumentLogPosition start = std::min(r.start, source.GetDocumentEndLogPosition());
    // The length is added in 64 bits and then clamped, so a large length cannot overflow, and a
    // negative length counts as zero. Example: start 5, length 10, document end 12 gives end 12.
    DocumentLogPosition end = static_cast<DocumentLogPosition>(
        std::min<int64_t>(static_cast<int64_t>(r.start) + std::max(0, r.length), source.GetDocumentEndLogPosition()));
    // Ranges that are empty after clamping are dropped.
    if (end <= start) continue;
    // Every range is collected before anything is inserted, because inserting into the same
    // document would shift the source positions of the later ranges.
    collected.push_back(Collect(source, start, end, capabilities.FieldsAllowed(),
                                capabilities.BookmarksAllowed(), keepLooks));
  }

  std::vector<CopyTable> sourceTables;
  for (const auto& table : source.Tables()) {
    // Tables are recorded before the target changes as well, and tables without rows are left out.
    if (table->RowCount() == 0) continue;
    CopyTable copy{table->GetStartParagraphIndex(), table->GetEndParagraphIndex(), table->PropertiesIndex(),
                   table->GetStyleIndex(), {}};
    for (const auto& row : table->Rows()) {
      CopyTable::Row& r = copy.rows.emplace_back(
          CopyTable::Row{row->PropertiesIndex(), row->TablePropertiesExceptionIndex(), {}});
      for (const auto& cell : row->Cells())
        r.cells.push_back({cell->GetStartParagraphIndex(), cell->GetEndParagraphIndex(), cell->PropertiesIndex(),
                           cell->GetStyleIndex()});
    }
    sourceTables.push_back(std::move(copy));
  }

  // The update scope and the history transaction span every insertion made below.
  DocumentModelUpdateScope update(targetModel);
  HistoryTransaction transaction(targetModel.History());
  DocumentHistory& history = targetModel.History();
  ChunkedStringBuilder& buffer = target_.TextBuffer();
  DocumentLogPosition position = targetPosition_;
  // The first target run of the paste, used for the change notification at the end.
  RunIndex firstChangedRun = -1;
  DocumentModelCopyManager manager(source_, targetModel);
  // With the Always option, the source defaults replace the target's before any content is
  // translated.
  if (options_.defaultPropertiesCopyOptions == DefaultPropertiesCopyOptions::Always)
    manager.CopyDefaultProperties();

  for (CopyRange& range : collected) {
    // A copied table starts a paragraph of its own: text before the position stays out of its
    // first cell.
    if (paragraphsAllowed && !source.MyTables().Empty()) {
      // A paragraph is added only when the range starts a source paragraph that lies in a table
      // cell, and the target position is inside a paragraph.
      const ParagraphIndex sourceFirst = source.FindParagraphIndex(range.start);
      const ParagraphIndex targetAt = target_.FindParagraphIndex(position);
      if (source.Paragraphs()[sourceFirst]->GetLogPosition() == range.start &&
          source.MyTables().GetCell(sourceFirst) && target_.Paragraphs()[targetAt]->GetLogPosition() != position) {
        // The new paragraph's mark is put at position, so the copy starts one character later.
        target_.InsertParagraph(position);
        ++position;
      }
    }
    // Splitting makes position a run boundary, so new runs go between whole runs. r becomes the
    // run that starts there.
    target_.SplitRunAt(position);
    ParagraphIndex p = target_.FindParagraphIndex(position);
    RunIndex r;
    target_.FindRunStartLogPosition(target_.Paragraphs()[p], position, r);
    if (firstChangedRun < 0) firstChangedRun = r;
    std::map<RunIndex, RunIndex> runMap;  // source run -> target run, for field marks
    std::map<ParagraphIndex, ParagraphIndex> paragraphMap;  // source -> target, paragraphs copied whole
    // Text goes to the end of the target buffer, and the run item refers to it by buffer index.
    // Each insertion moves r and position on by what it added.
    auto insertText = [&](const std::u16string& text, const CopyPiece& piece) {
      int32_t start = buffer.Length();
      buffer.Append(text);
      auto item = std::make_unique<TextRunInsertedHistoryItem>(&target_, p, r, start, static_cast<int32_t>(text.size()));
      item->SetFormatting(manager.CharacterProperties(piece.characterPropertiesIndex),
                          manager.CharacterStyle(piece.characterStyleIndex));
      history.Execute(std::move(item));
      ++r;
      position += static_cast<int32_t>(text.size());
    };
    for (CopyPiece& piece : range.pieces) {
      // Every piece gets its target position, skipped ones included, for MapPosition and the look
      // pass.
      piece.targetStart = position;
      switch (piece.kind) {
        case CopyPiece::Kind::Skipped: break;
        case CopyPiece::Kind::Text: insertText(piece.text, piece); break;
        case CopyPiece::Kind::ParagraphMark: {
          // Where paragraphs are not allowed, a mark becomes a space carrying the mark's character
          // formatting.
          if (!paragraphsAllowed) {
            insertText(u" ", piece);
            break;
          }
          // A section break stays one where the target has sections, carrying its section along.
          const bool sectionMark = piece.sourceSection >= 0 && target_.GetIsMain() &&
                                   IsCapabilityAllowed(capabilities.sections);
          // The mark character is appended first, and the item's run points at it by buffer index.
          int32_t start = buffer.Length();
          buffer.Append(sectionMark ? Characters::SectionMark : Characters::ParagraphMark);
          const int32_t paragraphStyle = manager.ParagraphStyle(piece.paragraphStyleIndex);
          const int32_t paragraphProperties = manager.ParagraphProperties(piece.paragraphPropertiesIndex);
          const int32_t tabs = manager.Tabs(piece.tabsIndex);
          // Passing false makes the mark take the translated character formatting instead of
          // inheriting it.
          history.Execute(std::make_unique<ParagraphInsertedHistoryItem>(
              &target_, p, r, start, manager.CharacterProperties(piece.characterPropertiesIndex),
              manager.CharacterStyle(piece.characterStyleIndex), false, sectionMark));
          // The new paragraph object is the copy's: it stays with its item across undo and redo.
          Paragraph* created = target_.Paragraphs()[p];
          // Paragraph p is the one this mark ends: the paragraph indexes, list and level come from
          // the source paragraph.
          created->SetParagraphStyleIndex(paragraphStyle);
          created->SetParagraphPropertiesIndex(paragraphProperties);
          created->SetTabsIndex(tabs);
          if (IsCapabilityAllowed(capabilities.paragraphFrames))
            created->SetFramePropertiesIndex(manager.FrameProperties(piece.framePropertiesIndex));
          created->SetOwnNumberingListIndex(manager.NumberingList(piece.numberingListIndex));
          created->SetListLevelIndex(piece.listLevelIndex);
          // Resetting the merged formatting cache index makes it be worked out again from the new
          // indexes.
          created->SetMergedParagraphFormattingCacheIndex(-1);
          // Source paragraphs copied whole are mapped to their copies for CopyTables.
          if (piece.sourceWholeParagraph >= 0) paragraphMap[piece.sourceWholeParagraph] = p;
          if (sectionMark) {
            // The new section index follows the split, so the section ending at this mark is the
            // one just before it, and that section takes the source section's properties.
            auto* split = history.Execute(std::make_unique<SectionInsertedHistoryItem>(&targetModel, p));
            targetModel.Sections()[split->NewSectionIndex() - 1]->CopyPropertiesFrom(
                *source_.Sections()[piece.sourceSection]);
          }
          // p moves to the paragraph after the mark, while r and position move past the mark run.
          ++p;
          ++r;
          ++position;
          break;
        }
        case CopyPiece::Kind::Object: {
          int32_t start = buffer.Length();
          buffer.Append(piece.text);
          // A fresh clone for each insertion points at the buffer character just appended.
          auto prototype = piece.prototype->Clone(nullptr, start, 1);
          // Note references get their note copied or are cleared, see CopyNoteOfReference.
          if (prototype->Kind() == RunKind::FootNote || prototype->Kind() == RunKind::EndNote) {
            auto& reference = static_cast<FootNoteRunBase&>(*prototype);
            reference.SetNoteIndex(CopyNoteOfReference(reference));
          }
          prototype->SetCharacterPropertiesIndex(manager.CharacterProperties(piece.characterPropertiesIndex));
          prototype->SetCharacterStyleIndex(manager.CharacterStyle(piece.characterStyleIndex));
          history.Execute(std::make_unique<RunObjectInsertedHistoryItem>(&target_, p, r, std::move(prototype)));
          // Object runs are recorded here, and field mark runs land here too. runMap.at below
          // throws for a field whose mark was not inserted.
          runMap[piece.sourceRun] = r;
          ++r;
          ++position;
          break;
        }
      }
    }
    // Fields are added only after every run of the range exists, from mapped run indexes.
    for (const CopyField& f : range.fields) {
      auto* item = history.Execute(std::make_unique<AddFieldHistoryItem>(
          &target_, runMap.at(f.codeStart), runMap.at(f.codeEnd), runMap.at(f.resultEnd)));
      // The field's view, lock and update flags are set after the field item has run.
      Field* field = target_.Fields()[item->FieldIndex()];
      field->SetIsCodeView(f.codeView);
      field->SetLocked(f.locked);
      field->SetDisableUpdate(f.disableUpdate);
    }
    // paragraphMap belongs to this range, so only tables whose ends were both copied whole within
    // this range are rebuilt.
    if (paragraphsAllowed && !sourceTables.empty()) CopyTables(sourceTables, paragraphMap);
    for (const CopyBookmark& b : range.bookmarks) {
      // ValidateBookmarkName may change the name or reject it; an empty result means rejected.
      std::u16string name = targetModel.ValidateBookmarkName(&target_, b.name);
      // A name the target already uses, without name resolution, keeps the target's bookmark.
      if (name.empty() || target_.Bookmarks().FindByName(name)) continue;
      // position is the end of the inserted range here, where MapPosition sends positions past
      // every piece.
      history.Execute(std::make_unique<InsertBookmarkHistoryItem>(&target_, MapPosition(range, b.start, position),
                                                                  MapPosition(range, b.end, position), name));
    }
  }
  // targetEnd_ is the position just past the whole paste.
  targetEnd_ = position;
  if (keepLooks) {
    // Pieces come in document order: the run of each is found by walking on from the last one,
    // not by searching its paragraph, which made copying a long paragraph quadratic.
    RunIndex cursor = -1;
    DocumentLogPosition cursorStart = 0;
    const RunCollection& targetRuns = target_.Runs();
    for (const CopyRange& range : collected) {
      for (const CopyPiece& piece : range.pieces) {
        if (piece.paragraphLook) KeepParagraphLook(target_, piece.targetStart, *piece.paragraphLook);
        if (!piece.characterLook) continue;
        // The cursor is found by search for the first piece, or when a piece lies before it.
        // Otherwise it walks forward from where it is.
        if (cursor < 0 || piece.targetStart < cursorStart) {
          const Paragraph* paragraph = target_.Paragraphs()[target_.FindParagraphIndex(piece.targetStart)];
          cursorStart = target_.FindRunStartLogPosition(paragraph, piece.targetStart, cursor);
          if (cursor < 0) continue;
        }
        // The walk stops at the run holding targetStart, or at the last run.
        while (cursor + 1 < targetRuns.Count() && cursorStart + targetRuns[cursor]->GetLength() <= piece.targetStart) {
          cursorStart += targetRuns[cursor]->GetLength();
          ++cursor;
        }
        KeepCharacterLook(target_, cursor, *piece.characterLook);
      }
    }
  }
  // The last paragraph is removed only when there are more paragraphs than one, the last one holds
  // only its mark, and the paste ended past the document end.
  if (options_.fixLastParagraph) {
    ParagraphIndex last = target_.GetParagraphCount() - 1;
    if (last > 0 && target_.Paragraphs()[last]->Length() == 1 && position > target_.GetDocumentEndLogPosition())
      history.Execute(std::make_unique<RemoveLastParagraphHistoryItem>(&target_));
  }
  targetModel.ResetMerging();
  if (firstChangedRun >= 0) {
    RunIndex last = target_.Runs().Count() - 1;
    // Changes are reported from the first changed run to the last run, with the start clamped so
    // it never passes the end.
    target_.ApplyChanges(DocumentModelChangeType::InsertText, std::min(firstChangedRun, last), last);
  }
}

// Tables whose every paragraph was copied whole come along with their rows, cells and formatting;
// of a table copied in part only the text comes. Outer tables come first, so that a nested copy
// finds its cell.
void DocumentModelCopyCommand::CopyTables(const std::vector<CopyTable>& sourceTables,
                                          const std::map<ParagraphIndex, ParagraphIndex>& paragraphMap) {
  // With no paragraph copied whole, no table can be rebuilt.
  if (paragraphMap.empty()) return;
  DocumentModel& targetModel = *target_.GetDocumentModel();
  DocumentCache& cache = targetModel.Cache();
  const DocumentCache& sourceCache = source_.Cache();
  const bool sameModel = &source_ == &targetModel;
  auto mapped = [&](ParagraphIndex p) {
    auto it = paragraphMap.find(p);
    return it == paragraphMap.end() ? -1 : it->second;
  };
  // In another model, table styles are matched by name only. A style that is absent there gives 0
  // and is not created.
  auto styleIndex = [&](const auto& sourceStyles, const auto& targetStyles, int32_t index) {
    if (sameModel) return index;
    if (index <= 0 || index >= sourceStyles.Count()) return 0;
    return std::max(0, targetStyles.GetStyleIndexByName(sourceStyles[index]->StyleName()));
  };
  auto tableRecord = [&](int32_t index) {
    // Table property records from the source cache are looked up by value in the target's cache.
    return sameModel ? index : cache.TablePropertiesInfoCache().GetItemIndex(TablePropertiesTraits::GetCachedItem(
                                   const_cast<DocumentModel&>(source_), index));
  };
  (void)sourceCache;
  for (const CopyTable& sourceTable : sourceTables) {
    const ParagraphIndex first = mapped(sourceTable.start);
    const ParagraphIndex last = mapped(sourceTable.end);
    // A table whose first or last paragraph was not copied whole is left as text only.
    if (first < 0 || last < 0) continue;
    auto table = std::make_unique<Table>(&target_, nullptr);
    table->SetPropertiesIndexCore(tableRecord(sourceTable.propertiesIndex));
    table->SetStyleIndexCore(styleIndex(source_.TableStyles(), targetModel.TableStyles(), sourceTable.styleIndex));
    for (const CopyTable::Row& sourceRow : sourceTable.rows) {
      auto row = std::make_unique<TableRow>(table.get());
      row->SetPropertiesIndexCore(
          sameModel ? sourceRow.propertiesIndex
                    : cache.TableRowPropertiesInfoCache().GetItemIndex(TableRowPropertiesTraits::GetCachedItem(
                          const_cast<DocumentModel&>(source_), sourceRow.propertiesIndex)));
      row->SetTablePropertiesExceptionIndexCore(tableRecord(sourceRow.exceptionIndex));
      for (const CopyTable::Cell& sourceCell : sourceRow.cells) {
        auto cell = std::make_unique<TableCell>(row.get());
        // Cell boundaries go through the same paragraph map as the table's ends.
        cell->SetStartParagraphIndexCore(mapped(sourceCell.start));
        cell->SetEndParagraphIndexCore(mapped(sourceCell.end));
        cell->SetPropertiesIndexCore(
            sameModel ? sourceCell.propertiesIndex
                      : cache.TableCellPropertiesInfoCache().GetItemIndex(TableCellPropertiesTraits::GetCachedItem(
                            const_cast<DocumentModel&>(source_), sourceCell.propertiesIndex)));
        cell->SetStyleIndexCore(
            styleIndex(source_.TableCellStyles(), targetModel.TableCellStyles(), sourceCell.styleIndex));
        // Cells and rows are appended in source order.
        row->InsertCellCore(row->CellCount(), std::move(cell));
      }
      table->InsertRowCore(table->RowCount(), std::move(row));
    }
    // The finished table goes into the target through one history item.
    targetModel.History().Execute(std::make_unique<CreateTableHistoryItem>(&target_, std::move(table)));
  }
}

// A reference copied into a note's text points at no note, unless it is the copied note's own; one
// copied elsewhere gets a new note holding a copy of its note's story.
int32_t DocumentModelCopyCommand::CopyNoteOfReference(const FootNoteRunBase& reference) {
  const int32_t sourceIndex = reference.NoteIndex();
  if (target_.GetIsNote())
    return sourceIndex >= 0 && sourceIndex == options_.sourceNoteIndex ? options_.targetNoteIndex : -1;
  const bool endNote = reference.Kind() == RunKind::EndNote;
  const PieceTable* sourceStory = nullptr;
  // An index outside the source's notes leaves no story, and the reference then gets -1.
  if (endNote && sourceIndex >= 0 && static_cast<size_t>(sourceIndex) < source_.EndNotes().size())
    sourceStory = source_.EndNotes()[static_cast<size_t>(sourceIndex)]->GetPieceTable();
  if (!endNote && sourceIndex >= 0 && static_cast<size_t>(sourceIndex) < source_.FootNotes().size())
    sourceStory = source_.FootNotes()[static_cast<size_t>(sourceIndex)]->GetPieceTable();
  if (!sourceStory) return -1;
  DocumentModel& targetModel = *target_.GetDocumentModel();
  // A new note is added to the target, and a nested command fills its story from position 0.
  const int32_t targetIndex = endNote ? targetModel.AddEndNote() : targetModel.AddFootNote();
  PieceTable& targetStory = endNote ? *targetModel.EndNotes()[static_cast<size_t>(targetIndex)]->GetPieceTable()
                                    : *targetModel.FootNotes()[static_cast<size_t>(targetIndex)]->GetPieceTable();
  DocumentModelCopyOptions options;
  options.sourcePieceTable = sourceStory;
  options.sourceNoteIndex = sourceIndex;
  options.targetNoteIndex = targetIndex;
  options.formattingCopyOptions = options_.formattingCopyOptions;
  // The nested options carry the note pair, so references inside the note's own story point at the
  // new note, and the formatting option goes along.
  DocumentModelCopyCommand(source_, targetStory, 0, options).Execute();
  return targetIndex;
}

void CopyStory(const PieceTable& source, PieceTable& target) {
  DocumentModel& targetModel = *target.GetDocumentModel();
  // The update scope wraps both the copy and the formatting fix below.
  DocumentModelUpdateScope update(targetModel);
  DocumentModelCopyOptions options;
  options.sourcePieceTable = &source;
  // The whole source story is copied to the start of the target.
  DocumentModelCopyCommand(*source.GetDocumentModel(), target, 0, options).Execute();
  // The last mark is not copied; within one document its paragraph's formatting can be taken over.
  if (source.GetDocumentModel() == &targetModel) {
    // The formatting state of the source's last paragraph is given to the target's last paragraph
    // when the two differ.
    const ParagraphIndex last = target.GetParagraphCount() - 1;
    const Paragraph::FormattingState wanted = source.Paragraphs()[source.GetParagraphCount() - 1]->GetFormattingState();
    if (target.Paragraphs()[last]->GetFormattingState() != wanted)
      targetModel.History().Execute(std::make_unique<ParagraphFormattingStateHistoryItem>(&target, last, wanted));
  }
}

std::unique_ptr<DocumentModel> CreateDocumentModelFromRanges(const DocumentModel& source,
                                                             const std::vector<SelectionRange>& ranges) {
  auto model = std::make_unique<DocumentModel>();
  // The model is filled between BeginSetContent and EndSetContent. On failure EndSetContent still
  // runs, and then the exception is rethrown.
  model->BeginSetContent();
  try {
    DocumentModelCopyOptions options;
    options.selectionRanges = ranges;
    // Source defaults are always copied, and destination styles are used, so the look pass stays
    // off.
    options.defaultPropertiesCopyOptions = DefaultPropertiesCopyOptions::Always;
    options.formattingCopyOptions = FormattingCopyOptions::UseDestinationStyles;
    DocumentModelCopyCommand(source, *model->MainPieceTable(), 0, options).Execute();
  } catch (...) {
    model->EndSetContent(DocumentModelChangeType::LoadNewDocument, false);
    throw;
  }
  model->EndSetContent(DocumentModelChangeType::LoadNewDocument, false);
  return model;
}

void PieceTable::InsertDocumentModelContent(const DocumentModel& source, DocumentLogPosition logPosition,
                                            const DocumentModelCopyOptions& options) {
  // Runs one copy command into this table at logPosition.
  DocumentModelCopyCommand(source, *this, logPosition, options).Execute();
}

void PieceTable::InsertDocumentModelContent(const DocumentModel& source, DocumentLogPosition logPosition) {
  InsertDocumentModelContent(source, logPosition, DocumentModelCopyOptions());
}

}  // namespace zeda
