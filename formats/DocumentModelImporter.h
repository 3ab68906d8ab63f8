// The frame every reader stands on: one importer object per load, bound to a model and its options.
// It brackets the format's own reading with progress indication and the model's loading mode, so a
// reader that fails halfway still leaves the model a usable document, and says that it failed.
// Also the bookkeeping readers share while they fill a piece table.
#pragma once

#include <exception>
#include <map>
#include <string>
#include <vector>

#include "formats/Streams.h"
#include "model/core/Exceptions.h"
#include "model/core/ProgressIndication.h"
#include "model/document/DocumentModel.h"
#include "model/document/ImportExportOptions.h"
#include "model/formatting/CharacterFormatting.h"
#include "model/formatting/ParagraphFormatting.h"
#include "model/formatting/ParagraphFrameFormatting.h"
#include "model/formatting/TabFormatting.h"
#include "model/text/PieceTable.h"

namespace zeda {

// A damaged file: the text is the format's localisable message ("Invalid RTF file").
class InvalidFileException : public EngineException {
 public:
  using EngineException::EngineException;
};

// The file loaded, but only in part: the reader met damage (XML that breaks off, a part beyond the
// reader's bounds) and kept what came before it. The text starts with the format's damaged-file
// message and says what was lost ("Invalid OpenXml file: word/document.xml is damaged at line 1,
// column 320: a character XML does not allow"). It reaches the model's invalid-format event after a
// load that returned true, so a program can say the document was damaged and show what was read.
class DamagedFileException : public InvalidFileException {
 public:
  using InvalidFileException::InvalidFileException;
};

// The file is an encrypted container that could not be opened: no password that fits, or an
// encryption this build cannot undo. Probing other formats with it is pointless.
class EncryptedFileException : public EngineException {
 public:
  enum class Reason : uint8_t { Unsupported, PasswordRequired, WrongPassword };
  explicit EncryptedFileException(Reason reason);
  // The reason's message followed by what exactly it was ("...: a spin count of ...").
  EncryptedFileException(Reason reason, const std::string& detail);
  Reason GetReason() const noexcept { return reason_; }

 private:
  Reason reason_;
};

inline constexpr const char* kEncryptedNotSupported = "Encrypted files are not currently supported";
inline constexpr const char* kEncryptedPasswordRequired = "The document is encrypted; a password is needed to open it";
inline constexpr const char* kPasswordIncorrect = "The password is incorrect.";

class DocumentModelImporter {
 public:
  DocumentModelImporter(DocumentModel* documentModel, DocumentImporterOptions& options);
  virtual ~DocumentModelImporter() = default;
  DocumentModelImporter(const DocumentModelImporter&) = delete;
  DocumentModelImporter& operator=(const DocumentModelImporter&) = delete;

  // Fills the model from the stream's current position. True when the document was read. When
  // reading fails, the error goes to the model's invalid-format event, the partly read content is
  // dropped so the model is a clean empty document, and the result is false. A document read only
  // in part is true, and its DamagedFileException goes to the event once loading has ended. No
  // stream is an argument error naming "stream".
  bool Import(InputStream* stream);
  // Reads the whole file first; a file that cannot be read raises the platform's file error.
  bool Import(const std::string& fileName);

  DocumentModel* GetDocumentModel() const noexcept { return documentModel_; }
  DocumentImporterOptions& Options() const noexcept { return options_; }
  bool UpdateFields() const noexcept { return updateFields_; }
  void SetUpdateFields(bool value) noexcept { updateFields_ = value; }

 protected:
  // The format's own reading, inside the model's loading mode.
  virtual void ImportCore(InputStream& stream) = 0;
  // The text of the format's damaged-file error.
  virtual std::string InvalidFileMessage() const { return "File format is not supported"; }
  [[noreturn]] void ThrowInvalidFile() const { throw InvalidFileException(InvalidFileMessage()); }
  // Content the reader gave up on while the rest still loads; `what` follows the format's message
  // after a colon. The first report of a load is the one kept.
  void ReportDamage(const std::string& what);
  // For readers that can tell how far they got (the stream position, a part count).
  void SetProgress(int64_t value) {
    if (progress_) progress_->SetProgress(value);
  }

