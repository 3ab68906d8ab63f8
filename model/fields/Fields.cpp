#include "model/fields/Fields.h"

#include <algorithm>

#include "model/core/Exceptions.h"
#include "model/fields/CalculatedFields.h"
#include "model/fields/FieldCalculatorService.h"

namespace zeda {

int32_t FieldCollection::LowerBoundByLastRun(RunIndex runIndex) const noexcept {
  auto it = std::lower_bound(fields_.begin(), fields_.end(), runIndex,
                             [](const auto& f, RunIndex r) { return f->GetLastRunIndex() < r; });
  return static_cast<int32_t>(it - fields_.begin());
}

int32_t FieldCollection::FindFieldIndexByRunIndex(RunIndex runIndex) const noexcept {
  // The first field ending at or after the run contains it, or lies after it; then every field
  // containing the run encloses that one too, so the innermost is up its parent chain.
  const int32_t next = LowerBoundByLastRun(runIndex);
  if (next >= Count()) return -1;
  for (const Field* f = fields_[static_cast<size_t>(next)].get(); f; f = f->Parent())
    if (f->ContainsRun(runIndex)) return f->Index();
  return -1;
}

std::vector<int32_t> FieldCollection::IndexesTouching(RunIndex first, RunIndex last) const {
  std::vector<int32_t> result;
  if (first > last) return result;
  // Fields ending after the range that reach into it enclose its last run (fields nest), so they
  // are the innermost field holding that run and its ancestors; parents come later in the list.
  const int32_t innermost = FindFieldIndexByRunIndex(last);
  for (const Field* f = innermost < 0 ? nullptr : fields_[static_cast<size_t>(innermost)].get(); f;
       f = f->Parent())
    if (f->GetLastRunIndex() > last) result.push_back(f->Index());
  std::reverse(result.begin(), result.end());
  for (int32_t i = LowerBoundByLastRun(last + 1) - 1; i >= 0; --i) {
    if (fields_[static_cast<size_t>(i)]->GetLastRunIndex() < first) break;
    result.push_back(i);
  }
  return result;
}

int32_t FieldCollection::LookupParentFieldIndex(int32_t index) const noexcept {
  for (int32_t i = index; i < Count(); ++i)
    if (!fields_[static_cast<size_t>(i)]->Parent()) return i;
  return index;
}

void FieldCollection::Reindex(int32_t from) {
  for (size_t i = static_cast<size_t>(std::max(0, from)); i < fields_.size(); ++i)
    fields_[i]->SetIndex(static_cast<int32_t>(i));
}

namespace {

bool Encloses(const Field& outer, const Field& inner) noexcept {
  return outer.GetFirstRunIndex() < inner.GetFirstRunIndex() &&
         inner.GetLastRunIndex() < outer.GetLastRunIndex();
}

}  // namespace

// Parents change only around the field added or removed: recomputing them for the whole collection
// made loading a document of many fields quadratic.
Field::Field(PieceTable* pieceTable) : pieceTable_(pieceTable) {}
Field::~Field() = default;

FieldCollection::FieldCollection() : sequentialFieldManager_(std::make_unique<SequentialFieldManager>()) {}
FieldCollection::~FieldCollection() = default;

void FieldCollection::Clear() {
  fields_.clear();
  sequentialFieldManager_->ClearCounters();
}

int32_t FieldCollection::Add(std::unique_ptr<Field> field) {
  if (!field) throw ArgumentNilException("field");
  sequentialFieldManager_->ClearCounters();
  Field* added = field.get();
  const int32_t index = LowerBoundByLastRun(added->GetLastRunIndex());
  fields_.insert(fields_.begin() + index, std::move(field));
  Reindex(index);
  // Every field enclosing the new one ends after it, so it encloses the next field too, unless that
  // is the one: the innermost is on the next field's parent chain.
  Field* parent = index + 1 < Count() ? fields_[static_cast<size_t>(index) + 1].get() : nullptr;
  while (parent && !Encloses(*parent, *added)) parent = parent->Parent();
  added->SetParent(parent);
  // The fields it encloses end right before it. Each one met is a direct child; its own nested
  // fields end inside it and keep their parents, so the walk jumps over them.
  for (int32_t i = index - 1; i >= 0;) {
    Field* child = fields_[static_cast<size_t>(i)].get();
    if (!Encloses(*added, *child)) break;
    child->SetParent(added);
    i = std::min(i, LowerBoundByLastRun(child->GetFirstRunIndex())) - 1;
  }
  return index;
}

std::unique_ptr<Field> FieldCollection::Extract(int32_t index) {
  if (index < 0 || index >= Count()) throw ArgumentOutOfRangeException("index");
  sequentialFieldManager_->ClearCounters();
  Field* removed = fields_[static_cast<size_t>(index)].get();
  // Its children end inside it, just before it; they move up to its parent. Every field there is
  // looked at, not only the direct children found by jumping, so that no parent can be left
  // pointing at the removed field whatever shape the fields have.
  for (int32_t i = LowerBoundByLastRun(removed->GetFirstRunIndex()); i < index; ++i) {
    Field* f = fields_[static_cast<size_t>(i)].get();
    if (f->Parent() == removed) f->SetParent(removed->Parent());
  }
  auto field = std::move(fields_[static_cast<size_t>(index)]);
  fields_.erase(fields_.begin() + index);
  Reindex(index);
  field->SetParent(nullptr);
  field->SetIndex(-1);
  return field;
}

void FieldCollection::RunInserted(RunIndex idx) {
  if (fields_.empty() || fields_.back()->GetLastRunIndex() < idx) return;
  for (size_t i = static_cast<size_t>(LowerBoundByLastRun(idx)); i < fields_.size(); ++i) {
    Field& f = *fields_[i];
    if (f.Code().start < idx && idx <= f.Code().end) {
      ++f.Code().end;
      ++f.Result().start;
      ++f.Result().end;
    } else if (f.Result().start <= idx && idx <= f.Result().end) {
      ++f.Result().end;
    } else {
      ++f.Code().start;
      ++f.Code().end;
      ++f.Result().start;
      ++f.Result().end;
    }
  }
}

void FieldCollection::RunRemoved(RunIndex idx) {
  if (fields_.empty() || fields_.back()->GetLastRunIndex() < idx) return;
  for (size_t i = static_cast<size_t>(LowerBoundByLastRun(idx)); i < fields_.size(); ++i) {
    Field& f = *fields_[i];
    if (idx < f.Code().start) {
      --f.Code().start;
      --f.Code().end;
      --f.Result().start;
      --f.Result().end;
    } else if (idx <= f.Code().end) {
      --f.Code().end;
      --f.Result().start;
      --f.Result().end;
    } else {
      --f.Result().end;
    }
  }
}

void FieldCollection::RunSplit(RunIndex idx) {
  if (fields_.empty() || fields_.back()->GetLastRunIndex() < idx) return;
  for (size_t i = static_cast<size_t>(LowerBoundByLastRun(idx)); i < fields_.size(); ++i) {
    Field& f = *fields_[i];
    for (RunIndex* v : {&f.Code().start, &f.Code().end, &f.Result().start, &f.Result().end})
      if (*v > idx) ++*v;
  }
}

void FieldCollection::RunJoined(RunIndex idx) {
  if (fields_.empty() || fields_.back()->GetLastRunIndex() <= idx) return;
  for (size_t i = static_cast<size_t>(LowerBoundByLastRun(idx)); i < fields_.size(); ++i) {
    Field& f = *fields_[i];
    for (RunIndex* v : {&f.Code().start, &f.Code().end, &f.Result().start, &f.Result().end})
      if (*v > idx) --*v;
  }
}

}  // namespace zeda
