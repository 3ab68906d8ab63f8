#include <gtest/gtest.h>

#include "cli/ModelDump.h"
#include "editing/ClipboardCommands.h"
#include "model/document/DocumentModel.h"
#include "model/core/Exceptions.h"
#include "model/text/PieceTable.h"

namespace zeda {
namespace {

struct Doc {
  DocumentModel model;
  PieceTable* pt = model.MainPieceTable();
  std::u16string Text() const { return pt->GetText(0, pt->GetDocumentEndLogPosition() + 1); }
};

TEST(Clipboard, CopyPutsPlainTextAndPasteReplacesTheSelectionInOneStep) {
  Doc d;
  d.pt->InsertPlainText(0, u"one two\rthree");
  platform::InMemoryClipboard clipboard;
  ASSERT_TRUE(CopySelection(d.model, {{4, 5}}, clipboard));  // "two\rt"
  EXPECT_EQ(clipboard.GetText("UnicodeText"), u"two\r\nt");
  const int32_t items = d.model.History().Count();
  ASSERT_TRUE(PasteSelection(d.model, 0, 3, clipboard));  // over "one"
  EXPECT_EQ(d.Text(), u"two\rt two\rthree\r");
  EXPECT_EQ(d.model.History().Count(), items + 1);
  d.model.Undo();
  EXPECT_EQ(d.Text(), u"one two\rthree\r");
}

// A copied paragraph mark comes back as a paragraph mark; the document's last one is never copied.
TEST(Clipboard, RoundTripOfWholeParagraphs) {
  Doc d;
  d.pt->InsertPlainText(0, u"ab\rcd");
  platform::InMemoryClipboard clipboard;
  ASSERT_TRUE(CopySelection(d.model, {{0, 3}}, clipboard));
  EXPECT_EQ(clipboard.GetText("UnicodeText"), u"ab\r\n");
  ASSERT_TRUE(PasteSelection(d.model, 3, 0, clipboard));
  EXPECT_EQ(d.Text(), u"ab\rab\rcd\r");
  ASSERT_TRUE(CopySelection(d.model, {{0, 100}}, clipboard));
  EXPECT_EQ(clipboard.GetText("UnicodeText"), u"ab\r\nab\r\ncd");
}

TEST(Clipboard, CutDeletesAndUndoesAsOne) {
  Doc d;
  d.pt->InsertPlainText(0, u"abc\rdef");
  platform::InMemoryClipboard clipboard;
  const int32_t items = d.model.History().Count();
  ASSERT_TRUE(CutSelection(d.model, {{5, 2}, {1, 1}}, clipboard));
  EXPECT_EQ(d.Text(), u"ac\rd\r");
  EXPECT_EQ(clipboard.GetText("UnicodeText"), u"bef");
  EXPECT_EQ(d.model.History().Count(), items + 1);
  d.model.Undo();
  EXPECT_EQ(d.Text(), u"abc\rdef\r");
}

TEST(Clipboard, PasteTakesTextFormatsInOrder) {
  Doc d;
  platform::InMemoryClipboard clipboard;
  clipboard.SetContent({{"Text", u"ansi", {}}, {"Bitmap", {}, "BM"}});
  ASSERT_TRUE(PasteSelection(d.model, 0, 0, clipboard));
  clipboard.SetContent({{"UnicodeText", u"uni", {}}, {"Text", u"ansi", {}}});
  ASSERT_TRUE(PasteSelection(d.model, 0, 0, clipboard));
  EXPECT_EQ(d.Text(), u"uniansi\r");
}

// Nothing to paste, nothing allowed, or an empty selection to copy: no change anywhere.
TEST(Clipboard, NoOpsAndBadArguments) {
  Doc d;
  d.pt->InsertPlainText(0, u"abc");
  const std::string dump = cli::DumpModel(d.model, false);
  const int32_t items = d.model.History().Count();
  platform::InMemoryClipboard clipboard;
  EXPECT_FALSE(PasteSelection(d.model, 1, 1, clipboard));
  clipboard.SetText(u"");
  EXPECT_FALSE(PasteSelection(d.model, 1, 1, clipboard));
  clipboard.SetContent({{"Bitmap", {}, "BM"}});
  EXPECT_FALSE(PasteSelection(d.model, 1, 1, clipboard));
  clipboard.SetText(u"x");
  ClipboardBehaviorOptions denied{false, false, false};
  EXPECT_FALSE(PasteSelection(d.model, 1, 1, clipboard, denied));
  EXPECT_FALSE(CopySelection(d.model, {{0, 2}}, clipboard, denied));
  EXPECT_FALSE(CutSelection(d.model, {{0, 2}}, clipboard, denied));
  EXPECT_FALSE(CopySelection(d.model, {{1, 0}}, clipboard));
  EXPECT_EQ(clipboard.GetText("UnicodeText"), u"x");
  EXPECT_THROW(PasteSelection(d.model, -1, 0, clipboard), ArgumentOutOfRangeException);
  EXPECT_THROW(PasteSelection(d.model, 9, 0, clipboard), ArgumentOutOfRangeException);
  EXPECT_THROW(CopySelection(d.model, {{-2, 1}}, clipboard), ArgumentOutOfRangeException);
  EXPECT_EQ(cli::DumpModel(d.model, false), dump);
  EXPECT_EQ(d.model.History().Count(), items);
}

}  // namespace
}  // namespace zeda
