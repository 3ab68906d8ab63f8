#include "formats/docx/OpenXmlImporter.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "formats/FileDialogFilter.h"
#include "formats/docx/OLECryptoContainer.h"
#include "formats/docx/OpenXmlDestinations.h"
#include "model/commands/DocumentModelCopyCommand.h"
#include "model/document/ContentType.h"
#include "model/fields/Fields.h"
#include "model/formatting/DocumentCache.h"
#include "model/sections/Section.h"
#include "model/tables/Table.h"
#include "model/text/Paragraph.h"
#include "model/text/Runs.h"
#include "platform/TextEncoding.h"

namespace zeda::docx {

// --- Destination stack ----------------------------------------------------------------------------

DestinationBasedImporter::~DestinationBasedImporter() { ClearDestinations(0); }

void DestinationBasedImporter::PushDestination(Destination* destination) {
  destination->AddReference();
  destinations_.push_back(destination);
}

void DestinationBasedImporter::PopDestination(XmlReader& reader) {
  Destination* top = destinations_.back();
  destinations_.pop_back();
  struct Free {
    Destination* d;
    ~Free() {
      if (d->Release()) delete d;
    }
  } free{top};
  top->ProcessElementClose(reader);
}

void DestinationBasedImporter::ClearDestinations(size_t depth) {
  while (destinations_.size() > depth) {
    Destination* top = destinations_.back();
    destinations_.pop_back();
    if (top->Release()) delete top;
  }
}

// --- The import loop ------------------------------------------------------------------------------

void DestinationAndXmlBasedImporter::ImportContent(XmlReader& reader, Destination* first) {
  const size_t depth = destinations_.size();
  PushDestination(first);
  struct Unwind {
    DestinationAndXmlBasedImporter& self;
    size_t depth;
    ~Unwind() { self.ClearDestinations(depth); }
  } unwind{*this, depth};
  first->ProcessElementOpen(reader);
  if (reader.IsEmptyElement()) {
    PopDestination(reader);
    return;
  }
  int64_t skipDepth = 0;
  uint32_t nodes = 0;
  while (destinations_.size() > depth && reader.Read()) {
    if (reportProgress_ && (++nodes & 0xFFF) == 0) SetProgress(static_cast<int64_t>(progressScale_ * static_cast<double>(reader.BytePosition())));
    switch (reader.NodeType()) {
      case XmlNodeType::Element: {
        const bool empty = reader.IsEmptyElement();
        if (skipDepth > 0) {
          if (!empty) ++skipDepth;
          break;
        }
        Destination* next = destinations_.back()->ProcessCurrentElement(reader);
        if (!next) {
          if (!empty) skipDepth = 1;
          break;
        }
        if (empty) {
          next->AddReference();
          struct Free {
            Destination* d;
            ~Free() {
              if (d->Release()) delete d;
            }
          } free{next};
          next->ProcessElementOpen(reader);
          next->ProcessElementClose(reader);
        } else {
          PushDestination(next);
          next->ProcessElementOpen(reader);
        }
        break;
      }
      case XmlNodeType::EndElement:
        if (skipDepth > 0)
          --skipDepth;
        else
          PopDestination(reader);
        break;
      case XmlNodeType::Text:
      case XmlNodeType::CData:
      case XmlNodeType::SignificantWhitespace:
        if (skipDepth == 0) destinations_.back()->ProcessText(reader);
        break;
      case XmlNodeType::Whitespace:
        if (skipDepth == 0 && destinations_.back()->ShouldProcessWhitespaces(reader))
          destinations_.back()->ProcessText(reader);
        break;
      default: break;
    }
  }
  if (reader.Failed()) ReportDamage(reader.FailureReason());
}

bool ReadRootElement(XmlReader& reader) {
  while (reader.Read())
    if (reader.NodeType() == XmlNodeType::Element) return true;
  return false;
}

// --- Values ---------------------------------------------------------------------------------------

void DestinationAndXmlBasedImporter::ThrowInvalidOpenXml() const { throw InvalidFileException(kInvalidOpenXmlFile); }

void DestinationAndXmlBasedImporter::ThrowInvalidOpenXml(const std::string& what) const {
  throw InvalidFileException(std::string(kInvalidOpenXmlFile) + ": " + what);
}

bool DestinationAndXmlBasedImporter::IgnoreParseErrors() const {
  auto* options = dynamic_cast<const OpenXmlDocumentImporterOptions*>(&options_);
  return options && options->IgnoreParseErrors();
}

bool DestinationAndXmlBasedImporter::ConvertToBool(std::string_view value) const {
  if (value == "1" || value == "on" || value == "true") return true;
  if (value == "0" || value == "off" || value == "false") return false;
  ThrowInvalidOpenXml();
}

bool DestinationAndXmlBasedImporter::GetOnOffValue(XmlReader& reader, std::string_view name, bool defaultValue,
                                                   XmlNamespace ns) const {
  auto value = reader.Attribute(name, ns);
  return value ? ConvertToBool(*value) : defaultValue;
}

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<int64_t> DestinationAndXmlBasedImporter::ParseWideInteger(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int64_t wide = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), wide);
  if (error == std::errc() && end == text.data() + text.size()) return wide;
  // Decimals and exponents: some writers put "12.0" or "1e2" where a whole number belongs.
  std::string copy(text);
  char* stop = nullptr;
  double value = std::strtod(copy.c_str(), &stop);
  if (stop != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  value = std::trunc(value);
  // 2^63 is the first double past the range; -2^63 is in it.
  if (value >= 9223372036854775808.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);
}

