/*
 * Implements styles that inherit properties along a parent chain, the per-type collections that
 * own them, and the links between paragraph and character styles. Each change made through these
 * setters and collections (a rename, a new parent, adding, deleting or restoring a style, a link)
 * is recorded as a history item holding a redo and an undo closure. Parent and collection changes
 * then drop the merged formatting caches and re-apply change actions over the runs of every piece
 * table. Styles are only appended to a collection and never removed: deletion sets a flag, so
 * indexes and pointers stay valid and undo just flips the flag back. Lookups by pointer and by
 * exact name use hash maps filled on demand; the name map restarts whenever a process-wide rename
 * counter has moved.
 */
#include "model/styles/Styles.h"
#include "model/tables/TableStyles.h"

#include <atomic>
#include <cstdio>
#include <random>

#include "model/formatting/DocumentCache.h"
#include "model/document/DocumentModel.h"
#include "model/core/Exceptions.h"
#include "model/history/FormattingHistoryItems.h"
#include "model/text/PieceTable.h"

namespace zeda {

namespace {

// Makes a random identifier in the textual layout of a version 4 UUID from two 64-bit draws, with
// a generator seeded once per thread.
std::string NewGuid() {
  // thread_local gives each thread its own generator, so concurrent calls never share its state.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const uint64_t a = random(), b = random();
  char text[40];
  // The third group is written with a literal leading 4 and only 12 random bits; the fourth ORs
  // 0x8000 over 14 random bits, so its top two bits are always 10, as the UUID variant requires.
  // The buffer of 40 holds the 36 characters plus the terminator.
  std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFF),
                static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3FFF)),
                static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
  return text;
}

// Records a style change with its two directions and runs it.
void ExecuteStyleChange(DocumentModel* model, std::function<void()> redo, std::function<void()> undo) {
  // The update scope is held while the history item is executed, so the redo closure runs inside
  // one document update.
  DocumentModelUpdateScope update(*model);
  model->History().Execute(std::make_unique<StyleHistoryItem>(model->MainPieceTable(), std::move(redo), std::move(undo)));
}

// Every resolved formatting may change with a style: forget them and redraw the whole text.
void StylesChanged(DocumentModel* model, DocumentModelChangeActions actions) {
  // Dropped first, so the re-application below resolves formatting against the new style state
  // rather than cached results.
  model->ResetMergedFormattingCaches();
  // Passing true includes every piece table the model returns for that flag, and each is
  // re-applied from run 0 to its last run.
  for (PieceTable* table : model->GetPieceTables(true))
    table->ApplyChangesCore(actions, 0, table->Runs().Count() - 1);
}

// The one action set used here for every document-wide style change: parent reassignment and
// collection add, restore and delete.
constexpr DocumentModelChangeActions kStyleChangeActions = 0x6203F;

// Counts renames of any style in any document, so that a collection knows when its index of names
// may be stale; a rename is rare, a lookup by name is not.
std::atomic<uint64_t> styleRenames{0};

// Folds only ASCII a to z to upper case; every other code unit must match exactly. For example
// "heading 1" equals "HEADING 1", but accented letters of different case do not.
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  // Strings of different length can never match, since folding keeps one code unit per character.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// ---- StyleBase ----------------------------------------------------------------------------------

StyleBase::StyleBase(DocumentModel* documentModel, std::u16string styleName)
    : documentModel_(documentModel), styleName_(std::move(styleName)), id_(NewGuid()) {}

// Used as a guard by the setters and by the property owners before a change.
void StyleBase::CheckNotDeleted() const {
  if (deleted_) throw EngineException(kUsingDeletedStyleMessage);
}

// Both directions bump the global rename counter, so a name index in any collection is rebuilt
// after a rename and again after its undo.
void StyleBase::SetStyleName(const std::u16string& name) {
  // An unchanged name records no history item.
  if (name == styleName_) return;
  // The old name is captured by value, so undo restores it even after further renames.
  std::u16string old = styleName_;
  ExecuteStyleChange(
      documentModel_,
      [this, name] {
        styleName_ = name;
        styleRenames.fetch_add(1, std::memory_order_relaxed);
      },
      [this, old] {
        styleName_ = old;
        styleRenames.fetch_add(1, std::memory_order_relaxed);
      });
}