  DocumentModel* documentModel_;
  DocumentImporterOptions& options_;
  // Loading refreshes the fields that depend on the moment of loading; the plain-text reader has
  // no fields and readers filling a clipboard document turn this off when the options say so.
  bool updateFields_ = true;

 private:
  ProgressIndicationScope* progress_ = nullptr;
  std::exception_ptr damage_;
};

// What the last load left out because the model cannot hold it yet (drawings, comments, ...), by
// kind, in the order met. Readers put it on the model's services; the next load replaces it.
struct ImportReport {
  std::vector<std::pair<std::string, int32_t>> skipped;
};

// A bookmark as a reader meets it: its ends may come in any order and far apart.
struct ImportBookmarkInfo {
  DocumentLogPosition start = -1;
  DocumentLogPosition end = -1;
  std::u16string name;

  // False for a nameless bookmark, a name the piece table already has, or an end never found.
  // Otherwise puts the ends in order and inside the text (at most one past the last mark).
  bool Validate(const PieceTable& pieceTable);
  // The same without the name lookup, for callers that track the names themselves.
  bool ValidateRange(const PieceTable& pieceTable);
};

// A range permission being read: who may edit, and its ends as they are met.
struct ImportRangePermissionInfo {
  DocumentLogPosition start = -1;
  DocumentLogPosition end = -1;
  std::u16string userName;
  std::u16string group;
};

// A field being read: the run indices of its marks as they are inserted.
struct ImportFieldInfo {
  RunIndex codeStartIndex = -1;
  RunIndex codeEndIndex = -1;
  RunIndex resultEndIndex = -1;
  Field* field = nullptr;
  bool disableUpdate = false;
  bool hideByParent = false;
  bool isFieldUsed = false;
  bool locked = false;
  // The code names a table of contents (known once the code has ended).
  bool tableOfContents = false;
};

// Where a reader inserts, with the state of the import at that point: the formatting of the run
// being read, and that of the paragraph being read, which its mark receives when it ends.
struct ImportInputPosition : InputPosition {
  CharacterFormattingBase characterFormatting;
  ParagraphFormattingBase paragraphFormatting;
  int32_t paragraphStyleIndex = 0;
  TabFormattingInfo paragraphTabs;
  // The frame the paragraph's properties ask for; handed to the paragraph when it ends.
  ParagraphFrameFormattingInfo paragraphFrameFormatting;
  CharacterFormattingBase paragraphMarkCharacterFormatting;
  int32_t paragraphMarkCharacterStyleIndex = 0;
  // Numbering asked for by the paragraph; kNotGiven when it says nothing.
  static constexpr int32_t kNotGiven = INT32_MIN;
  int32_t listLevelIndex = kNotGiven;
  int32_t numberingId = kNotGiven;
  // Whether the piece table holds a paragraph with a frame.
  bool containsParagraphFrame = false;

  // Interns `characterFormatting` into characterPropertiesIndex when it changed since the last call.
  void UpdateCharacterPropertiesIndex(DocumentModel& model);

 private:
  CharacterFormattingBase internedFormatting_;
  bool interned_ = false;
};

// Everything a reader keeps for one piece table it fills.
class ImportPieceTableInfo {
 public:
  explicit ImportPieceTableInfo(PieceTable* pieceTable);

  PieceTable* GetPieceTable() const noexcept { return pieceTable_; }
  std::map<std::u16string, ImportBookmarkInfo>& Bookmarks() noexcept { return bookmarks_; }
  std::map<std::u16string, ImportRangePermissionInfo>& RangePermissions() noexcept {
    return rangePermissions_;
  }
  std::vector<ImportFieldInfo>& FieldInfoStack() noexcept { return fieldInfoStack_; }
  ImportInputPosition& Position() noexcept { return position_; }

  // Creates the bookmarks that validate, in the order of their names; returns how many.
  int32_t InsertBookmarks();
  // Applies every permission whose both ends were met (in order, inside the text) with the piece
  // table's ApplyDocumentPermission; returns how many.
  int32_t InsertRangePermissions();

 private:
  PieceTable* pieceTable_;
  std::map<std::u16string, ImportBookmarkInfo> bookmarks_;
  std::map<std::u16string, ImportRangePermissionInfo> rangePermissions_;
  std::vector<ImportFieldInfo> fieldInfoStack_;
  ImportInputPosition position_;
};

}  // namespace zeda