std::optional<int32_t> DestinationAndXmlBasedImporter::ParseInteger(std::string_view text) const {
  auto wide = ParseWideInteger(text);
  if (!wide) return std::nullopt;
  // A whole number in 64 bits keeps its low 32 (writers that give unsigned values); beyond that the
  // value saturates.
  if (*wide >= INT32_MIN && *wide <= UINT32_MAX) return static_cast<int32_t>(static_cast<uint32_t>(*wide));
  return *wide < 0 ? INT32_MIN : INT32_MAX;
}

int64_t DestinationAndXmlBasedImporter::GetWideIntegerValue(XmlReader& reader, std::string_view name,
                                                            int64_t defaultValue) const {
  auto text = reader.Attribute(name);
  if (!text) return defaultValue;
  if (auto value = ParseWideInteger(*text)) return *value;
  if (IgnoreParseErrors()) return defaultValue;
  ThrowInvalidOpenXml();
}

int32_t DestinationAndXmlBasedImporter::GetIntegerValue(std::optional<std::string_view> text, int32_t defaultValue) const {
  if (!text) return defaultValue;
  if (auto value = ParseInteger(*text)) return *value;
  if (IgnoreParseErrors()) return defaultValue;
  ThrowInvalidOpenXml();
}

int32_t DestinationAndXmlBasedImporter::GetIntegerValue(XmlReader& reader, std::string_view name, int32_t defaultValue,
                                                        XmlNamespace ns) const {
  return GetIntegerValue(reader.Attribute(name, ns), defaultValue);
}

int32_t DestinationAndXmlBasedImporter::GetHexValue(XmlReader& reader, std::string_view name, int32_t defaultValue) const {
  auto text = reader.Attribute(name);
  if (!text) return defaultValue;
  std::string_view t = Trim(*text);
  uint64_t value = 0;
  auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value, 16);
  if (error != std::errc() || end != t.data() + t.size() || t.empty()) return defaultValue;
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::optional<uint32_t> DestinationAndXmlBasedImporter::ParseColor(std::string_view text) {
  text = Trim(text);
  if (text.size() != 6) return std::nullopt;
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return 0xFF000000u | value;
}

uint32_t DestinationAndXmlBasedImporter::GetColorValue(XmlReader& reader, std::string_view name,
                                                       uint32_t defaultValue) const {
  auto text = reader.Attribute(name);
  if (!text || *text == "auto") return defaultValue;
  auto color = ParseColor(*text);
  return color ? *color : defaultValue;
}

std::u16string DestinationAndXmlBasedImporter::ToUtf16(std::string_view text) { return platform::Utf8ToUtf16(text); }

std::u16string DestinationAndXmlBasedImporter::GetStringValue(XmlReader& reader, std::string_view name,
                                                              XmlNamespace ns) const {
  auto text = reader.Attribute(name, ns);
  return text ? ToUtf16(*text) : std::u16string();
}

// --- Filling piece tables -------------------------------------------------------------------------

void EditorDestinationAndXmlBasedImporter::PushCurrentPieceTable(PieceTable* pieceTable) {
  auto info = std::make_unique<ImportPieceTableInfo>(pieceTable);
  // A story starts with one empty paragraph; the reader fills it from its start.
  info->Position().paragraphIndex = 0;
  info->Position().logPosition = 0;
  pieceTables_.push_back(std::move(info));
}

void EditorDestinationAndXmlBasedImporter::PopCurrentPieceTable() { pieceTables_.pop_back(); }

void EditorDestinationAndXmlBasedImporter::InsertText(std::u16string_view text) {
  if (text.empty()) return;
  ImportInputPosition& position = Position();
  position.UpdateCharacterPropertiesIndex(*documentModel_);
  // A paragraph mark inside run text would split the paragraph behind the reader's back.
  if (text.find(u'\r') != std::u16string_view::npos || text.find(u'\n') != std::u16string_view::npos) {
    std::u16string copy(text);
    for (char16_t& c : copy)
      if (c == u'\r' || c == u'\n') c = u'\v';
    GetPieceTable()->InsertTextCore(position, copy);
    return;
  }
  GetPieceTable()->InsertTextCore(position, text);
}

void EditorDestinationAndXmlBasedImporter::InsertText(std::string_view utf8) {
  if (utf8.empty()) return;
  textScratch_.resize(utf8.size());
  size_t length = platform::DecodeUtf8Into(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()), textScratch_.data());
  InsertText(std::u16string_view(textScratch_.data(), length));
}

void EditorDestinationAndXmlBasedImporter::ApplyParagraphFormatting(Paragraph& paragraph, ImportInputPosition& position) {
  DocumentCache& cache = documentModel_->Cache();
  Paragraph::FormattingState state = paragraph.GetFormattingState();
  state.paragraphStyleIndex = position.paragraphStyleIndex;
  state.paragraphPropertiesIndex = cache.ParagraphFormattingCache().GetItemIndex(position.paragraphFormatting);
  state.tabsIndex = position.paragraphTabs.Count() ? cache.TabFormattingInfoCache().GetItemIndex(position.paragraphTabs) : 0;
  state.numberingListIndex = NumberingListIndexListIndexNotSetting;
  state.listLevelIndex = 0;
  const auto& capabilities = documentModel_->DocumentCapabilities();
  if (IsCapabilityAllowed(capabilities.numberingBulleted) || IsCapabilityAllowed(capabilities.numberingSimple) ||
      IsCapabilityAllowed(capabilities.numberingMultiLevel)) {
    const int32_t level = position.listLevelIndex == ImportInputPosition::kNotGiven
                              ? 0
                              : std::clamp(position.listLevelIndex, 0, 8);
    auto& self = static_cast<WordProcessingMLBaseImporter&>(*this);
    const int32_t listIndex =
        position.numberingId == ImportInputPosition::kNotGiven ? -1 : self.LookupListIndexByNumId(position.numberingId);
    if (listIndex >= 0) {
      state.numberingListIndex = listIndex;
      state.listLevelIndex = IsCapabilityAllowed(capabilities.numberingMultiLevel) ? level : 0;
    } else if (position.numberingId == -2) {
      // Numbering switched off: the paragraph leaves its style's list and keeps only its own indents.
      state.numberingListIndex = NumberingListIndexNoNumberingList;
      state.listLevelIndex = level;
      ParagraphFormattingBase formatting = position.paragraphFormatting;
      bool changed = false;
      if (!formatting.GetUseFirstLineIndentType()) {
        formatting.SetFirstLineIndentType(ParagraphFirstLineIndent::None);
        formatting.SetFirstLineIndent(0);
        changed = true;
      }
      if (!formatting.GetUseLeftIndent()) changed |= formatting.SetLeftIndent(0);
      if (changed) state.paragraphPropertiesIndex = cache.ParagraphFormattingCache().GetItemIndex(formatting);
    }
  }
  if (position.paragraphFrameFormatting.HasAnyProperty() && state.framePropertiesIndex == 0 &&
      IsCapabilityAllowed(capabilities.paragraphFrames)) {
    state.framePropertiesIndex = cache.ParagraphFrameFormattingCache().GetItemIndex(position.paragraphFrameFormatting);
    position.paragraphFrameFormatting = ParagraphFrameFormattingInfo();
    position.containsParagraphFrame = true;
  }
  paragraph.SetFormattingState(state);
}