// Walks from this style up the parent chain; the loop ends only because the chain is acyclic,
// which SetParentStyle enforces.
bool StyleBase::IsSelfOrAncestor(const StyleBase* style) const noexcept {
  for (const StyleBase* s = this; s; s = s->parentStyle_)
    if (s == style) return true;
  return false;
}

// The checks run in this order: same pointer is a no-op, then the type check, then the cycle
// check, then the deleted check. A null parent skips all of them and detaches the style.
void StyleBase::SetParentStyle(StyleBase* parent) {
  if (parent == parentStyle_) return;
  if (parent) {
    if (parent->GetStyleType() != GetStyleType())
      throw ArgumentException("parentStyle", "a style can only inherit from a style of its own type");
    // Asking whether this style is among the new parent's ancestors catches both self-parenting
    // and making a descendant the parent.
    if (parent->IsSelfOrAncestor(this)) {
      // While content is being set, a cyclic assignment is dropped without error and the old
      // parent stays.
      if (documentModel_->IsSetContentMode()) return;
      throw EngineException(kCircularParentMessage);
    }
    parent->CheckNotDeleted();
  }
  StyleBase* old = parentStyle_;
  // The model pointer is captured separately, so the closures do not read it through the style
  // when they run.
  DocumentModel* model = documentModel_;
  ExecuteStyleChange(
      documentModel_,
      [this, parent, model] {
        parentStyle_ = parent;
        StylesChanged(model, kStyleChangeActions);
      },
      [this, old, model] {
        parentStyle_ = old;
        StylesChanged(model, kStyleChangeActions);
      });
}

// Resets merged caches for the whole document, not just for this style's users.
void StyleBase::ResetCachedIndices() { documentModel_->ResetMergedFormattingCaches(); }

// ---- StylePropertiesOwner -----------------------------------------------------------------------

PieceTable* StylePropertiesOwner::GetPieceTable() const { return style_->GetDocumentModel()->MainPieceTable(); }

// The slot points at one of the style's index fields. It is written first, then the caches are
// reset, so no cached merge keeps the old index.
void StylePropertiesOwner::SetPropertiesIndex(int32_t index) {
  *slot_ = index;
  style_->ResetCachedIndices();
}

// Every change to a style property is applied over all runs of every piece table, since any run
// may use the style.
void StylePropertiesOwner::ApplyChanges(DocumentModelChangeActions actions) {
  for (PieceTable* table : style_->GetDocumentModel()->GetPieceTables(true))
    table->ApplyChangesCore(actions, 0, table->Runs().Count() - 1);
}

// Refuses a deleted style by raising the deleted-style error; otherwise any change is allowed.
bool StylePropertiesOwner::CanChangeProperties() const {
  style_->CheckNotDeleted();
  return true;
}

// ---- CharacterStyle -----------------------------------------------------------------------------

CharacterStyle::CharacterStyle(DocumentModel* documentModel, std::u16string styleName)
    : StyleBase(documentModel, std::move(styleName)),
      characterProperties_(std::make_unique<StylePropertiesOwner>(this, &characterPropertiesIndex_)) {}

// Merges from this style outward through its parents; by the header's rule, the nearer style's
// properties win over the parents'.
MergedCharacterProperties CharacterStyle::GetMergedCharacterProperties() const {
  MergedCharacterProperties merged;
  for (const CharacterStyle* s = this; s; s = s->Parent())
    merged.Merge(s->characterProperties_.Info(), s->characterProperties_.Options());
  return merged;
}

// The document defaults are merged last, so they only fill what no style in the chain sets.
MergedCharacterProperties CharacterStyle::GetMergedWithDefaultCharacterProperties() const {
  MergedCharacterProperties merged = GetMergedCharacterProperties();
  const auto& defaults = documentModel_->DefaultCharacterProperties();
  merged.Merge(defaults.Info(), defaults.Options());
  return merged;
}

