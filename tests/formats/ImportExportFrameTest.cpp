/*
 * Exercises the shared import frame and export walk through test readers and writers.
 * TestRtfImporter either runs HalfwayImporter through the frame, which can declare the file
 * damaged after a chosen number of paragraphs, or throws on its own inside set-content mode. The
 * tests check that a failed load leaves an empty, unlocked, unmodified model and reports the
 * error. Others cover import bookmark validation, the import manager's ratings, and the export log
 * showing where the walk splits runs at bookmark and permission boundaries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/DocumentModelExporter.h"
#include "formats/DocumentModelImporter.h"
#include "formats/DocumentServer.h"
#include "model/core/Exceptions.h"
#include "model/formatting/PropertyObjects.h"
#include "model/text/PieceTable.h"

namespace zeda {
namespace {

// Records what a load or save showed of its progress.
class ProgressRecorder : public IProgressIndication {
 public:
  // Only the name and maximum are logged. open rises on Begin and falls on End, so a nonzero value
  // after a load means a Begin was never closed.
  void Begin(const std::string& name, int64_t, int64_t max, int64_t) override {
    log.push_back("begin " + name + " " + std::to_string(max));
    ++open;
  }
  void SetProgress(int64_t value) override { last = value; }
  void End() override {
    log.push_back("end");
    --open;
  }
  std::vector<std::string> log;
  int open = 0;
  int64_t last = 0;
};

// Reads "text" paragraphs and a bookmark, then finds the file damaged after `throwAfter` paragraphs
// (never with -1).
class HalfwayImporter : public DocumentModelImporter {
 public:
  // throwAfter_ is compared with the loop counter 0..2, so -1 never matches and all three
  // paragraphs load. 0 fails before any text, and 2 fails after two paragraphs.
  HalfwayImporter(DocumentModel* model, DocumentImporterOptions& options, int throwAfter)
      : DocumentModelImporter(model, options), throwAfter_(throwAfter) {}

 protected:
  std::string InvalidFileMessage() const override { return "Invalid RTF file"; }
  void ImportCore(InputStream&) override {
    ImportPieceTableInfo info(documentModel_->MainPieceTable());
    // Registered with its ends reversed, start 2 and end 0. The loading test expects them put in
    // order, with a normalized start of 0.
    info.Bookmarks()[u"mark"] = {2, 0, u"mark"};
    for (int i = 0; i < 3; ++i) {
      // ThrowInvalidFile leaves mid-build, so any text already inserted stays in the model for the
      // caller to clear.
      if (i == throwAfter_) ThrowInvalidFile();
      documentModel_->MainPieceTable()->InsertTextCore(info.Position(), u"text");
      documentModel_->MainPieceTable()->InsertParagraphCore(info.Position());
    }
    // Bookmarks go in only after all the text, once the positions they name exist.
    info.InsertBookmarks();
  }

 private:
  int throwAfter_;
};

enum class Way { Frame, RawThrow };

// A reader of the RTF slot, rating any content 100.
class TestRtfImporter : public IImporter {
 public:
  TestRtfImporter(Way way, int throwAfter) : way_(way), throwAfter_(throwAfter) {}
  DocumentFormat Format() const override { return DocumentFormat::Rtf; }
  const FileDialogFilter& Filter() const override {
    static FileDialogFilter filter("Rich Text Format", {"rtf"});
    return filter;
  }
  std::unique_ptr<DocumentImporterOptions> SetupLoading() const override {
    return std::make_unique<GenericImporterOptions<DocumentFormat::Rtf>>();
  }
  int32_t Calculate(const InputStream&) const override { return 100; }
  bool LoadDocument(DocumentModel& model, InputStream& stream,
                    DocumentImporterOptions& options) const override {
    if (way_ == Way::Frame) return HalfwayImporter(&model, options, throwAfter_).Import(&stream);
    // A reader that does not stand on the frame and gives up inside the loading mode.
    model.BeginSetContent();
    // Edits the model inside set-content mode and throws without ending it, so the server has to
    // restore the model.
    model.MainPieceTable()->InsertText(0, u"half");
    throw EngineException("Invalid RTF file");
  }

 private:
  Way way_;
  int throwAfter_;
};

// Every case starts from a modified model holding "previous" and checks the same end state whether
// the load works or not. A successful load gives three "text" paragraphs plus the final one, four
// in all.
TEST(ImporterFrame, FailedLoadLeavesACleanDocumentAndIsReportedAsFailure) {
  struct Case {
    const char* name;
    Way way;
    int throwAfter;
    bool loads;
  } cases[] = {
      {"frame, damaged before any text", Way::Frame, 0, false},
      {"frame, damaged midway", Way::Frame, 2, false},
      {"reader without the frame", Way::RawThrow, 0, false},
      {"frame, intact", Way::Frame, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentServer server;
    DocumentModel& model = server.Model();
    auto progress = std::make_shared<ProgressRecorder>();
    // Registered on the model so the load's progress calls reach the recorder.
    model.Services().AddService<IProgressIndication>(progress);
    server.ImportManager().RegisterImporter(std::make_shared<TestRtfImporter>(c.way, c.throwAfter));
    // Makes the model modified and undoable before the load, so the checks below show that a
    // failed load drops earlier content as well as partial content.
    model.MainPieceTable()->InsertText(0, u"previous");
    std::vector<std::string> reported;
    model.onInvalidFormatException_.Add([&](std::exception_ptr error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        reported.push_back(e.what());
      }
    });
    InputStream stream({'{', 'x', 'r'});
    EXPECT_EQ(server.LoadDocument(stream, DocumentFormat::Rtf), c.loads);
    // Holds in every case: no update lock or set-content mode left behind, no modified flag, no
    // undo steps, and consistent piece-table structures.
    EXPECT_FALSE(model.IsUpdateLocked());
    EXPECT_FALSE(model.IsSetContentMode());
    EXPECT_FALSE(model.Modified());
    EXPECT_FALSE(model.History().CanUndo());
    EXPECT_EQ(model.MainPieceTable()->CheckIntegrity(), "");
    if (c.loads) {
      EXPECT_EQ(model.MainPieceTable()->GetParagraphCount(), 4);
      ASSERT_EQ(model.MainPieceTable()->Bookmarks().Count(), 1);
      EXPECT_EQ(model.MainPieceTable()->Bookmarks()[0]->NormalizedStart(), 0) << "ends put in order";
      EXPECT_TRUE(reported.empty());
      EXPECT_EQ(model.DocumentSaveOptions().CurrentFormat(), DocumentFormat::Rtf);
    } else {
      EXPECT_TRUE(model.IsEmpty()) << "neither the previous nor half a document";
      EXPECT_EQ(model.MainPieceTable()->Bookmarks().Count(), 0);
      // Only the frame's report is asserted on. The raw reader's throw is not checked here.
      if (c.way == Way::Frame) {
        EXPECT_EQ(reported, std::vector<std::string>{"Invalid RTF file"});
      }
    }
    if (c.way == Way::Frame) {
      EXPECT_EQ(progress->log, (std::vector<std::string>{"begin Loading... 3", "end"}));
    }
    // Checked for every way, including the raw reader, which never calls Begin.
    EXPECT_EQ(progress->open, 0);
    // The document is editable again, with undo.
    model.MainPieceTable()->InsertText(0, u"x");
    EXPECT_TRUE(model.History().CanUndo());
  }
}

// Loading by path lets the frame's InvalidFileException escape with the reader's own message,
// whereas the stream load in the previous test returns false. The failed load keeps the earlier
// file name.
TEST(ImporterFrame, DamagedFileRaisesItsOwnErrorAndKeepsTheFileName) {
  DocumentServer server;
  server.ImportManager().RegisterImporter(std::make_shared<TestRtfImporter>(Way::Frame, 1));
  server.Model().DocumentSaveOptions().SetCurrentFileName("before.txt");
  const std::string path = ::testing::TempDir() + "zeda-damaged.rtf";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("{\\rtf", f);
    std::fclose(f);
  }
  try {
    server.LoadDocument(path);
    ADD_FAILURE() << "a damaged file loaded";
  } catch (const InvalidFileException& e) {
    EXPECT_STREQ(e.what(), "Invalid RTF file");
  }
  std::remove(path.c_str());
  EXPECT_EQ(server.Model().DocumentSaveOptions().CurrentFileName(), "before.txt");
  EXPECT_FALSE(server.Model().IsSetContentMode());
  GenericImporterOptions<DocumentFormat::Rtf> options;
  // Import refuses a null stream with ArgumentNilException.
  EXPECT_THROW(HalfwayImporter(&server.Model(), options, -1).Import(static_cast<InputStream*>(nullptr)),
               ArgumentNilException);
}

// Validate changes the info in place. Reversed ends are swapped, so 3,1 becomes 1..3, and an end
// past the text is clamped to the end position plus one, the final mark, so 99 becomes 5 after
// "abcd". An empty name, a name already taken, and a negative start or end are rejected.
TEST(ImportBookmarkInfo, ValidateOrdersAndClampsOrRejects) {
  DocumentModel model;
  PieceTable* pt = model.MainPieceTable();
  pt->InsertText(0, u"abcd");  // document end position 4
  pt->CreateBookmark(0, 1, u"taken");
  struct Case {
    ImportBookmarkInfo info;
    bool valid;
    DocumentLogPosition start, end;
  } cases[] = {
      {{1, 3, u"b"}, true, 1, 3},   {{3, 1, u"b"}, true, 1, 3},      {{2, 99, u"b"}, true, 2, 5},
      {{1, 3, u""}, false, 0, 0},   {{1, 3, u"taken"}, false, 0, 0}, {{-1, 3, u"b"}, false, 0, 0},
      {{1, -1, u"b"}, false, 0, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.info.start) + ".." + std::to_string(c.info.end));
    EXPECT_EQ(c.info.Validate(*pt), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(c.info.start, c.start);
    EXPECT_EQ(c.info.end, c.end);
  }
}

// An importer of a given format that rates every content the same.
class RatedImporter : public IImporter {
 public:
  // Calculate returns the fixed rating for any content, which lets tests order formats by rating.
  RatedImporter(DocumentFormat format, int32_t rating) : format_(format), rating_(rating) {}
  DocumentFormat Format() const override { return format_; }
  const FileDialogFilter& Filter() const override {
    static FileDialogFilter filter("Test", {"test"});
    return filter;
  }
  std::unique_ptr<DocumentImporterOptions> SetupLoading() const override {
    return std::make_unique<GenericImporterOptions<DocumentFormat::Html>>();
  }
  int32_t Calculate(const InputStream& stream) const override {
    const_cast<InputStream&>(stream).SetPosition(1);  // the service must put it back
    return rating_;
  }
  bool LoadDocument(DocumentModel&, InputStream&, DocumentImporterOptions&) const override { return true; }

 private:
  DocumentFormat format_;
  int32_t rating_;
};

// A bare model has no import manager, so loading content throws until AddFormatServices installs
// both managers with the native plain-text importer. Plain text and OpenXml rate this unnamed
// stream 0, so only Html (50) then Rtf (10) are kept, highest first. Once both are unregistered,
// detection falls back to plain text.
TEST(ManagerServices, TheModelOwnsThemAndTheyRateContent) {
  DocumentModel model;
  InputStream stream({'x', 'y'});
  EXPECT_EQ(GetImportManagerService(model), nullptr);
  EXPECT_THROW(LoadDocumentContent(model, stream, DocumentFormat::PlainText), EngineException);
  AddFormatServices(model);
  auto* imports = GetImportManagerService(model);
  ASSERT_NE(imports, nullptr);
  ASSERT_NE(GetExportManagerService(model), nullptr);
  ASSERT_NE(imports->GetImporter(DocumentFormat::PlainText), nullptr) << "native formats copied in";
  EXPECT_EQ(imports->GetImporter(DocumentFormat::Doc), nullptr);

  imports->RegisterImporter(std::make_shared<RatedImporter>(DocumentFormat::Rtf, 10));
  imports->RegisterImporter(std::make_shared<RatedImporter>(DocumentFormat::Html, 50));
  imports->RegisterImporter(std::make_shared<RatedImporter>(DocumentFormat::OpenXml, 0));
  EXPECT_EQ(imports->GetImporters().size(), 4u);
  auto ratings = imports->CalculateDocumentFormatRating(stream, DocumentFormat::Undefined);
  ASSERT_EQ(ratings.size(), 2u) << "zero ratings are left out";
  EXPECT_EQ(ratings[0].format, DocumentFormat::Html);
  EXPECT_EQ(ratings[1].format, DocumentFormat::Rtf);
  // Calculate moved the stream to 1, and the manager puts the position back after rating.
  EXPECT_EQ(stream.Position(), 0u);
  EXPECT_EQ(imports->DetectFormat(stream), DocumentFormat::Html);
  ratings = imports->CalculateDocumentFormatRating(stream, DocumentFormat::Html);
  ASSERT_EQ(ratings.size(), 1u);
  EXPECT_EQ(ratings[0].format, DocumentFormat::Rtf);
  imports->UnregisterImporter(DocumentFormat::Rtf);
  imports->UnregisterImporter(DocumentFormat::Html);
  EXPECT_EQ(imports->DetectFormat(stream), DocumentFormat::PlainText) << "nothing rates: plain text";
  imports->UnregisterAllImporters();
  EXPECT_TRUE(imports->GetImporters().empty());

  DocumentServer server;
  // Without the export service, saving fails with a message naming the missing interface.
  server.Model().Services().RemoveService<DocumentExportManagerService>();
  OutputStream out;
  try {
    server.SaveDocument(out, DocumentFormat::PlainText);
    ADD_FAILURE() << "saved without an export service";
  } catch (const EngineException& e) {
    EXPECT_STREQ(e.what(), "Could not find service: IDocumentExportManagerService");
  }
}

// Writes what the walk shows: text, marks, boundaries and hooks.
class RecordingExporter : public DocumentModelExporter {
 public:
  using DocumentModelExporter::DocumentModelExporter;
  std::string log;

 protected:
  // The log marks bookmark starts "<name" and ends "name>", permissions "<P" and "P>", text runs
  // in brackets, and paragraph marks "|". Headers and footers appear as H or F followed by the
  // type's number.
  void ExportBookmarkStart(const Bookmark& b) override { log += "<" + Name(b); }
  void ExportBookmarkEnd(const Bookmark& b) override { log += Name(b) + ">"; }
  void ExportRangePermissionStart(const RangePermission&) override { log += "<P"; }
  void ExportRangePermissionEnd(const RangePermission&) override { log += "P>"; }
  void ExportTextRun(const TextRun& run) override {
    log += "[";
    // The text comes from the piece table at currentRunIndex_, so the log shows the run as the
    // walk split it at boundaries.
    for (char16_t ch : pieceTable_->GetRunText(currentRunIndex_)) log += static_cast<char>(ch);
    log += "]";
    (void)run;
  }
  void ExportParagraphRun(const ParagraphRun&) override { log += "|"; }
  void ExportHeader(SectionHeader&, HeaderFooterType type) override {
    log += "H" + std::to_string(int(type));
  }
  void ExportFooter(SectionFooter&, HeaderFooterType type) override {
    log += "F" + std::to_string(int(type));
  }

 private:
  static std::string Name(const Bookmark& b) { return std::string(b.Name().begin(), b.Name().end()); }
};

// Lists every run's length so a test can compare run structure before and after an operation.
std::string RunLengths(const PieceTable& pt) {
  std::string out;
  pt.Runs().ForEach(0, pt.Runs().Count() - 1,
                    [&](RunIndex, TextRunBase* run) { out += std::to_string(run->GetLength()) + " "; });
  return out;
}

// Boundaries fall inside "abcdef" at 1, 3, 4 and 5, so the walk splits it into [a][bc][d][e][f],
// and the empty B2 opens and closes between e and f. Afterwards the runs, history, modified flag
// and lock must be as before. The first section's header and footer come out before the body.
TEST(DocumentWalk, BoundariesComeOutInsideRunsThatAreWholeAgainAfterwards) {
  DocumentModel model;
  PieceTable* pt = model.MainPieceTable();
  pt->InsertText(0, u"abcdef");
  pt->InsertParagraph(6);
  pt->InsertText(7, u"gh");                                                    // "abcdef" "gh"
  pt->CreateBookmark(1, 2, u"B1");                                             // "bc"
  pt->CreateBookmark(5, 0, u"B2");                                             // empty, inside "abcdef"
  pt->CreateBookmark(4, 4, u"B3");                                             // "ef", the mark and "g"
  pt->RangePermissions().Add(std::make_unique<RangePermission>(pt, 8, 9, 0));  // "h"
  const std::string runsBefore = RunLengths(*pt);
  const int32_t historyBefore = model.History().Count();
  const bool modifiedBefore = model.Modified();
  auto progress = std::make_shared<ProgressRecorder>();
  model.Services().AddService<IProgressIndication>(progress);
  int32_t h = model.AddHeader(HeaderFooterType::Odd);
  int32_t f = model.AddFooter(HeaderFooterType::Even);
  model.Sections().First()->SetInnerHeaderIndex(HeaderFooterType::Odd, h);
  model.Sections().First()->SetInnerFooterIndex(HeaderFooterType::Even, f);

  GenericExporterOptions<DocumentFormat::Rtf> options;
  RecordingExporter exporter(&model, options);
  exporter.Export();
  EXPECT_EQ(exporter.log, "H1F2[a]<B1[bc]B1>[d]<B3[e]<B2B2>[f]|[g]B3><P[h]P>|");
  EXPECT_EQ(RunLengths(*pt), runsBefore);
  EXPECT_EQ(pt->CheckIntegrity(), "");
  EXPECT_EQ(model.History().Count(), historyBefore);
  EXPECT_EQ(model.Modified(), modifiedBefore);
  EXPECT_FALSE(model.IsUpdateLocked());
  EXPECT_EQ(pt->Bookmarks().FindByName(u"B1")->NormalizedStart(), 1);
  EXPECT_EQ(pt->Bookmarks().FindByName(u"B1")->NormalizedEnd(), 3);
  // One Begin/End pair titled "Saving..." with a maximum of 2, and the last progress value equals
  // that maximum.
  EXPECT_EQ(progress->log, (std::vector<std::string>{"begin Saving... 2", "end"}));
  EXPECT_EQ(progress->last, 2);
}

TEST(DocumentWalk, HiddenParagraphsAndSectionsAreSkippedUnlessHiddenTextIsExported) {
  DocumentModel model;
  PieceTable* pt = model.MainPieceTable();
  pt->InsertText(0, u"a");
  pt->InsertParagraph(1);
  pt->InsertText(2, u"b");  // "a" "b"
  // Hiding runs 0 and 1, the "a" and its paragraph mark, drops the whole first paragraph from the
  // log.
  pt->GetRunCharacterProperties(0).SetHidden(true);
  pt->GetRunCharacterProperties(1).SetHidden(true);
  GenericExporterOptions<DocumentFormat::Rtf> options;
  RecordingExporter exporter(&model, options);
  exporter.Export();
  EXPECT_EQ(exporter.log, "[b]|");
  // Both paragraphs hidden: the section writes nothing at all.
  pt->GetRunCharacterProperties(2).SetHidden(true);
  pt->GetRunCharacterProperties(3).SetHidden(true);
  RecordingExporter all(&model, options);
  all.Export();
  EXPECT_EQ(all.log, "");
}

}  // namespace
}  // namespace zeda