void EditorDestinationAndXmlBasedImporter::CountParagraphs(int64_t count) {
  paragraphsMade_ += count;
  if (paragraphsMade_ <= ParagraphLimit()) return;
  throw InvalidFileException(std::string(kInvalidOpenXmlFile) + ": more than " +
                             std::to_string(ParagraphLimit()) + " paragraphs from " +
                             std::to_string(partBytes_) + " bytes of parts");
}

void EditorDestinationAndXmlBasedImporter::InsertParagraph() {
  ImportInputPosition& position = Position();
  if (!IsCapabilityAllowed(documentModel_->DocumentCapabilities().paragraphs)) {
    InsertText(std::u16string_view(u" "));
    return;
  }
  CountParagraphs(1);
  position.UpdateCharacterPropertiesIndex(*documentModel_);
  PieceTable* pieceTable = GetPieceTable();
  pieceTable->InsertParagraphCore(position);
  ApplyParagraphFormatting(*pieceTable->Paragraphs()[position.paragraphIndex - 1], position);
}

void EditorDestinationAndXmlBasedImporter::InsertSection() {
  CountParagraphs(1);
  ImportInputPosition& position = Position();
  position.UpdateCharacterPropertiesIndex(*documentModel_);
  PieceTable* pieceTable = GetPieceTable();
  pieceTable->InsertSectionParagraphCore(position);
  const ParagraphIndex ended = position.paragraphIndex - 1;
  ApplyParagraphFormatting(*pieceTable->Paragraphs()[ended], position);
  SectionCollection& sections = documentModel_->Sections();
  Section& split = *sections.Last();
  auto added = std::make_unique<Section>(documentModel_, ended + 1, split.LastParagraphIndex());
  split.SetLastParagraphIndex(ended);
  sections.Add(std::move(added));
  currentSection_ = sections.Last();
  ResetSection(*currentSection_);
  // A section names only the headers and footers it does not share with the section before it.
  currentSection_->Headers().CopyFrom(split.Headers());
  currentSection_->Footers().CopyFrom(split.Footers());
}

void EditorDestinationAndXmlBasedImporter::ResetSection(Section& section) {
  section.Reset();
}

// A header or footer the file ends with a table has no paragraph of its own after it, yet the story
// needs one. The one it gets is 1 point high and hidden, so that it takes no room the file did not
// ask for: with the style's spacing it would push the body down on every page.
void EditorDestinationAndXmlBasedImporter::HideMarkAfterClosingTable(PieceTable& pieceTable, ParagraphIndex last) {
  DocumentCache& cache = documentModel_->Cache();
  Paragraph& paragraph = *pieceTable.Paragraphs()[last];
  ParagraphFormattingBase paragraphFormatting = cache.ParagraphFormattingCache().GetItem(paragraph.ParagraphPropertiesIndex());
  paragraphFormatting.SetSpacingBefore(0);
  paragraphFormatting.SetSpacingAfter(0);
  paragraphFormatting.SetLineSpacingType(ParagraphLineSpacing::Single);
  paragraph.SetParagraphPropertiesIndex(cache.ParagraphFormattingCache().GetItemIndex(paragraphFormatting));
  TextRunBase* mark = pieceTable.Runs()[paragraph.GetFirstRunIndex()];
  CharacterFormattingBase characterFormatting = cache.CharacterFormattingCache().GetItem(mark->CharacterPropertiesIndex());
  characterFormatting.SetDoubleFontSize(2);
  characterFormatting.SetHidden(true);
  mark->SetCharacterPropertiesIndex(cache.CharacterFormattingCache().GetItemIndex(characterFormatting));
}

void EditorDestinationAndXmlBasedImporter::FixLastParagraph() {
  // A field the file never closed ends where the story ends.
  while (HasOpenField()) EndField();
  PieceTable* pieceTable = GetPieceTable();
  ParagraphCollection& paragraphs = pieceTable->Paragraphs();
  const ParagraphIndex last = paragraphs.Count() - 1;
  // Every paragraph the file holds was ended with a mark of its own, which leaves the story's initial
  // empty paragraph behind them; it goes, unless a table ends the story, which needs a paragraph after it.
  if (last < 1 || paragraphs[last]->Length() != 1) return;
  if (paragraphs[last - 1]->GetCell() != nullptr) {
    if (pieceTable->GetIsHeaderFooter()) HideMarkAfterClosingTable(*pieceTable, last);
    return;
  }
  if (pieceTable->Runs()[paragraphs[last - 1]->GetLastRunIndex()]->Kind() != RunKind::Paragraph) return;
  const RunIndex mark = paragraphs[last]->GetFirstRunIndex();
  pieceTable->RemoveRunsCore(last, mark, 1, {0});
  pieceTable->RemoveParagraphCore(last, 0);
  ImportInputPosition& position = Position();
  position.paragraphIndex = std::min(position.paragraphIndex, paragraphs.Count() - 1);
  position.logPosition = std::min(position.logPosition, pieceTable->GetDocumentEndLogPosition());
}