// Builds the union of target and source with the target's own values kept. If the option set does
// not grow, the source adds nothing and no history item is made.
void MergeCharacterInto(CharacterProperties& target, const CharacterProperties& source) {
  MergedCharacterProperties merged{target.Info(), target.Options()};
  merged.Merge(source.Info(), source.Options());
  if (merged.options == target.Options()) return;
  DocumentModel& model = target.Model();
  // The merged formatting is turned into an index in the document's character formatting cache;
  // only a different index is recorded as an undoable index change.
  const int32_t index = model.Cache().CharacterFormattingCache().GetItemIndex(
      CharacterFormattingBase(merged.info, merged.options));
  if (index != target.Index())
    RecordPropertiesIndexChange(target.Owner(), index, ChangeActionsFor(CharacterFormattingChangeType::BatchUpdate));
}

void CharacterStyle::MergePropertiesWithParent() {
  // A style without a parent keeps its properties as they are.
  if (const CharacterStyle* parent = Parent()) MergeCharacterInto(characterProperties_, parent->characterProperties_);
}

void CharacterStyle::CopyProperties(const StyleBase& source) {
  // The static cast below relies on this type check.
  if (source.GetStyleType() != StyleType::CharacterStyle) throw ArgumentException("source", "not a character style");
  characterProperties_.CopyFrom(static_cast<const CharacterStyle&>(source).characterProperties_);
}

// ---- ParagraphStyle -----------------------------------------------------------------------------

ParagraphStyle::ParagraphStyle(DocumentModel* documentModel, std::u16string styleName)
    : StyleBase(documentModel, std::move(styleName)),
      paragraphProperties_(std::make_unique<StylePropertiesOwner>(this, &paragraphPropertiesIndex_)),
      characterProperties_(std::make_unique<StylePropertiesOwner>(this, &characterPropertiesIndex_)),
      tabs_(std::make_unique<StylePropertiesOwner>(this, &tabsIndex_)) {}

// Same outward walk as for a character style, over this paragraph style's character properties.
MergedCharacterProperties ParagraphStyle::GetMergedCharacterProperties() const {
  MergedCharacterProperties merged;
  for (const ParagraphStyle* s = this; s; s = s->Parent())
    merged.Merge(s->characterProperties_.Info(), s->characterProperties_.Options());
  return merged;
}

MergedCharacterProperties ParagraphStyle::GetMergedWithDefaultCharacterProperties() const {
  MergedCharacterProperties merged = GetMergedCharacterProperties();
  const auto& defaults = documentModel_->DefaultCharacterProperties();
  merged.Merge(defaults.Info(), defaults.Options());
  return merged;
}

// The paragraph properties follow the same nearer-wins merge along the parent chain.
MergedParagraphProperties ParagraphStyle::GetMergedParagraphProperties() const {
  MergedParagraphProperties merged;
  for (const ParagraphStyle* s = this; s; s = s->Parent())
    merged.Merge(s->paragraphProperties_.Info(), s->paragraphProperties_.Options());
  return merged;
}

MergedParagraphProperties ParagraphStyle::GetMergedWithDefaultParagraphProperties() const {
  MergedParagraphProperties merged = GetMergedParagraphProperties();
  const auto& defaults = documentModel_->DefaultParagraphProperties();
  merged.Merge(defaults.Info(), defaults.Options());
  return merged;
}

// For a chain A under B under C, tabs become C's, then B's merged over them, then A's merged over
// that.
TabFormattingInfo ParagraphStyle::GetTabs() const {
  // From the root down, each style's own stops merged over what its ancestors give: a loop, since a
  // chain is as long as a file makes it.
  std::vector<const ParagraphStyle*> chain;
  // The chain is collected first because merging has to start from the root.
  for (const ParagraphStyle* s = this; s; s = s->Parent()) chain.push_back(s);
  TabFormattingInfo tabs;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    tabs = TabFormattingInfo::Merge((*it)->tabs_.GetTabs(), tabs);
  return tabs;
}

