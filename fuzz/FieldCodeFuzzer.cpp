// Field codes from arbitrary bytes: the document is built from field markup (see
// tests/model/fields/FieldMarkup.h), every field is updated, and the update is undone. Any crash,
// sanitizer report, hang or broken document structure is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/fields/FieldUpdater.h"
#include "platform/DateTime.h"
#include "tests/model/fields/FieldMarkup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::u16string markup;
  markup.reserve(size);
  for (size_t i = 0; i < size; ++i) markup += static_cast<char16_t>(data[i]);
  zeda::DocumentModel model;
  model.Services().AddService<zeda::platform::IDateTimeService>(
      std::make_shared<zeda::platform::FixedDateTimeService>(zeda::platform::DateTimeValue{2026, 3, 5, 14, 7, 9, 0}));
  zeda::modeltest::LoadFieldMarkup(model, markup, true);
  zeda::PieceTable* pt = model.MainPieceTable();
  pt->GetFieldUpdater().UpdateFields(zeda::UpdateFieldOperationType::Normal);
  if (!pt->CheckIntegrity().empty()) std::abort();
  model.Undo();
  if (!pt->CheckIntegrity().empty()) std::abort();
  return 0;
}
