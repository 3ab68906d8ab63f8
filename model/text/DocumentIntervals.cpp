#include "model/text/DocumentIntervals.h"

#include <algorithm>

#include "model/core/Exceptions.h"
#include "model/text/PieceTable.h"

namespace zeda {

namespace {
bool Contains(const std::vector<int32_t>& ids, int32_t id) {
  return id != 0 && std::find(ids.begin(), ids.end(), id) != ids.end();
}
}  // namespace

DocumentInterval::DocumentInterval(PieceTable* pieceTable, DocumentLogPosition start, DocumentLogPosition end)
    : pieceTable_(pieceTable) {
  SetInterval(start, end);
}

void DocumentInterval::SetInterval(DocumentLogPosition start, DocumentLogPosition end) {
  if (start > end) std::swap(start, end);
  interval_.start = DocumentModelPosition(pieceTable_);
  interval_.start.logPosition = start;
  interval_.end = DocumentModelPosition(pieceTable_);
  interval_.end.logPosition = end;
  UpdateInterval();
}

void DocumentInterval::UpdateInterval() {
  DocumentLogPosition limit = pieceTable_->GetDocumentEndLogPosition() + 1;
  interval_.start.logPosition = std::clamp(interval_.start.logPosition, 0, limit);
  interval_.end.logPosition = std::clamp(interval_.end.logPosition, 0, limit);
  interval_.start.Update();
  interval_.end.Update();
}

void DocumentInterval::OnRunInserted(RunIndex r, int32_t length, int32_t id) {
  PositionUpdater::RunInserted(interval_.start, r, length, Contains(notChangedStartIds_, id));
  PositionUpdater::RunInserted(interval_.end, r, length, Contains(notChangedEndIds_, id));
}
void DocumentInterval::OnRunRemoved(RunIndex r, int32_t length) {
  PositionUpdater::RunRemoved(interval_.start, r, length);
  PositionUpdater::RunRemoved(interval_.end, r, length);
}
void DocumentInterval::OnRunSplit(RunIndex r, int32_t offset) {
  PositionUpdater::RunSplit(interval_.start, r, offset);
  PositionUpdater::RunSplit(interval_.end, r, offset);
}
void DocumentInterval::OnRunJoined(RunIndex r, int32_t offset) {
  PositionUpdater::RunJoined(interval_.start, r, offset);
  PositionUpdater::RunJoined(interval_.end, r, offset);
}
void DocumentInterval::OnRunMerged(RunIndex r, int32_t delta) {
  PositionUpdater::RunMerged(interval_.start, r, delta, false);
  PositionUpdater::RunMerged(interval_.end, r, delta, false);
}
void DocumentInterval::OnRunUnmerged(RunIndex r, int32_t delta) {
  PositionUpdater::RunUnmerged(interval_.start, r, delta);
  PositionUpdater::RunUnmerged(interval_.end, r, delta);
}
void DocumentInterval::OnParagraphInserted(ParagraphIndex p, RunIndex mark) {
  PositionUpdater::ParagraphInserted(interval_.start, p, mark);
  PositionUpdater::ParagraphInserted(interval_.end, p, mark);
}
void DocumentInterval::OnParagraphRemoved(ParagraphIndex p) {
  PositionUpdater::ParagraphRemoved(interval_.start, p);
  PositionUpdater::ParagraphRemoved(interval_.end, p);
}
void DocumentInterval::OnParagraphMerged(ParagraphIndex p) {
  PositionUpdater::ParagraphMerged(interval_.start, p);
  PositionUpdater::ParagraphMerged(interval_.end, p);
}

template <typename T>
int32_t DocumentIntervalCollection<T>::Add(std::unique_ptr<T> item) {
  if (!item) throw ArgumentNilException("item");
  auto it = std::upper_bound(items_.begin(), items_.end(), item->NormalizedStart(),
                             [](DocumentLogPosition s, const auto& i) { return s < i->NormalizedStart(); });
  it = items_.insert(it, std::move(item));
  return static_cast<int32_t>(it - items_.begin());
}

template <typename T>
std::unique_ptr<T> DocumentIntervalCollection<T>::Extract(int32_t index) {
  if (index < 0 || index >= Count()) throw ArgumentOutOfRangeException("index");
  auto item = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  return item;
}

template <typename T>
int32_t DocumentIntervalCollection<T>::IndexOf(const T* item) const noexcept {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int32_t>(i);
  return -1;
}

template <typename T>
void DocumentIntervalCollection<T>::Sort() {
  std::stable_sort(items_.begin(), items_.end(),
                   [](const auto& a, const auto& b) { return a->NormalizedStart() < b->NormalizedStart(); });
}

template class DocumentIntervalCollection<Bookmark>;
template class DocumentIntervalCollection<RangePermission>;

Bookmark* BookmarkCollection::FindByName(std::u16string_view name) const {
  for (int32_t i = 0; i < Count(); ++i)
    if ((*this)[i]->Name() == name) return (*this)[i];
  return nullptr;
}

}  // namespace zeda