// A null next style is allowed and skips the deleted check.
void ParagraphStyle::SetNextParagraphStyle(ParagraphStyle* style) {
  if (style == nextParagraphStyle_) return;
  if (style) style->CheckNotDeleted();
  ParagraphStyle* old = nextParagraphStyle_;
  ExecuteStyleChange(
      documentModel_, [this, style] { nextParagraphStyle_ = style; }, [this, old] { nextParagraphStyle_ = old; });
}

void ParagraphStyle::SetAutoUpdate(bool value) {
  if (value == autoUpdate_) return;
  // value differs from the current flag by the check above, so undo can restore !value.
  ExecuteStyleChange(documentModel_, [this, value] { autoUpdate_ = value; }, [this, value] { autoUpdate_ = !value; });
}

// Called before the parent is deleted and this style is moved to the grandparent, so each property
// set is merged while the parent is still reachable.
void ParagraphStyle::MergePropertiesWithParent() {
  const ParagraphStyle* parent = Parent();
  if (!parent) return;
  MergeCharacterInto(characterProperties_, parent->characterProperties_);
  paragraphProperties_.Merge(parent->paragraphProperties_);
  // The parent's own stops under this style's own, deleted entries kept: merged over the
  // grandparent they give what merging over the parent gave.
  TabFormattingInfo tabs = parent->tabs_.GetTabs();
  // The style's own entries are appended after the parent's.
  tabs.AddRange(tabs_.GetTabs());
  tabs_.SetTabs(tabs);
  // Frame settings are taken from the parent whole, and only when this style sets none of them.
  if (!frameProperties_.HasAnyProperty()) frameProperties_ = parent->frameProperties_;
}

// The name, parent, next style, flags and list indexes are not copied.
void ParagraphStyle::CopyProperties(const StyleBase& source) {
  if (source.GetStyleType() != StyleType::ParagraphStyle) throw ArgumentException("source", "not a paragraph style");
  const auto& other = static_cast<const ParagraphStyle&>(source);
  paragraphProperties_.CopyFrom(other.paragraphProperties_);
  characterProperties_.CopyFrom(other.characterProperties_);
  tabs_.CopyFrom(other.tabs_);
  frameProperties_ = other.frameProperties_;
}

// ---- collections --------------------------------------------------------------------------------

template <typename TStyle>
StyleCollectionBase<TStyle>::StyleCollectionBase(DocumentModel* documentModel, std::unique_ptr<TStyle> defaultItem)
    : documentModel_(documentModel) {
  // The default item always sits at index 0, which CanDeleteStyle relies on.
  items_.push_back(std::move(defaultItem));
}

// Throws for any index outside 0 to Count minus 1.
template <typename TStyle>
TStyle* StyleCollectionBase<TStyle>::operator[](int32_t index) const {
  if (index < 0 || index >= Count()) throw ArgumentOutOfRangeException("index");
  return items_[static_cast<size_t>(index)].get();
}

// Items appended since the last call are indexed first, so the map always covers the whole vector.
// Deleted styles stay indexed.
template <typename TStyle>
int32_t StyleCollectionBase<TStyle>::IndexOf(const StyleBase* style) const {
  // The map's size equals the number of items already indexed, since each pointer is indexed once.
  for (size_t i = indexByStyle_.size(); i < items_.size(); ++i)
    indexByStyle_.emplace(items_[i].get(), static_cast<int32_t>(i));
  auto found = indexByStyle_.find(style);
  return found == indexByStyle_.end() ? -1 : found->second;
}

// Redraws the whole document first, then tells any listener.
template <typename TStyle>
void StyleCollectionBase<TStyle>::NotifyChanged() {
  StylesChanged(documentModel_, kStyleChangeActions);
  if (onCollectionChanged_) onCollectionChanged_();
}