void EditorDestinationAndXmlBasedImporter::InsertBookmarks() {
  // Kept per piece table: a header read in the middle of the body must not take the body's
  // bookmarks that are still open.
  ImportPieceTableInfo& info = GetPieceTableInfo();
  if (IsCapabilityAllowed(documentModel_->DocumentCapabilities().bookmarks)) info.InsertBookmarks();
  info.Bookmarks().clear();
}

void EditorDestinationAndXmlBasedImporter::InsertRangePermissions() {
  // Kept per piece table like bookmarks: a header read in the middle of the body must not take the
  // body's permissions, whose positions mean nothing in the header.
  ImportPieceTableInfo& info = GetPieceTableInfo();
  info.InsertRangePermissions();
  info.RangePermissions().clear();
}

void EditorDestinationAndXmlBasedImporter::FixTables() { GetPieceTable()->FixTables(); }

// A frame places a paragraph on the page; inside a table cell the paragraph belongs to its cell, so
// the frame is dropped, as other programs ignore it there.
void EditorDestinationAndXmlBasedImporter::FixParagraphFramesInTables() {
  if (!Position().containsParagraphFrame) return;
  PieceTable* pieceTable = GetPieceTable();
  if (pieceTable->Tables().Empty()) return;
  auto& paragraphs = pieceTable->Paragraphs();
  for (ParagraphIndex i = 0; i < paragraphs.Count(); ++i) {
    Paragraph* paragraph = paragraphs[i];
    if (paragraph->HasFrameProperties() && paragraph->GetCell()) paragraph->SetFramePropertiesIndex(0);
  }
}

namespace {
// Fields nested deeper than this are read as text of the field around them: each level adds to the
// work every field around it takes to be shown, parsed and calculated (32,767 nested IF fields took
// over half a minute to open), and writers nest a few levels at most.
constexpr size_t kMaxFieldNesting = 64;
}  // namespace

// A field read as text stays on the stack, so that its separator and end close it and not the
// field around it; it has no code start run.
void EditorDestinationAndXmlBasedImporter::BeginField(bool disableUpdate) {
  auto& stack = GetPieceTableInfo().FieldInfoStack();
  ImportFieldInfo info;
  info.disableUpdate = disableUpdate;
  if (stack.size() < kMaxFieldNesting) {
    ImportInputPosition& position = Position();
    position.UpdateCharacterPropertiesIndex(*documentModel_);
    info.codeStartIndex = GetPieceTable()->InsertFieldCodeStartRunCore(position);
  }
  stack.push_back(info);
}

namespace {
// A code of the form " TOC \o ...": its first word, in any case.
bool NamesTableOfContents(const PieceTable& pieceTable, RunIndex codeStart, RunIndex codeEnd) {
  std::u16string code;
  for (RunIndex i = codeStart + 1; i < codeEnd && code.size() < 16; ++i) code += pieceTable.GetRunText(i);
  size_t at = 0;
  while (at < code.size() && (code[at] == u' ' || code[at] == u'\t')) ++at;
  if (code.size() - at < 3) return false;
  for (size_t k = 0; k < 3; ++k)
    if ((code[at + k] & ~0x20) != u"TOC"[k]) return false;
  return code.size() - at == 3 || code[at + 3] == u' ' || code[at + 3] == u'\t' || code[at + 3] == u'\\';
}
}  // namespace

void EditorDestinationAndXmlBasedImporter::EndFieldCode() {
  auto& stack = GetPieceTableInfo().FieldInfoStack();
  if (stack.empty() || stack.back().codeEndIndex >= 0 || stack.back().codeStartIndex < 0) return;
  ImportInputPosition& position = Position();
  position.UpdateCharacterPropertiesIndex(*documentModel_);
  ImportFieldInfo& info = stack.back();
  info.codeEndIndex = GetPieceTable()->InsertFieldCodeEndRunCore(position);
  info.tableOfContents = NamesTableOfContents(*GetPieceTable(), info.codeStartIndex, info.codeEndIndex);
}

bool EditorDestinationAndXmlBasedImporter::InTableOfContentsResult() const {
  if (pieceTables_.empty()) return false;
  for (const ImportFieldInfo& info : GetPieceTableInfo().FieldInfoStack())
    if (info.tableOfContents && info.codeEndIndex >= 0) return true;
  return false;
}

int32_t EditorDestinationAndXmlBasedImporter::EndField() {
  auto& stack = GetPieceTableInfo().FieldInfoStack();
  if (stack.empty()) return -1;
  if (stack.back().codeStartIndex < 0) {
    stack.pop_back();
    return -1;
  }
  EndFieldCode();
  ImportInputPosition& position = Position();
  position.UpdateCharacterPropertiesIndex(*documentModel_);
  ImportFieldInfo info = stack.back();
  stack.pop_back();
  PieceTable* pieceTable = GetPieceTable();
  info.resultEndIndex = pieceTable->InsertFieldResultEndRunCore(position);
  // The collection gives the fields nested in this one their parent.
  const int32_t index = pieceTable->AddFieldCore(info.codeStartIndex, info.codeEndIndex, info.resultEndIndex);
  Field* field = pieceTable->Fields()[index];
  field->SetDisableUpdate(info.disableUpdate);
  field->SetLocked(info.locked);
  if (!stack.empty()) stack.back().isFieldUsed = true;
  return index;
}

