#include "model/fields/Fields.h"

#include <algorithm>

#include "model/core/Exceptions.h"

namespace zeda {

int32_t FieldCollection::LowerBoundByLastRun(RunIndex runIndex) const noexcept {
  auto it = std::lower_bound(fields_.begin(), fields_.end(), runIndex,
                             [](const auto& f, RunIndex r) { return f->GetLastRunIndex() < r; });
  return static_cast<int32_t>(it - fields_.begin());
}

int32_t FieldCollection::FindFieldIndexByRunIndex(RunIndex runIndex) const noexcept {
  // The first field ending at or after the run is the innermost one containing it, if any does:
  // nested fields end before their parents.
  for (int32_t i = LowerBoundByLastRun(runIndex); i < Count(); ++i) {
    if (fields_[static_cast<size_t>(i)]->ContainsRun(runIndex)) return i;
    if (!fields_[static_cast<size_t>(i)]->Parent()) break;
  }
  return -1;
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

void FieldCollection::RecomputeParents() {
  // Walking from the outermost (last) fields back, a stack of open enclosing fields gives each
  // field its innermost parent.
  std::vector<Field*> stack;
  for (auto it = fields_.rbegin(); it != fields_.rend(); ++it) {
    Field* f = it->get();
    while (!stack.empty() && !(stack.back()->GetFirstRunIndex() < f->GetFirstRunIndex() &&
                               f->GetLastRunIndex() < stack.back()->GetLastRunIndex()))
      stack.pop_back();
    f->SetParent(stack.empty() ? nullptr : stack.back());
    stack.push_back(f);
  }
}

int32_t FieldCollection::Add(std::unique_ptr<Field> field) {
  if (!field) throw ArgumentNilException("field");
  int32_t index = LowerBoundByLastRun(field->GetLastRunIndex());
  fields_.insert(fields_.begin() + index, std::move(field));
  Reindex(index);
  RecomputeParents();
  return index;
}

std::unique_ptr<Field> FieldCollection::Extract(int32_t index) {
  if (index < 0 || index >= Count()) throw ArgumentOutOfRangeException("index");
  auto field = std::move(fields_[static_cast<size_t>(index)]);
  fields_.erase(fields_.begin() + index);
  Reindex(index);
  RecomputeParents();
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