// Shared by restore and delete; both directions redraw and notify.
template <typename TStyle>
void StyleCollectionBase<TStyle>::SetDeleted(TStyle* style, bool deleted) {
  ExecuteStyleChange(
      documentModel_,
      [this, style, deleted] {
        style->SetDeletedCore(deleted);
        NotifyChanged();
      },
      [this, style, deleted] {
        style->SetDeletedCore(!deleted);
        NotifyChanged();
      });
}

// Rejects null, a style of another document, a style already in the collection, and a style whose
// parent is not in this collection.
template <typename TStyle>
int32_t StyleCollectionBase<TStyle>::Add(std::unique_ptr<TStyle> style) {
  if (!style) throw ArgumentNilException("style");
  if (style->GetDocumentModel() != documentModel_) throw ArgumentException("style", "belongs to another document");
  if (IndexOf(style.get()) >= 0) throw ArgumentException("style", "already in the collection");
  if (auto* parent = static_cast<TStyle*>(style->Parent())) {
    if (IndexOf(parent) < 0) throw ArgumentException("style", "its parent style is in no collection");
    // A deleted parent is restored through the other Add overload before the child is appended, so
    // a live style never has a deleted parent.
    if (parent->Deleted()) Add(parent);
  }
  DocumentModelUpdateScope update(*documentModel_);
  TStyle* raw = style.get();
  // The new index is the count before the push.
  const int32_t index = Count();
  items_.push_back(std::move(style));
  // Styles are never freed: undoing the addition marks the style deleted, redoing restores it.
  documentModel_->History().Add(std::make_unique<StyleHistoryItem>(
      documentModel_->MainPieceTable(),
      [this, raw] {
        raw->SetDeletedCore(false);
        NotifyChanged();
      },
      [this, raw] {
        raw->SetDeletedCore(true);
        NotifyChanged();
      }));
  NotifyChanged();
  return index;
}

// Throws for a style not in this collection; a live style just returns its index with no history
// item.
template <typename TStyle>
int32_t StyleCollectionBase<TStyle>::Add(TStyle* style) {
  const int32_t index = IndexOf(style);
  if (index < 0) throw ArgumentException("style", "not a style of this collection");
  if (!style->Deleted()) return index;
  DocumentModelUpdateScope update(*documentModel_);
  // Restores the ancestors before the style, recursively, each as its own history item within this
  // one update.
  if (auto* parent = static_cast<TStyle*>(style->Parent()); parent && parent->Deleted()) Add(parent);
  SetDeleted(style, false);
  return index;
}

// False for the default item (index 0), for a style not in the collection (index -1) and for a
// style already deleted.
template <typename TStyle>
bool StyleCollectionBase<TStyle>::CanDeleteStyle(const TStyle* style) const {
  const int32_t index = IndexOf(style);
  return index > 0 && !style->Deleted();
}

template <typename TStyle>
void StyleCollectionBase<TStyle>::Delete(TStyle* style) {
  // A foreign style raises an error, while the default item or an already deleted style is
  // silently ignored.
  if (IndexOf(style) < 0) throw ArgumentException("style", "not a style of this collection");
  if (!CanDeleteStyle(style)) return;
  DocumentModelUpdateScope update(*documentModel_);
  // Each live child first takes the style's properties, then moves to the style's parent, so its
  // resolved formatting stays the same. Deleted children keep their parent.
  for (auto& item : items_) {
    if (item->Parent() != style || item->Deleted()) continue;
    item->MergePropertiesWithParent();
    item->SetParentStyle(style->Parent());
  }
  // Marked deleted last, after every child has been moved away from it.
  SetDeleted(style, true);
}