// --- The package ----------------------------------------------------------------------------------

namespace {

std::string FolderOf(std::string_view partName) {
  size_t slash = partName.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(partName.substr(0, slash));
}

std::string FileNameOf(std::string_view partName) {
  size_t slash = partName.rfind('/');
  return std::string(slash == std::string_view::npos ? partName : partName.substr(slash + 1));
}

// "word/../media/a.png" is "media/a.png": relation targets are relative to their part's folder.
std::string ResolveDots(std::string_view path) {
  std::vector<std::string_view> segments;
  size_t i = 0;
  while (i <= path.size()) {
    size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(i, end - i);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    i = end + 1;
  }
  std::string out;
  for (auto& s : segments) {
    if (!out.empty()) out += '/';
    out += s;
  }
  return out;
}

// A target starting with "/" is from the package root; others are relative to the part's folder.
std::string ResolveTarget(std::string target, std::string_view rootFolder) {
  if ((!target.empty() && target.front() == '/') || rootFolder.empty()) return target;
  return std::string(rootFolder) + "/" + target;
}

std::string PercentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int value = 0;
      auto [end, error] = std::from_chars(s.data() + i + 1, s.data() + i + 3, value, 16);
      if (error == std::errc() && end == s.data() + i + 3) {
        out += static_cast<char>(value);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

OpenXmlImporter::OpenXmlImporter(DocumentModel* model, DocumentImporterOptions& options)
    : WordProcessingMLBaseImporter(model, options) {}

OpenXmlImporter::~OpenXmlImporter() { ClearDestinations(0); }

std::string OpenXmlImporter::LookupRelationTargetById(const OpenXmlRelationCollection& relations, std::string_view id,
                                                      std::string_view defaultFileName,
                                                      std::string_view rootFolder) const {
  const OpenXmlRelation* relation = relations.LookupRelationById(id);
  return ResolveTarget(relation ? relation->target : std::string(defaultFileName), rootFolder);
}

std::string OpenXmlImporter::LookupRelationTargetByType(const OpenXmlRelationCollection& relations,
                                                        std::string_view typeName, std::string_view defaultFileName,
                                                        std::string_view rootFolder) const {
  const OpenXmlRelation* relation = relations.LookupRelationByType(typeName);
  return ResolveTarget(relation ? relation->target : std::string(defaultFileName), rootFolder);
}

PackagePart OpenXmlImporter::GetPackageFile(std::string_view name) {
  int32_t entry = -1;
  PackagePart file = FindPackageFile(name, entry);
  // Counted by entry, not by buffer: the package lets go of a part once it has been read, and a later
  // part may come back at the same address.
  if (file && countedParts_.insert(entry).second) partBytes_ += static_cast<int64_t>(file->size());
  return file;
}

PackagePart OpenXmlImporter::FindPackageFile(std::string_view name, int32_t& entry) {
  const std::string normalized = NormalizePartName(name);
  const std::string resolved = ResolveDots(normalized);
  for (const std::string& candidate : {normalized, resolved,
                                       resolved.find('%') != std::string::npos ? PercentDecode(resolved) : std::string()}) {
    if (candidate.empty()) continue;
    if ((entry = package_->Find(candidate)) >= 0) return package_->GetFile(candidate);
  }
  return nullptr;
}

namespace {
// The stored format of a picture, from its first bytes; the part's extension when they tell
// nothing (metafiles without a placeable header).
std::string ImageMimeType(const std::vector<uint8_t>& bytes, std::string_view name) {
  auto starts = [&](std::string_view magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin(),
                                                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
  };
  if (starts("\x89PNG")) return "image/png";
  if (starts("\xFF\xD8")) return "image/jpeg";
  if (starts("GIF8")) return "image/gif";
  if (starts("BM")) return "image/bmp";
  if (starts("II*") || starts(std::string_view("MM\x00*", 4))) return "image/tiff";
  if (starts(std::string_view("\xD7\xCD\xC6\x9A", 4)) || starts(std::string_view("\x01\x00\x09\x00", 4)))
    return "image/x-wmf";
  if (bytes.size() > 44 && bytes[40] == ' ' && bytes[41] == 'E' && bytes[42] == 'M' && bytes[43] == 'F') return "image/x-emf";
  std::string extension(name.substr(std::min(name.size(), name.rfind('.') + 1)));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "emf") return "image/x-emf";
  if (extension == "wmf") return "image/x-wmf";
  if (extension == "svg") return "image/svg+xml";
  return "application/octet-stream";
}
}  // namespace

std::shared_ptr<const ImageContent> OpenXmlImporter::LookupImageByRelationId(std::string_view id) {
  const OpenXmlRelation* relation = CurrentRelations().LookupRelationById(id);
  if (!relation || relation->targetMode == "External") return nullptr;
  const std::string name = LookupRelationTargetById(CurrentRelations(), id, {}, documentRootFolder_);
  if (auto cached = images_.find(name); cached != images_.end()) return cached->second;
  const PackagePart file = GetPackageFile(name);
  std::shared_ptr<const ImageContent> image;
  if (file && !file->empty())
    image = std::make_shared<ImageContent>(ImageContent{ImageMimeType(*file, name), std::string(file->begin(), file->end())});
  images_.emplace(name, image);
  return image;
}

void OpenXmlImporter::PushPartContext(const std::string& partName) {
  std::string resolved = ResolveDots(NormalizePartName(partName));
  const PackagePart rels = GetPackageFile(FolderOf(resolved) + (FolderOf(resolved).empty() ? "" : "/") +
                                          "_rels/" + FileNameOf(resolved) + ".rels");
  relationsStack_.push_back(rels ? ReadRelations(*rels) : OpenXmlRelationCollection());
}

void OpenXmlImporter::PopPartContext() { relationsStack_.pop_back(); }

int32_t OpenXmlImporter::RegisterFootNote(std::string_view id, int32_t noteIndex) {
  footNotes_[std::string(id)] = noteIndex;
  return noteIndex;
}

int32_t OpenXmlImporter::RegisterEndNote(std::string_view id, int32_t noteIndex) {
  endNotes_[std::string(id)] = noteIndex;
  return noteIndex;
}

int32_t OpenXmlImporter::LookupFootNote(std::string_view id) const {
  auto it = footNotes_.find(std::string(id));
  return it == footNotes_.end() ? -1 : it->second;
}

int32_t OpenXmlImporter::LookupEndNote(std::string_view id) const {
  auto it = endNotes_.find(std::string(id));
  return it == endNotes_.end() ? -1 : it->second;
}

void OpenXmlImporter::ImportCore(InputStream& stream) {
  std::span<const uint8_t> bytes = stream.RemainingBytes();
  if (bytes.empty()) ThrowInvalidOpenXml("the file is empty");
  DocumentEncryptionProperties& encryption = documentModel_->EncryptionProperties();
  auto query = [this](int32_t attempt) -> std::optional<std::u16string> {
    EncryptionPasswordQueryEventArgs args;
    args.attempt = attempt;
    documentModel_->onEncryptionPasswordQuery_.Raise(args);
    if (args.cancel) return std::nullopt;
    return std::move(args.password);
  };
  if (auto decrypted = OLECryptoContainer::Decrypt(bytes, encryption.TryCount(), query)) {
    decryptedPackage_ = std::move(decrypted->package);
    bytes = decryptedPackage_;
    // Saved again, the document keeps the password it was opened with.
    encryption.SetPassword(std::move(decrypted->password));
  }
  package_ = std::make_unique<OpenXmlPackage>(bytes);
  const PackagePart packageRels = package_->GetFile("_rels/.rels");
  OpenXmlRelationCollection relations = packageRels ? ReadRelations(*packageRels) : OpenXmlRelationCollection();
  std::string mainPart;
  if (const OpenXmlRelation* main = relations.LookupRelationByType("officeDocument"))
    mainPart = ResolveDots(NormalizePartName(main->target));
  PackagePart mainFile = mainPart.empty() ? nullptr : GetPackageFile(mainPart);
  // Without a usable relation, the places writers put the main part.
  for (const char* fallback : {"document.xml", "word/document.xml"}) {
    if (mainFile) break;
    mainPart = fallback;
    mainFile = GetPackageFile(mainPart);
  }
  if (!mainFile) ThrowInvalidOpenXml("the package holds no main document part");
  XmlReader reader(*mainFile, mainPart);
  if (!ReadRootElement(reader))
    ThrowInvalidOpenXml(reader.Failed() ? reader.FailureReason() : mainPart + " holds no XML element");
  if (reader.LocalName() != "document")
    ThrowInvalidOpenXml(mainPart + " is not a document (its first element is '" + std::string(reader.LocalName()) + "')");
  documentRootFolder_ = FolderOf(mainPart);
  progressScale_ = mainFile->empty() ? 0.0 : static_cast<double>(bytes.size()) / static_cast<double>(mainFile->size());
  PushPartContext(mainPart);
  ImportMainDocument(reader);
  PopPartContext();
}

void OpenXmlImporter::ImportMainDocument(XmlReader& reader) {
  BeforeImportMainDocument();
  ClearDestinations(0);
  PushCurrentPieceTable(documentModel_->MainPieceTable());
  reportProgress_ = true;
  ImportContent(reader, CreateDocumentDestination(*this));
  reportProgress_ = false;
  AfterImportMainDocument();
}

bool OpenXmlImporter::ImportPart(std::string_view relationType, std::string_view defaultFileName,
                                 std::string_view rootElement, Destination* (*factory)(OpenXmlImporter&)) {
  std::string name = LookupRelationTargetByType(relationsStack_.front(), relationType, defaultFileName, documentRootFolder_);
  const PackagePart file = GetPackageFile(name);
  if (!file) return false;
  XmlReader reader(*file, name);
  if (!ReadRootElement(reader)) {
    // The document loads without the part, but not as if nothing were missing.
    if (reader.Failed()) ReportDamage(reader.FailureReason());
    return false;
  }
  if (reader.LocalName() != rootElement) return false;
  // A part's own relations: a hyperlink in a note names its target in the notes part's relations.
  PushPartContext(name);
  struct Pop {
    OpenXmlImporter& self;
    ~Pop() { self.PopPartContext(); }
  } pop{*this};
  ImportContent(reader, factory(*this));
  return true;
}

namespace {
// The theme's script font for the East Asian language the settings name ("ja-JP" → "Jpan").
std::string_view EastAsianScript(std::string_view language) {
  if (language.starts_with("ja")) return "Jpan";
  if (language.starts_with("ko")) return "Hang";
  if (language == "zh-TW" || language == "zh-HK" || language == "zh-MO") return "Hant";
  if (language.starts_with("zh")) return "Hans";
  return {};
}
}  // namespace

// The theme's heading (major) and body (minor) typefaces, which run fonts may name instead of a
// font of their own: the Latin ones, and the East Asian ones (the theme's own, or else its font
// for the script of the East Asian language the settings give theme fonts).
void OpenXmlImporter::ImportThemeFonts() {
  themeMajorFont_.clear();
  themeMinorFont_.clear();
  themeMajorEastAsiaFont_.clear();
  themeMinorEastAsiaFont_.clear();
  std::string script;
  const std::string settings =
      LookupRelationTargetByType(relationsStack_.front(), "settings", "settings.xml", documentRootFolder_);
  if (const PackagePart file = GetPackageFile(settings)) {
    XmlReader reader(*file, settings);
    while (reader.Read())
      if (reader.NodeType() == XmlNodeType::Element && reader.LocalName() == "themeFontLang") {
        if (auto language = reader.Attribute("eastAsia")) script = std::string(EastAsianScript(*language));
        break;
      }
  }
  const std::string name = LookupRelationTargetByType(relationsStack_.front(), "theme", "theme/theme1.xml", documentRootFolder_);
  const PackagePart file = GetPackageFile(name);
  if (!file) return;
  XmlReader reader(*file, name);
  std::u16string* latin = nullptr;
  std::u16string* eastAsia = nullptr;
  while (reader.Read()) {
    if (reader.NodeType() == XmlNodeType::EndElement &&
        (reader.LocalName() == "majorFont" || reader.LocalName() == "minorFont")) {
      // Text styles elsewhere in the theme name fonts too ("+mn-lt"): only the font scheme counts.
      latin = eastAsia = nullptr;
      continue;
    }
    if (reader.NodeType() != XmlNodeType::Element) continue;
    const std::string_view local = reader.LocalName();
    if (local == "majorFont") {
      latin = &themeMajorFont_;
      eastAsia = &themeMajorEastAsiaFont_;
    } else if (local == "minorFont") {
      latin = &themeMinorFont_;
      eastAsia = &themeMinorEastAsiaFont_;
    } else if (local == "latin" && latin) {
      if (auto typeface = reader.Attribute("typeface", XmlNamespace::None)) *latin = ToUtf16(*typeface);
    } else if (local == "ea" && eastAsia) {
      if (auto typeface = reader.Attribute("typeface", XmlNamespace::None); typeface && !typeface->empty())
        *eastAsia = ToUtf16(*typeface);
    } else if (local == "font" && eastAsia && eastAsia->empty() && !script.empty()) {
      auto fontScript = reader.Attribute("script", XmlNamespace::None);
      auto typeface = reader.Attribute("typeface", XmlNamespace::None);
      if (fontScript && typeface && *fontScript == script) *eastAsia = ToUtf16(*typeface);
    }
  }
  if (reader.Failed()) ReportDamage(reader.FailureReason());
}

void OpenXmlImporter::BeforeImportMainDocument() {
  altChunkInfos_.clear();
  footNotes_.clear();
  endNotes_.clear();
  ImportPart("settings", "settings.xml", "settings", CreateSettingsDestination);
  ImportPart("webSettings", "webSettings.xml", "webSettings", CreateWebSettingsDestination);
  ImportThemeFonts();
  SetFormatDocumentDefaults(*documentModel_);
  if (ImportPart("styles", "styles.xml", "styles", CreateStylesDestination)) {
    CreateStylesHierarchy();
    LinkStyles();
  }
  if (ImportPart("numbering", "numbering.xml", "numbering", CreateNumberingsDestination)) CreateNumberingLists();
  const auto& capabilities = documentModel_->DocumentCapabilities();
  if (IsCapabilityAllowed(capabilities.footNotes))
    ImportPart("footnotes", "footnotes.xml", "footnotes", CreateFootNotesDestination);
  if (IsCapabilityAllowed(capabilities.endNotes))
    ImportPart("endnotes", "endnotes.xml", "endnotes", CreateEndNotesDestination);
  ImportPart("comments", "comments.xml", "comments", CreateCommentsDestination);
  LinkParagraphStylesWithNumberingLists();
  LinkNumberingListStyles();
  currentSection_ = documentModel_->Sections().First();
  // The settings part may have set the first section's note options already.
  SetDefaultPageMargins(*currentSection_);
}

// A package without section properties, or a "sectPr" without "pgMar", has margins of an inch all
// round with header and footer half an inch from the edge, on a Letter page: each section's
// properties stand alone in this format, inheriting nothing from the section before.
void OpenXmlImporter::ResetSection(Section& section) {
  section.Reset();
  SetDefaultPageMargins(section);
}

void OpenXmlImporter::SetDefaultPageMargins(Section& section) {
  DocumentCache& cache = documentModel_->Cache();
  MarginsInfo margins = cache.MarginsInfoCache()[section.GetGroupIndex(SectionGroup::Margins)];
  constexpr int32_t kInch = 1440;
  margins.SetLeft(kInch);
  margins.SetRight(kInch);
  margins.SetTop(kInch);
  margins.SetBottom(kInch);
  margins.SetHeaderOffset(kInch / 2);
  margins.SetFooterOffset(kInch / 2);
  margins.SetGutter(0);
  section.SetGroupIndex(SectionGroup::Margins, cache.MarginsInfoCache().GetItemIndex(margins));
}

void OpenXmlImporter::AfterImportMainDocument() {
  FixLastParagraph();
  FixParagraphFramesInTables();
  InsertBookmarks();
  InsertRangePermissions();
  FixTables();
  InsertAltChunks();
  auto report = std::make_shared<ImportReport>();
  for (auto [kind, count] : {std::pair<const char*, int32_t>{"drawings", skipped_.drawings},
                             {"pictures", skipped_.pictures},
                             {"objects", skipped_.objects},
                             {"comments", skipped_.comments},
                             {"embedded documents", skipped_.altChunks}})
    if (count > 0) report->skipped.emplace_back(kind, count);
  if (!report->skipped.empty()) documentModel_->Services().AddService(std::move(report));
}

void OpenXmlImporter::InsertAltChunks() {
  // Last to first, so that the positions recorded for earlier chunks stay where they were.
  std::vector<AltChunkInfo> chunks = std::move(altChunkInfos_);
  altChunkInfos_.clear();
  // A chunk may hold chunks of its own; a package that holds itself must not recurse without end.
  static thread_local int32_t nesting = 0;
  if (nesting >= 8) {
    skipped_.altChunks += static_cast<int32_t>(chunks.size());
    return;
  }
  struct Nest {
    Nest() { ++nesting; }
    ~Nest() { --nesting; }
  } nest;
  DocumentImportManagerService formats;
  std::set<std::string> creditedChunks;
  for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) {
    const OpenXmlRelationCollection& relations = relationsStack_.front();
    if (!relations.LookupRelationById(it->relationId)) continue;
    const std::string name = LookupRelationTargetById(relations, it->relationId, {}, documentRootFolder_);
    const PackagePart file = GetPackageFile(name);
    if (!file) continue;
    // A chunk in a format this program does not read yet is left out and counted, rather than
    // refusing the whole document for it.
    std::shared_ptr<IImporter> importer = formats.AutodetectImporter(name, false);
    if (!importer) {
      ++skipped_.altChunks;
      continue;
    }
    DocumentModel chunk;
    InputStream stream(*file, name);
    std::unique_ptr<DocumentImporterOptions> options = importer->SetupLoading();
    if (!importer->LoadDocument(chunk, stream, *options)) {
      ++skipped_.altChunks;
      continue;
    }
    // A chunk's paragraphs are paid for by its own package the first time; each further copy of it
    // counts as paragraphs made here.
    const int64_t chunkParagraphs = chunk.MainPieceTable()->Paragraphs().Count();
    if (creditedChunks.insert(name).second) partBytes_ += chunkParagraphs * kBytesPerParagraph;
    CountParagraphs(chunkParagraphs);
    PieceTable& target = *it->pieceTable;
    DocumentLogPosition position = it->logPosition;
    if (position > target.GetDocumentEndLogPosition()) {
      // The chunk closed the story: it goes before a new empty last paragraph.
      InputPosition end;
      end.pieceTable = &target;
      end.logPosition = target.GetDocumentEndLogPosition();
      end.paragraphIndex = target.Paragraphs().Count() - 1;
      target.InsertParagraphCore(end);
      position = target.GetDocumentEndLogPosition();
    }
    // A paragraph more at the chunk's end: its text arrives as paragraphs of its own, not run into
    // the paragraph that follows it.
    PieceTable& source = *chunk.MainPieceTable();
    InputPosition sourceEnd;
    sourceEnd.pieceTable = &source;
    sourceEnd.logPosition = source.GetDocumentEndLogPosition();
    sourceEnd.paragraphIndex = source.Paragraphs().Count() - 1;
    source.InsertParagraphCore(sourceEnd);
    DocumentModelCopyCommand(chunk, target, position, DocumentModelCopyOptions()).Execute();
  }
}

