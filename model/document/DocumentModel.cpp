/*
 * Implements the document, which owns the main story, the header, footer, note and comment stories
 * with their piece tables, the sections, the formatting state and the history. Edits run inside
 * nested Begin/EndUpdate calls. The outermost begin creates deferred changes that collect actions,
 * and the outermost end splits runs by charset, closes the history transaction and raises the
 * events once. Piece table structure notifications pass through StructureForwarder to those
 * deferred changes and to the registered listeners. Loading is bracketed by BeginSetContent and
 * EndSetContent (or AbandonSetContent), which install a history that records nothing and restore a
 * normal one at the end.
 */
#include "model/document/DocumentModel.h"

#include "model/numbering/NumberingLists.h"
#include "model/sections/SectionHistoryItems.h"
#include "model/sections/SectionModifiers.h"

#include <algorithm>
#include <cmath>
#include <clocale>
#include <string>
#include <unordered_set>

#include "model/formatting/DocumentCache.h"
#include "model/core/Exceptions.h"
#include "model/text/PieceTable.h"
#include "model/formatting/PropertyObjects.h"
#include "model/styles/Styles.h"
#include "model/tables/TableStyles.h"
#include "model/fields/DocumentVariables.h"
#include "model/fields/FieldCalculatorService.h"
#include "model/fields/FieldUpdater.h"

namespace zeda {

// Passes a piece table's notifications on to the deferred changes and the registered listeners,
// except while a document is being loaded (intervals are recomputed once at the end instead).
class DocumentModel::StructureForwarder final : public IDocumentModelStructureChangedListener {
 public:
  explicit StructureForwarder(DocumentModel* model) : model_(model) {}

  template <typename F>
  void Forward(F&& f) {
    // While loading, notifications are dropped unless ForceNotifyStructureChanged is set.
    // Otherwise the deferred changes hear first, then the listeners in the order they were added.
    if (model_->isSetContentMode_ && !model_->forceNotifyStructureChanged_) return;
    if (model_->deferredChanges_) f(*model_->deferredChanges_);
    for (auto* listener : model_->structureListeners_) f(*listener);
  }

  void OnParagraphInserted(PieceTable* pt, SectionIndex s, ParagraphIndex p, RunIndex r, TableCell* c, bool m,
                           ParagraphIndex a, int32_t id) override {
    // Each override only repackages its arguments for Forward; none of them inspects the change
    // itself.
    Forward([&](auto& l) { l.OnParagraphInserted(pt, s, p, r, c, m, a, id); });
  }
  void OnParagraphRemoved(PieceTable* pt, SectionIndex s, ParagraphIndex p, RunIndex r, int32_t id) override {
    Forward([&](auto& l) { l.OnParagraphRemoved(pt, s, p, r, id); });
  }
  void OnParagraphMerged(PieceTable* pt, SectionIndex s, ParagraphIndex p, RunIndex r, int32_t id) override {
    Forward([&](auto& l) { l.OnParagraphMerged(pt, s, p, r, id); });
  }
  void OnRunInserted(PieceTable* pt, ParagraphIndex p, RunIndex r, int32_t len, int32_t id) override {
    Forward([&](auto& l) { l.OnRunInserted(pt, p, r, len, id); });
  }
  void OnRunRemoved(PieceTable* pt, ParagraphIndex p, RunIndex r, int32_t len, int32_t id) override {
    Forward([&](auto& l) { l.OnRunRemoved(pt, p, r, len, id); });
  }
  void OnRunSplit(PieceTable* pt, ParagraphIndex p, RunIndex r, int32_t o) override {
    Forward([&](auto& l) { l.OnRunSplit(pt, p, r, o); });
  }
  void OnRunJoined(PieceTable* pt, ParagraphIndex p, RunIndex r, int32_t o, int32_t t) override {
    Forward([&](auto& l) { l.OnRunJoined(pt, p, r, o, t); });
  }
  void OnRunMerged(PieceTable* pt, ParagraphIndex p, RunIndex r, int32_t d) override {
    Forward([&](auto& l) { l.OnRunMerged(pt, p, r, d); });
  }
  void OnRunUnmerged(PieceTable* pt, ParagraphIndex p, RunIndex r, int32_t d) override {
    Forward([&](auto& l) { l.OnRunUnmerged(pt, p, r, d); });
  }
  void OnFieldRemoved(PieceTable* pt, int32_t f) override { Forward([&](auto& l) { l.OnFieldRemoved(pt, f); }); }
  void OnFieldInserted(PieceTable* pt, int32_t f) override { Forward([&](auto& l) { l.OnFieldInserted(pt, f); }); }
  void OnBeginMultipleRunSplit(PieceTable* pt) override { Forward([&](auto& l) { l.OnBeginMultipleRunSplit(pt); }); }
  void OnEndMultipleRunSplit(PieceTable* pt) override { Forward([&](auto& l) { l.OnEndMultipleRunSplit(pt); }); }