template <typename TStyle>
int32_t StyleCollectionBase<TStyle>::GetStyleIndexByName(std::u16string_view name, bool ignoreCase) const {
  // Exact lookups use the lazily built map; the case-insensitive branch scans linearly.
  if (!ignoreCase) {
    // The first style of each name; a rename anywhere makes the index start again.
    const uint64_t renames = styleRenames.load(std::memory_order_relaxed);
    if (renames != indexedRenames_) {
      indexByName_.clear();
      namesIndexed_ = 0;
      indexedRenames_ = renames;
    }
    // try_emplace keeps the first index per name: with items "A", "B", "A", the name "A" maps to
    // 0.
    for (; namesIndexed_ < items_.size(); ++namesIndexed_)
      indexByName_.try_emplace(items_[namesIndexed_]->StyleName(), static_cast<int32_t>(namesIndexed_));
    auto found = indexByName_.find(std::u16string(name));
    return found == indexByName_.end() ? -1 : found->second;
  }
  // The first match in collection order wins, deleted styles included.
  for (int32_t i = 0; i < Count(); ++i) {
    const std::u16string& styleName = items_[static_cast<size_t>(i)]->StyleName();
    if (ignoreCase ? EqualsIgnoreCase(styleName, name) : styleName == name) return i;
  }
  return -1;
}

template <typename TStyle>
TStyle* StyleCollectionBase<TStyle>::GetStyleByName(std::u16string_view name, bool ignoreCase) const {
  const int32_t index = GetStyleIndexByName(name, ignoreCase);
  return index >= 0 ? items_[static_cast<size_t>(index)].get() : nullptr;
}

// A linear scan comparing the identifiers made by NewGuid.
template <typename TStyle>
int32_t StyleCollectionBase<TStyle>::GetStyleIndexById(std::string_view id) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)]->Id() == id) return i;
  return -1;
}

template <typename TStyle>
TStyle* StyleCollectionBase<TStyle>::GetStyleById(std::string_view id) const {
  const int32_t index = GetStyleIndexById(id);
  return index >= 0 ? items_[static_cast<size_t>(index)].get() : nullptr;
}

// The template bodies live in this file, so each style type used elsewhere is instantiated here.
template class StyleCollectionBase<CharacterStyle>;
template class StyleCollectionBase<ParagraphStyle>;
template class StyleCollectionBase<TableStyle>;
template class StyleCollectionBase<TableCellStyle>;

CharacterStyleCollection::CharacterStyleCollection(DocumentModel* documentModel)
    : StyleCollectionBase(documentModel, std::make_unique<CharacterStyle>(documentModel, kDefaultStyleName)) {
  // The default character style is created semihidden.
  GetDefaultItem()->SetSemihidden(true);
}

// An existing style of that name, even a deleted one, is restored and returned instead of a second
// one being made.
CharacterStyle* CharacterStyleCollection::CreateHyperlinkStyle() {
  if (CharacterStyle* existing = GetStyleByName(kHyperlinkStyleName)) {
    Add(existing);
    return existing;
  }
  auto style = std::make_unique<CharacterStyle>(documentModel_, kHyperlinkStyleName);
  CharacterStyle* raw = style.get();
  DocumentModelUpdateScope update(*documentModel_);
  // The properties are set while the style is not yet in the collection.
  raw->CharacterProperties().BeginInit();
  raw->CharacterProperties().SetForeColor(0xFF0000FFu);
  raw->CharacterProperties().SetFontUnderlineType(UnderlineType::Single);
  raw->CharacterProperties().EndInit();
  Add(std::move(style));
  return raw;
}

// Same lookup-and-restore rule as for the hyperlink style.
CharacterStyle* CharacterStyleCollection::CreateLineNumberingStyle() {
  if (CharacterStyle* existing = GetStyleByName(kLineNumberStyleName)) {
    Add(existing);
    return existing;
  }
  auto style = std::make_unique<CharacterStyle>(documentModel_, kLineNumberStyleName);
  // SetParentCore sets the parent without checks or history, which the new, unlisted style does
  // not need.
  style->SetParentCore(GetDefaultItem());
  style->SetSemihidden(true);
  CharacterStyle* raw = style.get();
  Add(std::move(style));
  return raw;
}

ParagraphStyleCollection::ParagraphStyleCollection(DocumentModel* documentModel)
    : StyleCollectionBase(documentModel, std::make_unique<ParagraphStyle>(documentModel, kDefaultStyleName)) {}