int32_t OpenXmlImporter::ImportHeaderFooter(std::string_view relationId, bool header, HeaderFooterType type) {
  const OpenXmlRelation* relation = CurrentRelations().LookupRelationById(relationId);
  const char* kind = header ? "header" : "footer";
  if (relationId.empty() || !relation)
    ThrowInvalidOpenXml(std::string("a ") + kind + " reference ('" + std::string(relationId) + "') leads nowhere");
  std::string name = LookupRelationTargetById(CurrentRelations(), relationId, {}, documentRootFolder_);
  // Sections that name one part share its story: reading it again for each would let a small file
  // hold a large header thousands of times over.
  auto key = std::make_tuple(ResolveDots(NormalizePartName(name)), header, type);
  if (auto found = headerFooterStories_.find(key); found != headerFooterStories_.end()) return found->second;
  const PackagePart file = GetPackageFile(name);
  if (!file) ThrowInvalidOpenXml(std::string("the ") + kind + " part " + name + " is missing");
  XmlReader reader(*file, name);
  if (!ReadRootElement(reader))
    ThrowInvalidOpenXml(reader.Failed() ? reader.FailureReason() : name + " holds no XML element");
  if (reader.LocalName() != (header ? "hdr" : "ftr")) ThrowInvalidOpenXml(name + " is not a " + kind);
  DocumentModel& model = *documentModel_;
  const int32_t index = header ? model.AddHeader(type) : model.AddFooter(type);
  headerFooterStories_.emplace(std::move(key), index);
  PieceTable* pieceTable = header ? model.Headers()[static_cast<size_t>(index)]->GetPieceTable()
                                  : model.Footers()[static_cast<size_t>(index)]->GetPieceTable();
  PushPartContext(name);
  struct Pop {
    OpenXmlImporter& self;
    ~Pop() { self.PopPartContext(); }
  } pop{*this};
  const bool progress = reportProgress_;
  reportProgress_ = false;
  ImportContent(reader, CreateHeaderFooterDestination(*this, header, pieceTable));
  reportProgress_ = progress;
  return index;
}

// --- Registry -------------------------------------------------------------------------------------

const FileDialogFilter& OpenXmlDocumentImporter::Filter() const {
  static const FileDialogFilter filter("Word Document", {"docx", "docm", "dotx", "dotm"});
  return filter;
}

int32_t OpenXmlDocumentImporter::Calculate(const InputStream& stream) const {
  std::span<const uint8_t> bytes = stream.RemainingBytes();
  // Only office packages are encrypted into a compound file with key data beside them.
  if (OLECryptoContainer::IsEncryptedPackage(bytes)) return 1;
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != 'K') return 0;
  return OpenXmlPackage::CountDocumentEntries(bytes);
}

bool OpenXmlDocumentImporter::LoadDocument(DocumentModel& model, InputStream& stream,
                                           DocumentImporterOptions& options) const {
  model.onBeforeImport_.Raise(DocumentFormat::OpenXml, options);
  OpenXmlImporter importer(&model, options);
  return importer.Import(&stream);
}

}  // namespace zeda::docx
