// The main text's formatting controller as the layout worker drives it: rows one at a time, the
// pages they fill, and restarts after changes.
#pragma once

#include <memory>

#include "layout/BackgroundFormatter.h"
#include "layout/DocumentLayout.h"

namespace zeda::layout {

class DocumentLayoutFormatter final : public ILayoutFormatter {
 public:
  DocumentLayoutFormatter(DocumentModel& model, BoxMeasurer& measurer, DocumentLayout& layout);

  DocumentFormattingController& Controller() noexcept { return *controller_; }

  PieceTable& GetPieceTable() const override;
  FormattingProcess FormatNextRow() override;
  ParagraphIndex CurrentParagraphIndex() const override;
  FormatterPosition CurrentRowFormatterPosition() const override;
  bool IsInsideTable() const override;
  void BeginParagraphFormattingFrom(ParagraphIndex paragraphIndex) override;
  void SetMeasurer(BoxMeasurer& measurer) override;
  void Reset() override;
  DocumentModelPosition ResetFrom(const DocumentModelPosition& from) override;
  void ResetBoxCaches(ParagraphIndex from, ParagraphIndex to) override;
  void SetListener(ILayoutFormatterListener* listener) override { listener_ = listener; }
  std::unique_ptr<IPageFinisher> CreatePageFinisher() override;
  int32_t PageCount() const override { return static_cast<int32_t>(layout_.Pages().size()); }
  Page& GetPage(int32_t pageIndex) override { return *layout_.Pages().at(static_cast<size_t>(pageIndex)); }
  DocumentLogPosition PageStartLogPosition(int32_t pageIndex) const override;
  DocumentModelPosition PageLastPosition(int32_t pageIndex) const override;

 private:
  DocumentModel& model_;
  BoxMeasurer* measurer_;
  DocumentLayout& layout_;
  std::unique_ptr<DocumentFormattingController> controller_;
  ILayoutFormatterListener* listener_ = nullptr;
  // The paragraph layout last started over from: a request to start later is already met.
  ParagraphIndex restartParagraph_ = 0;
  bool finishedReported_ = false;
};

}  // namespace zeda::layout