namespace {
// The formatted text is ASCII, so each byte widens to one char16_t. For example "Heading %d" with
// 3 gives "Heading 3".
std::u16string Numbered(const char* format, int32_t level) {
  char text[32];
  std::snprintf(text, sizeof text, format, level);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Packs the three components into the low three bytes with the top byte set to all ones.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

struct HeadingLook {
  int32_t doubleFontSize;  // 0: inherited
  bool bold;
  bool italic;
  uint32_t color;
};

// Indexed by heading level minus 1.
constexpr HeadingLook kHeadingLooks[9] = {
    {28, true, false, Rgb(54, 95, 145)}, {26, true, false, Rgb(79, 129, 189)}, {0, true, false, Rgb(79, 129, 189)},
    {0, true, true, Rgb(79, 129, 189)},  {0, false, false, Rgb(36, 63, 96)},   {0, false, true, Rgb(36, 63, 96)},
    {0, false, true, Rgb(64, 64, 64)},   {20, false, false, Rgb(64, 64, 64)},  {20, false, true, Rgb(64, 64, 64)},
};
}  // namespace

// Returns an existing heading style, restoring it if deleted. Otherwise it builds a style under
// the default item, with the default item as next style, and links it to "Heading N Char", which
// is created hidden when missing.
ParagraphStyle* ParagraphStyleCollection::GetHeadingParagraphStyle(int32_t level) {
  if (level < 1 || level > 9) throw ArgumentOutOfRangeException("level", "heading levels are 1 to 9");
  const std::u16string name = Numbered("Heading %d", level);
  if (ParagraphStyle* existing = GetStyleByName(name)) {
    Add(existing);
    return existing;
  }
  DocumentModelUpdateScope update(*documentModel_);
  auto style = std::make_unique<ParagraphStyle>(documentModel_, name);
  ParagraphStyle* raw = style.get();
  raw->SetParentCore(GetDefaultItem());
  // Set directly through friendship, since the unlisted style needs no history item.
  raw->nextParagraphStyle_ = GetDefaultItem();
  auto& paragraph = raw->ParagraphProperties();
  paragraph.BeginInit();
  paragraph.SetOutlineLevel(level);
  paragraph.SetSpacingAfter(0);
  // Only level 1 gets 480 before it; levels 2 to 9 get 200.
  paragraph.SetSpacingBefore(level == 1 ? 480 : 200);
  paragraph.EndInit();
  // For level 3 this picks the third entry: no size, bold, not italic.
  const HeadingLook& look = kHeadingLooks[level - 1];
  auto& character = raw->CharacterProperties();
  character.BeginInit();
  if (look.doubleFontSize) character.SetDoubleFontSize(look.doubleFontSize);
  if (look.bold) character.SetFontBold(true);
  if (look.italic) character.SetFontItalic(true);
  character.SetForeColor(look.color);
  character.EndInit();
  Add(std::move(style));

  CharacterStyleCollection& characterStyles = documentModel_->CharacterStyles();
  // A character style of that name is reused even when it already exists, deleted or not.
  CharacterStyle* linked = characterStyles.GetStyleByName(name + u" Char");
  if (!linked) {
    auto characterStyle = std::make_unique<CharacterStyle>(documentModel_, name + u" Char");
    characterStyle->SetHidden(true);
    characterStyle->SetParentCore(characterStyles.GetDefaultItem());
    linked = characterStyle.get();
    characterStyles.Add(std::move(characterStyle));
  }
  // CreateLink does nothing when either style is already linked, and raises an error when either
  // is deleted.
  documentModel_->StyleLinkManager().CreateLink(raw, linked);
  return raw;
}

// Same lookup-and-restore rule as for heading styles; the levels are checked the same way.
ParagraphStyle* ParagraphStyleCollection::GetTocStyle(int32_t level) {
  if (level < 1 || level > 9) throw ArgumentOutOfRangeException("level", "table of contents levels are 1 to 9");
  const std::u16string name = Numbered("TOC %d", level);
  if (ParagraphStyle* existing = GetStyleByName(name)) {
    Add(existing);
    return existing;
  }
  DocumentModelUpdateScope update(*documentModel_);
  auto style = std::make_unique<ParagraphStyle>(documentModel_, name);
  ParagraphStyle* raw = style.get();
  raw->SetParentCore(GetDefaultItem());
  auto& paragraph = raw->ParagraphProperties();
  paragraph.BeginInit();
  paragraph.SetOutlineLevel(0);
  paragraph.SetSpacingAfter(100);
  // The left indent grows by 221 per level: level 1 gets 0 and level 3 gets 442.
  paragraph.SetLeftIndent((level - 1) * 221);
  paragraph.EndInit();
  Add(std::move(style));
  return raw;
}

// ---- links --------------------------------------------------------------------------------------

ParagraphStyle* StyleLinkManager::GetLinkedParagraphStyle(const CharacterStyle* style) const {
  auto it = characterToParagraph_.find(style);
  return it == characterToParagraph_.end() ? nullptr : it->second;
}

CharacterStyle* StyleLinkManager::GetLinkedCharacterStyle(const ParagraphStyle* style) const {
  auto it = paragraphToCharacter_.find(style);
  return it == paragraphToCharacter_.end() ? nullptr : it->second;
}

// The two maps are updated together, so each link can be found from either side.
void StyleLinkManager::SetLink(ParagraphStyle* paragraphStyle, CharacterStyle* characterStyle, bool linked) {
  if (linked) {
    paragraphToCharacter_[paragraphStyle] = characterStyle;
    characterToParagraph_[characterStyle] = paragraphStyle;
  } else {
    paragraphToCharacter_.erase(paragraphStyle);
    characterToParagraph_.erase(characterStyle);
  }
}

// Null arguments raise errors, an existing link on either side returns silently, and a deleted
// style raises the link error. After that, the character style takes the paragraph style's
// character formatting index before the link is recorded.
void StyleLinkManager::CreateLink(ParagraphStyle* paragraphStyle, CharacterStyle* characterStyle) {
  if (!paragraphStyle) throw ArgumentNilException("paragraphStyle");
  if (!characterStyle) throw ArgumentNilException("characterStyle");
  if (HasLinkedCharacterStyle(paragraphStyle) || HasLinkedParagraphStyle(characterStyle)) return;
  if (paragraphStyle->Deleted() || characterStyle->Deleted()) throw EngineException(kLinkDeletedStyleMessage);
  DocumentModelUpdateScope update(*documentModel_);
  // Only a different index is recorded, as its own undoable change ahead of the link item.
  const int32_t index = paragraphStyle->CharacterProperties().Index();
  if (index != characterStyle->CharacterProperties().Index())
    RecordPropertiesIndexChange(characterStyle->CharacterProperties().Owner(), index,
                                ChangeActionsFor(CharacterFormattingChangeType::BatchUpdate));
  ExecuteStyleChange(
      documentModel_, [this, paragraphStyle, characterStyle] { SetLink(paragraphStyle, characterStyle, true); },
      [this, paragraphStyle, characterStyle] { SetLink(paragraphStyle, characterStyle, false); });
}

// A paragraph style without a link records nothing.
void StyleLinkManager::DeleteLink(ParagraphStyle* paragraphStyle) {
  CharacterStyle* characterStyle = GetLinkedCharacterStyle(paragraphStyle);
  if (!characterStyle) return;
  ExecuteStyleChange(
      documentModel_, [this, paragraphStyle, characterStyle] { SetLink(paragraphStyle, characterStyle, false); },
      [this, paragraphStyle, characterStyle] { SetLink(paragraphStyle, characterStyle, true); });
}

// Delegates, so both overloads record the same kind of history item.
void StyleLinkManager::DeleteLink(CharacterStyle* characterStyle) {
  if (ParagraphStyle* paragraphStyle = GetLinkedParagraphStyle(characterStyle)) DeleteLink(paragraphStyle);
}

}  // namespace zeda