 private:
  // Non-owning: the model owns this forwarder, so the forwarder never outlives the model it points
  // at.
  DocumentModel* model_;
};

namespace {
// Runs a callback with the update machinery marked as busy, so nested Begin/EndUpdate are ignored.
class CallbackScope {
 public:
  // The flag's previous value is saved and restored on exit. Nested scopes, or a handler that
  // throws, therefore leave the flag as it was before.
  explicit CallbackScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
  ~CallbackScope() { flag_ = previous_; }

 private:
  bool& flag_;
  bool previous_;
};
}  // namespace

// Formatting state comes first because the main story is built only after styles and defaults
// exist. The history kind is chosen from the capabilities as they stand at construction.
DocumentModel::DocumentModel() : structureForwarder_(std::make_unique<StructureForwarder>(this)) {
  CreateFormattingState();
  auto main = std::make_unique<MainContentType>(this);
  mainContentType_ = main.get();
  contentTypes_.push_back(std::move(main));
  activePieceTable_ = mainContentType_->GetPieceTable();
  // A document always holds at least one section; ClearDocument restores this after clearing.
  sections_.Add(std::make_unique<Section>(this, 0, 0));
  InstallHistory(CreateNormalHistory());
  TakeCultureSeparators();
  variables_ = std::make_unique<DocumentVariableCollection>();
  services_.AddService<IFieldCalculatorService>(std::make_shared<FieldCalculatorService>());
}

// isDestroying_ is set before anything is released. Deferred changes and history go before the
// stories their items refer to, and stories go before the formatting state. The cache goes last,
// because styles and property objects refer to it.
DocumentModel::~DocumentModel() {
  isDestroying_ = true;
  deferredChanges_.reset();
  history_.reset();
  comments_.clear();
  numberingLists_.clear();
  abstractNumberingLists_.clear();
  endNotes_.clear();
  footNotes_.clear();
  footers_.clear();
  headers_.clear();
  contentTypes_.clear();
  defaultTableProperties_.reset();
  defaultTableRowProperties_.reset();
  defaultTableCellProperties_.reset();
  tableCellStyles_.reset();
  tableStyles_.reset();
  defaultCharacterProperties_.reset();
  defaultParagraphProperties_.reset();
  styleLinkManager_.reset();
  paragraphStyles_.reset();
  characterStyles_.reset();
  cache_.reset();
}

IDocumentModelStructureChangedListener& DocumentModel::StructureListener() noexcept { return *structureForwarder_; }

// Null while the document is being made: the styles and defaults come before the stories.
PieceTable* DocumentModel::MainPieceTable() const noexcept {
  return mainContentType_ ? mainContentType_->GetPieceTable() : nullptr;
}

void DocumentModel::SetActivePieceTable(PieceTable* pieceTable, Section* section) {
  if (!pieceTable) throw ArgumentNilException("pieceTable");
  // Checks run in order: null, a piece table of another document, a section given with the main
  // text, a section not in this document, then a header or footer that does not belong to the
  // section.
  if (pieceTable->GetDocumentModel() != this) throw ArgumentException("pieceTable", "not a story of this document");
  if (pieceTable->GetIsMain() && section) throw ArgumentException("section", "the main text has no section");
  SectionIndex sectionIndex = -1;
  if (section) {
    // Linear search over every section; with distinct section pointers at most one index matches.
    for (int32_t i = 0; i < sections_.Count(); ++i)
      if (sections_[i] == section) sectionIndex = i;
    if (sectionIndex < 0) throw ArgumentException("section", "not a section of this document");
  }
  if (pieceTable->GetIsHeaderFooter()) {
    // The static cast relies on GetIsHeaderFooter: the content type of such a piece table is a
    // header or footer.
    auto* headerFooter = static_cast<SectionHeaderFooterBase*>(pieceTable->GetContentType());
    if (!section || !headerFooter->BelongsTo(*section))
      throw ArgumentException("pieceTable", "the header or footer does not belong to the section");
  }
  activePieceTable_ = pieceTable;
  // Only a header or footer keeps its section index. For notes and comments, a section that is
  // given is validated but not kept, and the index stays -1.
  activeSectionIndex_ = pieceTable->GetIsHeaderFooter() ? sectionIndex : -1;
  // The change is recorded only inside an update; outside one it is not announced.
  if (deferredChanges_)
    deferredChanges_->AddActions(static_cast<uint32_t>(DocumentModelChangeAction::ActivePieceTableChanged));
}

namespace {
template <typename T>
int32_t AddStory(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> story) {
  // The returned index is the new size minus one, so adding to a list of two headers returns 2.
  // Stories are only appended here, so indices already held by sections and reference runs stay
  // valid.
  list.push_back(std::move(story));
  return static_cast<int32_t>(list.size()) - 1;
}
}  // namespace

int32_t DocumentModel::AddHeader(HeaderFooterType type) {
  return AddStory(headers_, std::make_unique<SectionHeader>(this, type));
}
int32_t DocumentModel::AddFooter(HeaderFooterType type) {
  return AddStory(footers_, std::make_unique<SectionFooter>(this, type));
}
int32_t DocumentModel::AddFootNote() { return AddStory(footNotes_, std::make_unique<FootNote>(this)); }
int32_t DocumentModel::AddEndNote() { return AddStory(endNotes_, std::make_unique<EndNote>(this)); }
int32_t DocumentModel::AddComment() { return AddStory(comments_, std::make_unique<CommentContentType>(this)); }

void DocumentModel::ApplySectionFormatting(DocumentLogPosition logPositionStart, int32_t length,
                                           const SectionPropertyModifierBase& modifier) {
  zeda::ApplySectionFormatting(*this, logPositionStart, length, modifier);
}

SectionIndex DocumentModel::InsertSection(DocumentLogPosition logPosition) {
  PieceTable& main = *MainPieceTable();
  // The end position itself is accepted, so a break can follow the last character.
  if (logPosition < 0 || logPosition > main.GetDocumentEndLogPosition()) throw ArgumentOutOfRangeException("logPosition");
  // With sections switched off, the method returns -1 without opening an update or a transaction.
  if (!IsCapabilityAllowed(documentCapabilities_.sections)) return -1;
  // The update scope is declared before the transaction, so the transaction closes first, while
  // the update is still open.
  DocumentModelUpdateScope update(*this);
  HistoryTransaction transaction(*history_);
  // The paragraph index is taken before the section paragraph is inserted, so it is the paragraph
  // the position lay in before the change.
  const ParagraphIndex p = main.FindParagraphIndex(logPosition);
  main.InsertSectionParagraph(logPosition);
  // The item runs inside the transaction, so one undo takes back both the mark and the section
  // split. Its result is the index of the section after the mark.
  return history_->Execute(std::make_unique<SectionInsertedHistoryItem>(this, p))->NewSectionIndex();
}

namespace {
// The note's story starts with a reference to the note itself, where its number is shown.
template <typename NoteList>
int32_t InsertNote(DocumentModel& model, DocumentLogPosition logPosition, bool endNote, NoteList& notes,
                   int32_t (DocumentModel::*add)()) {
  PieceTable& main = *model.MainPieceTable();
  if (logPosition < 0 || logPosition > main.GetDocumentEndLogPosition()) throw ArgumentOutOfRangeException("logPosition");
  const auto& capabilities = model.DocumentCapabilities();
  if (!IsCapabilityAllowed(endNote ? capabilities.endNotes : capabilities.footNotes)) return -1;
  DocumentModelUpdateScope update(model);
  HistoryTransaction transaction(model.History());
  // The add member is passed as a pointer so one template serves both note kinds. The index comes
  // from the list it appended to, which is the same list read on the next line.
  const int32_t index = (model.*add)();
  PieceTable& story = *notes[static_cast<size_t>(index)]->GetPieceTable();
  if (endNote) {
    // The story's own reference goes at position 0, before any of its text. Both reference runs
    // carry the same note index.
    story.InsertEndNoteRun(0, index);
    main.InsertEndNoteRun(logPosition, index);
  } else {
    story.InsertFootNoteRun(0, index);
    main.InsertFootNoteRun(logPosition, index);
  }
  return index;
}
}  // namespace

int32_t DocumentModel::InsertFootNote(DocumentLogPosition logPosition) {
  return InsertNote(*this, logPosition, false, footNotes_, &DocumentModel::AddFootNote);
}

int32_t DocumentModel::InsertEndNote(DocumentLogPosition logPosition) {
  return InsertNote(*this, logPosition, true, endNotes_, &DocumentModel::AddEndNote);
}

DocumentModel::NoteReferences DocumentModel::GetNoteReferences() const {
  // Both vectors are sized to the note lists with every entry false, so a note whose reference was
  // deleted reads false.
  NoteReferences references{std::vector<bool>(footNotes_.size()), std::vector<bool>(endNotes_.size())};
  // With no notes, the walk over the main text is skipped.
  if (footNotes_.empty() && endNotes_.empty()) return references;
  const PieceTable* main = MainPieceTable();
  // Visits every run of the main text once; runs in other stories are never looked at.
  main->Runs().ForEach(0, main->Runs().Count() - 1, [&](RunIndex, TextRunBase* run) {
    const RunKind kind = run->Kind();
    // Other run kinds are skipped. Both reference kinds are read through their common base to get
    // the note index.
    if (kind != RunKind::FootNote && kind != RunKind::EndNote) return;
    std::vector<bool>& list = kind == RunKind::FootNote ? references.footNotes : references.endNotes;
    const int32_t index = static_cast<const FootNoteRunBase*>(run)->NoteIndex();
    // A reference whose index lies outside its list is ignored rather than marked.
    if (index >= 0 && static_cast<size_t>(index) < list.size()) list[static_cast<size_t>(index)] = true;
  });
  return references;
}

std::vector<PieceTable*> DocumentModel::GetPieceTables(bool includeUnreferenced) const {
  std::vector<PieceTable*> result;
  // The result is empty while the main story does not exist yet.
  if (!MainPieceTable()) return result;
  result.push_back(MainPieceTable());
  // Sections share stories, and there may be thousands of either.
  std::unordered_set<const PieceTable*> added{MainPieceTable()};
  auto addOnce = [&](ContentTypeBase* story) {
    PieceTable* table = story->GetPieceTable();
    // insert reports true only for a piece table not seen before, so only those are appended.
    if (added.insert(table).second) result.push_back(table);
  };
  constexpr HeaderFooterType kTypes[] = {HeaderFooterType::First, HeaderFooterType::Odd, HeaderFooterType::Even};
  // An index below zero or past the end means no story is set for that type, and it is skipped.
  auto validIndex = [](int32_t index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; };
  for (int32_t s = 0; s < sections_.Count(); ++s) {
    const Section& section = *sections_[s];
    for (auto type : kTypes)
      if (int32_t i = section.GetInnerHeaderIndex(type); validIndex(i, headers_.size()))
        addOnce(headers_[static_cast<size_t>(i)].get());
    for (auto type : kTypes)
      if (int32_t i = section.GetInnerFooterIndex(type); validIndex(i, footers_.size()))
        addOnce(footers_[static_cast<size_t>(i)].get());
  }
  if (includeUnreferenced) {
    // Headers and footers no section holds any more still hold text that clearing and field
    // processing must reach.
    for (auto& header : headers_) addOnce(header.get());
    for (auto& footer : footers_) addOnce(footer.get());
  }
  // The unreferenced mode skips the walk of the main text and takes every note. Otherwise only
  // notes with a reference run in the main text are listed.
  const NoteReferences references = includeUnreferenced ? NoteReferences{} : GetNoteReferences();
  for (size_t i = 0; i < footNotes_.size(); ++i)
    if (includeUnreferenced || references.footNotes[i]) addOnce(footNotes_[i].get());
  for (size_t i = 0; i < endNotes_.size(); ++i)
    if (includeUnreferenced || references.endNotes[i]) addOnce(endNotes_[i].get());
  // Comments are listed in both modes.
  for (auto& comment : comments_) addOnce(comment.get());
  return result;
}

bool DocumentModel::IsEmpty() const {
  // Only the first section's headers and footers are checked. This is enough because more than one
  // section already makes the document count as not empty.
  if (!MainPieceTable()->GetIsEmpty() || sections_.Count() != 1) return false;
  constexpr HeaderFooterType kTypes[] = {HeaderFooterType::First, HeaderFooterType::Odd, HeaderFooterType::Even};
  const Section& section = *sections_.First();
  for (auto type : kTypes) {
    int32_t h = section.GetInnerHeaderIndex(type);
    // An out-of-range index counts as no header. A header whose story is empty does not make the
    // document non-empty.
    if (h >= 0 && static_cast<size_t>(h) < headers_.size() && !headers_[static_cast<size_t>(h)]->GetPieceTable()->GetIsEmpty())
      return false;
    int32_t f = section.GetInnerFooterIndex(type);
    if (f >= 0 && static_cast<size_t>(f) < footers_.size() && !footers_[static_cast<size_t>(f)]->GetPieceTable()->GetIsEmpty())
      return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Updates

void DocumentModel::BeginUpdate() {
  // Inside an update callback, begin and end are ignored, so event handlers cannot nest or close
  // the update that raised them.
  if (inUpdateCallback_) return;
  // The outermost level opens two transactions, one in OnFirstBeginUpdate and one below. Each
  // EndUpdate closes one, and OnLastEndUpdate closes the extra one.
  if (updateLevel_ == 0) {
    OnFirstBeginUpdate();
  }
  history_->BeginTransaction();
  ++updateLevel_;
}

void DocumentModel::OnFirstBeginUpdate() {
  {
    // Handlers of onBeginDocumentUpdate_ run before the deferred changes exist; the scope turns
    // their own Begin/EndUpdate calls into no-ops.
    CallbackScope scope(inUpdateCallback_);
    onBeginDocumentUpdate_.Raise();
  }
  // Each outermost update gets a new collector, which is given the current loading mode.
  deferredChanges_ = std::make_unique<DocumentModelDeferredChanges>(this);
  deferredChanges_->SetIsSetContentMode(isSetContentMode_);
  history_->BeginTransaction();
}

void DocumentModel::EndUpdate() {
  // An unbalanced EndUpdate at level zero does nothing.
  if (inUpdateCallback_ || updateLevel_ == 0) return;
  history_->EndTransaction();
  if (--updateLevel_ == 0) OnLastEndUpdate();
}

// Cancelling closes the update exactly like EndUpdate; nothing already recorded is rolled back.
void DocumentModel::CancelUpdate() { EndUpdate(); }

void DocumentModel::OnLastEndUpdate() {
  // The whole end of the update runs as a callback, so handlers of the events below cannot open or
  // close updates.
  CallbackScope scope(inUpdateCallback_);
  auto* changes = deferredChanges_.get();
  // Runs whose text or font changed are split where their font lacks a character. The splits and
  // font changes belong to this update's transaction, so one undo takes them back with the text.
  auto& toSplit = changes->RunIndicesForSplit();
  // Undo and redo put back runs exactly as they were; splitting them again would not be recorded
  // and would leave the document other than the history remembers it.
  if (!history_ || history_->IsHistoryDisabled()) toSplit.clear();
  // Takes one piece table at a time. Its set is moved out and the entry erased before splitting,
  // so requests the split adds cannot invalidate the entry being processed.
  while (!toSplit.empty()) {
    auto first = toSplit.begin();
    PieceTable* pieceTable = first->first;
    const std::set<RunIndex> runIndices = std::move(first->second);
    toSplit.erase(first);
    SplitRunsByCharset(pieceTable, runIndices);
    // The fonts given here cover what they were chosen for: what they add needs no second pass.
    toSplit.erase(pieceTable);
  }
  // Content changed is published only when the transaction recorded something and the collected
  // actions do not suppress it.
  if (history_->HasChangesInCurrentTransaction() &&
      !HasAction(changes->ChangeActions(),
                 DocumentModelChangeAction::SuppressRaiseContentChangedCalculationByCurrentTransactionChanges))
    changes->AddActions(static_cast<uint32_t>(DocumentModelChangeAction::RaiseContentChanged));
  DocumentUpdateCompleteEventArgs args{changes};
  // Raised before the transaction closes, so changes its handlers make are still inside this
  // update's transaction.
  onBeforeEndDocumentUpdate_.Raise(args);
  history_->EndTransaction();
  // Actions are read after the transaction ends. A modified state changed by closing it has by
  // then been added through OnHistoryModifiedChanged, so it is published too.
  DocumentModelChangeActions actions = changes->ChangeActions();
  if (HasAction(actions, DocumentModelChangeAction::RaiseModifiedChanged)) onModifiedChanged_.Raise();
  if (HasAction(actions, DocumentModelChangeAction::RaiseDocumentProtectionChanged))
    onDocumentProtectionChanged_.Raise();
  if (HasAction(actions, DocumentModelChangeAction::RaiseContentChanged)) {
    onInnerContentChanged_.Raise();
    onContentChanged_.Raise();
  }
  onEndDocumentUpdate_.Raise(args);
  onAfterEndDocumentUpdate_.Raise(args);
  // The collector lives until every handler has run; the next outermost BeginUpdate creates a new
  // one.
  deferredChanges_.reset();
}

void DocumentModel::ApplyChanges(PieceTable* pieceTable, DocumentModelChangeType changeType, RunIndex startRunIndex,
                                 RunIndex endRunIndex) {
  ApplyChangesCore(pieceTable, ChangeActionsFor(changeType), startRunIndex, endRunIndex);
}

void DocumentModel::ApplyChangesCore(PieceTable* pieceTable, DocumentModelChangeActions actions,
                                     RunIndex startRunIndex, RunIndex endRunIndex) {
  // Outside an update nothing is recorded, and an empty action set is ignored.
  if (!deferredChanges_ || actions == 0) return;
  deferredChanges_->ApplyChangesCore(pieceTable, actions, startRunIndex, endRunIndex);
}

// ---------------------------------------------------------------------------------------------
// History

std::unique_ptr<DocumentHistory> DocumentModel::CreateNormalHistory() {
  // The history kind follows the undo capability at the moment of creation. A later change of the
  // capability takes effect at the next install: construction, load end or a failed load.
  if (documentCapabilities_.UndoAllowed()) return std::make_unique<EditorDocumentHistory>(this);
  return std::make_unique<DisabledHistory>(this);
}

void DocumentModel::InstallHistory(std::unique_ptr<DocumentHistory> history) {
  // The last inserted run's item belongs to the history being replaced.
  ResetMerging();
  history_ = std::move(history);
  // The callbacks hold a pointer to this model, so the history must not outlive it.
  history_->onModifiedChanged_ = [this] { OnHistoryModifiedChanged(); };
  history_->onOperationCompleted_ = [this] { OnHistoryOperationCompleted(); };
}

void DocumentModel::OnHistoryModifiedChanged() {
  // Outside any update the event is raised at once. Inside one it is recorded and raised by
  // OnLastEndUpdate.
  if (updateLevel_ == 0 && !deferredChanges_)
    onModifiedChanged_.Raise();
  else if (deferredChanges_)
    deferredChanges_->AddActions(static_cast<uint32_t>(DocumentModelChangeAction::RaiseModifiedChanged));
}

void DocumentModel::OnHistoryOperationCompleted() {
  if (updateLevel_ == 0 && !deferredChanges_) {
    onInnerContentChanged_.Raise();
    onContentChanged_.Raise();
  } else if (deferredChanges_) {
    deferredChanges_->AddActions(static_cast<uint32_t>(DocumentModelChangeAction::RaiseContentChanged));
  }
}

// ---------------------------------------------------------------------------------------------
// Loading and clearing

void DocumentModel::BeginSetContent() {
  // Loads do not nest: a second BeginSetContent throws before anything changes.
  if (isSetContentMode_) throw InternalException("loading is already in progress");
  // The update is opened before the flag is set, so the collector created by BeginUpdate is told
  // of the mode on the next lines.
  BeginUpdate();
  isSetContentMode_ = true;
  if (deferredChanges_) deferredChanges_->SetIsSetContentMode(true);
  try {
    // An empty history is installed first, so neither the clearing nor the load is recorded.
    InstallHistory(std::make_unique<EmptyHistory>(this));
    ClearDocument();
    activePieceTable_ = MainPieceTable();
    activeSectionIndex_ = -1;
    onInnerDocumentCleared_.Raise();
    onDocumentCleared_.Raise();
  } catch (...) {
    // Nobody will call EndSetContent for a load that never began: leave neither the loading mode
    // nor the update open.
    LeaveSetContent();
    throw;
  }
}

void DocumentModel::LeaveSetContent() noexcept {
  // A fresh history either way: nothing of a failed load may be undone.
  try {
    // Failures are swallowed because this method is noexcept and runs from a destructor and from
    // catch blocks.
    InstallHistory(CreateNormalHistory());
  } catch (...) {
  }
  isSetContentMode_ = false;
  if (deferredChanges_) deferredChanges_->SetIsSetContentMode(false);
  try {
    EndUpdate();
  } catch (...) {
  }
}

void DocumentModel::EndSetContent(DocumentModelChangeType changeType, bool updateFields,
                                  const FieldUpdateOnLoadOptions& fieldUpdateOptions) {
  if (!isSetContentMode_) throw InternalException("no loading in progress");
  // Whatever fails below, the document must leave the loading mode and its update.
  struct Leave {
    // Runs on every exit. After success the flag is already false, so only an exception thrown
    // before the flag is cleared below reaches LeaveSetContent.
    DocumentModel* model;
    ~Leave() {
      if (model->isSetContentMode_) model->LeaveSetContent();
    }
  } leave{this};
  // Unreferenced stories are included, so headers no section holds and notes without a reference
  // are prepared as well.
  for (PieceTable* pieceTable : GetPieceTables(true)) {
    if (documentCapabilities_.fields == DocumentCapability::Disabled) pieceTable->ProcessFieldsRecursive();
    // Once for the whole loaded text, not run by run as it came in.
    SplitAllRunsByCharset(pieceTable);
    // Structure notifications were dropped while loading, so each story recomputes its intervals
    // once here.
    pieceTable->UpdateIntervals();
  }
  // Before the fresh history, so the refreshed results do not count as a change of the document.
  if (updateFields && documentCapabilities_.fields != DocumentCapability::Disabled)
    UpdateFields(UpdateFieldOperationType::Load, &fieldUpdateOptions);
  // Normal history is installed only after all load-time work, so undo starts from the loaded
  // document.
  InstallHistory(CreateNormalHistory());
  PieceTable* main = MainPieceTable();
  // Publishes the load as one change over the whole main text; the caller chooses the kind of
  // change.
  ApplyChanges(main, changeType, 0, main->Runs().Count() - 1);
  // The flag is cleared before EndUpdate, so the last end of the update runs outside loading mode
  // and the Leave guard then has nothing to do.
  isSetContentMode_ = false;
  if (deferredChanges_) deferredChanges_->SetIsSetContentMode(false);
  EndUpdate();
}

void DocumentModel::AbandonSetContent() {
  // Outside a load the call does nothing.
  if (!isSetContentMode_) return;
  try {
    // Clearing again drops whatever the failed load had read. If the clear itself throws, the load
    // is still closed before the exception is rethrown.
    ClearDocument();
  } catch (...) {
    LeaveSetContent();
    throw;
  }
  // EndSetContent then finishes as for a new empty document, without updating fields.
  EndSetContent(DocumentModelChangeType::CreateEmptyDocument, false);
}

void DocumentModel::ClearDocument() {
  // Recorded items point into the content about to go; undoing one would corrupt the new document.
  history_->Clear();
  ClearDocumentCore();
  // ClearDocumentCore leaves no sections. One empty paragraph and one new section restore the
  // minimum the rest of the model expects.
  MainPieceTable()->CreateEmptyParagraph();
  sections_.Add(std::make_unique<Section>(this, 0, 0));
}

void DocumentModel::ClearDocumentCore() {
  // The main piece table object is kept, so pointers to it stay valid. The other stories are
  // destroyed with their lists below.
  MainPieceTable()->ClearCore();
  activePieceTable_ = MainPieceTable();
  activeSectionIndex_ = -1;
  sections_.Clear();
  headers_.clear();
  footers_.clear();
  footNotes_.clear();
  endNotes_.clear();
  comments_.clear();
  numberingListStyles_.clear();
  if (variables_) variables_->Clear();
  extendedProperties_ = ExtendedDocumentProperties();
  htmlSettings_ = zeda::WebSettings();
  numberingLists_.clear();
  abstractNumberingLists_.clear();
  // The number separators are read from the process locale again.
  TakeCultureSeparators();
  documentProperties_ = zeda::DocumentProperties();
  // The formatting state is rebuilt last, from scratch, so references into the old cache, styles
  // or defaults become invalid.
  CreateFormattingState();
}

namespace {
// The document defaults: a change resets every resolved formatting and reaches the whole text.
class DefaultPropertiesOwner final : public IPropertiesOwner {
 public:
  // slot points at one of the model's default index fields. The owner reads and writes the index
  // there, and every clone shares the same field.
  DefaultPropertiesOwner(DocumentModel* model, int32_t* slot) : model_(model), slot_(slot) {}
  DocumentModel* GetDocumentModel() const override { return model_; }
  PieceTable* GetPieceTable() const override { return model_->MainPieceTable(); }
  int32_t GetPropertiesIndex() const override { return *slot_; }
  void SetPropertiesIndex(int32_t index) override {
    *slot_ = index;
    // A new default index changes what every run and paragraph resolves to, so all merged
    // formatting caches are dropped.
    model_->ResetMergedFormattingCaches();
  }
  void ApplyChanges(DocumentModelChangeActions actions) override {
    // Each story, including unreferenced ones, gets the actions over its whole run range, from 0
    // to Count-1.
    for (PieceTable* table : model_->GetPieceTables(true))
      table->ApplyChangesCore(actions, 0, table->Runs().Count() - 1);
  }
  std::unique_ptr<IPropertiesOwner> Clone() const override {
    return std::make_unique<DefaultPropertiesOwner>(model_, slot_);
  }

 private:
  DocumentModel* model_;
  int32_t* slot_;
};
}  // namespace

void DocumentModel::CreateFormattingState() {
  // The old styles' property objects refer to the old cache: drop them before it.
  protectionProperties_.reset();
  defaultTableProperties_.reset();
  defaultTableRowProperties_.reset();
  defaultTableCellProperties_.reset();
  tableCellStyles_.reset();
  tableStyles_.reset();
  defaultCharacterProperties_.reset();
  defaultParagraphProperties_.reset();
  styleLinkManager_.reset();
  paragraphStyles_.reset();
  characterStyles_.reset();
  cache_ = std::make_unique<DocumentCache>();
  // Character and paragraph defaults start at the cache's default formatting entries. Table, row
  // and cell defaults start at index 0.
  defaultCharacterPropertiesIndex_ = CharacterFormattingCache::DefaultCharacterFormattingIndex;
  defaultParagraphPropertiesIndex_ = ParagraphFormattingCache::DefaultParagraphFormattingIndex;
  defaultCharacterProperties_ = std::make_unique<CharacterProperties>(
      std::make_unique<DefaultPropertiesOwner>(this, &defaultCharacterPropertiesIndex_));
  defaultParagraphProperties_ = std::make_unique<ParagraphProperties>(
      std::make_unique<DefaultPropertiesOwner>(this, &defaultParagraphPropertiesIndex_));
  characterStyles_ = std::make_unique<CharacterStyleCollection>(this);
  paragraphStyles_ = std::make_unique<ParagraphStyleCollection>(this);
  styleLinkManager_ = std::make_unique<zeda::StyleLinkManager>(this);
  defaultTablePropertiesIndex_ = 0;
  defaultTableRowPropertiesIndex_ = 0;
  defaultTableCellPropertiesIndex_ = 0;
  defaultTableProperties_ =
      std::make_unique<TableProperties>(std::make_unique<DefaultPropertiesOwner>(this, &defaultTablePropertiesIndex_));
  defaultTableRowProperties_ = std::make_unique<TableRowProperties>(
      std::make_unique<DefaultPropertiesOwner>(this, &defaultTableRowPropertiesIndex_));
  defaultTableCellProperties_ = std::make_unique<TableCellProperties>(
      std::make_unique<DefaultPropertiesOwner>(this, &defaultTableCellPropertiesIndex_));
  tableStyles_ = std::make_unique<TableStyleCollection>(this);
  tableCellStyles_ = std::make_unique<TableCellStyleCollection>(this);
  protectionPropertiesIndex_ = 0;
  protectionProperties_ =
      std::make_unique<DocumentProtectionProperties>(std::make_unique<DocumentProtectionPropertiesOwner>(this));
}

void DocumentModel::SetLayoutUnit(DocumentLayoutUnit unit) {
  // For the same unit there is no rebuild and no event.
  if (unit == layoutUnit_) return;
  // The converter is built with the current screen resolution.
  layoutUnitConverter_ = DocumentModelUnitTwipsConverter::CreateConverterToLayoutUnits(unit, screenDpi_);
  layoutUnit_ = unit;
  onLayoutUnitChanged_.Raise();
}

void DocumentModel::SetScreenDpi(float dpi) {
  // The negated test also rejects NaN, for which every comparison is false. 0, -1 and infinity are
  // rejected as well.
  if (!(dpi > 0) || !std::isfinite(dpi)) throw ArgumentOutOfRangeException("dpi");
  if (dpi == screenDpi_) return;
  screenDpi_ = dpi;
  // Outside pixel units the resolution is only stored; the converter rebuild and the event follow
  // only in pixel units.
  if (layoutUnit_ != DocumentLayoutUnit::Pixel) return;
  layoutUnitConverter_ = DocumentModelUnitTwipsConverter::CreateConverterToLayoutUnits(layoutUnit_, screenDpi_);
  onLayoutUnitChanged_.Raise();
}

void DocumentModel::ResetMergedFormattingCaches() {
  // Unreferenced stories are included, since a change of a default or style reaches them too.
  for (PieceTable* table : GetPieceTables(true)) table->ResetMergedFormattingCaches();
}

// ---------------------------------------------------------------------------------------------
// Fields

FieldRawValue DocumentModel::GetVariableValue(const std::u16string& name, const std::vector<std::u16string>& arguments) {
  CalculateDocumentVariableEventArgs args;
  args.variableName = name;
  args.arguments = arguments;
  // A handler that sets handled supplies the value. Otherwise the stored value is used, and the
  // arguments play no part.
  onCalculateDocumentVariable_.Raise(args);
  if (args.handled) return args.value;
  return variables_->GetStoredValue(name);
}

void DocumentModel::UpdateFields(UpdateFieldOperationType updateType, const FieldUpdateOnLoadOptions* options) {
  DocumentModelUpdateScope update(*this);
  auto* service = services_.GetService<IFieldCalculatorService>();
  // The load-time bracket applies only when a field calculator service is registered.
  const bool load = updateType == UpdateFieldOperationType::Load && service;
  if (load) service->BeginUpdateFieldsOnLoad(options ? *options : FieldUpdateOnLoadOptions());
  try {
    // Only referenced stories are updated.
    for (PieceTable* pieceTable : GetPieceTables(false)) pieceTable->GetFieldUpdater().UpdateFields(updateType);
  } catch (...) {
    // The bracket is closed on both paths, so a failing story does not leave the service in load
    // mode.
    if (load) service->EndUpdateFieldsOnLoad();
    throw;
  }
  if (load) service->EndUpdateFieldsOnLoad();
}

void DocumentModel::ToggleAllFieldCodes(bool showCodes) {
  DocumentModelUpdateScope update(*this);
  for (PieceTable* pieceTable : GetPieceTables(false)) pieceTable->ToggleAllFieldCodes(showCodes);
  // Runs and paragraphs resolve their formatting again after the switch.
  ResetMergedFormattingCaches();
}

std::unique_ptr<DocumentModel> DocumentModel::GetFieldResultModel() const {
  // A fresh model has its own constructor-made services, including the field calculator. Only
  // options and separators are copied from this document, not its content.
  auto model = std::make_unique<DocumentModel>();
  model->fieldOptions_ = fieldOptions_;
  model->fieldResultModel_ = true;
  model->numberDecimalSeparator_ = numberDecimalSeparator_;
  model->numberGroupSeparator_ = numberGroupSeparator_;
  // When a clock service is registered, the result model gets a fixed clock set to the current
  // moment, so every field it evaluates sees the same time.
  if (auto* clock = services_.GetService<platform::IDateTimeService>())
    model->services_.AddService<platform::IDateTimeService>(
        std::make_shared<platform::FixedDateTimeService>(clock->Now()));
  return model;
}

void DocumentModel::TakeCultureSeparators() {
  const std::lconv* conv = std::localeconv();
  // Takes the first byte of the locale's separator; a null or empty one falls back to '.' for
  // decimals and ',' for groups. In the C locale thousands_sep is empty, so the group separator
  // becomes ','.
  numberDecimalSeparator_ = conv && conv->decimal_point && *conv->decimal_point
                                ? static_cast<char16_t>(static_cast<unsigned char>(*conv->decimal_point))
                                : u'.';
  numberGroupSeparator_ = conv && conv->thousands_sep && *conv->thousands_sep
                              ? static_cast<char16_t>(static_cast<unsigned char>(*conv->thousands_sep))
                              : u',';
}

// ---------------------------------------------------------------------------------------------
// Listeners and bookmarks

void DocumentModel::AddStructureListener(IDocumentModelStructureChangedListener* listener) {
  // There is no duplicate check: a listener added twice is notified twice, and
  // RemoveStructureListener erases every copy.
  structureListeners_.push_back(listener);
}

void DocumentModel::RemoveStructureListener(IDocumentModelStructureChangedListener* listener) {
  std::erase(structureListeners_, listener);
}

std::u16string DocumentModel::ValidateBookmarkName(PieceTable* pieceTable, std::u16string_view name) const {
  std::u16string requested(name);
  // Without name resolution, or when the name is free, the name is returned unchanged, even if it
  // is already taken.
  if (!bookmarkOptions_.allowNameResolution || !pieceTable->Bookmarks().FindByName(requested)) return requested;
  // Suffixes are tried from 1 upward: if "Intro" and "Intro_1" exist, the result is "Intro_2".
  for (int32_t i = 1;; ++i) {
    std::string number = std::to_string(i);
    // The number's ASCII digits are widened byte by byte into UTF-16.
    std::u16string candidate = requested + u"_" + std::u16string(number.begin(), number.end());
    if (!pieceTable->Bookmarks().FindByName(candidate)) return candidate;
  }
}

}  // namespace zeda
