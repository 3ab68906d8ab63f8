// Tab stops: one stop, a paragraph's list of them, and merging a paragraph's own stops over those it
// inherits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zeda {

enum class TabAlignmentType : uint8_t { Left = 0, Center = 1, Right = 2, Decimal = 3 };
constexpr int32_t TabAlignmentTypeCount = 4;
enum class TabLeaderType : uint8_t { None = 0, Dots = 1, MiddleDots = 2, Hyphens = 3, Underline = 4, ThickLine = 5, EqualSign = 6 };
constexpr int32_t TabLeaderTypeCount = 7;
// Positions beyond 22 inches either side of the paragraph's left edge are refused.
constexpr int32_t MaxTabPosition = 31680;

class TabInfo {
 public:
  TabInfo() = default;
  // Raises argument errors naming "position", "alignment" or "leader".
  explicit TabInfo(int32_t position, TabAlignmentType alignment = TabAlignmentType::Left,
                   TabLeaderType leader = TabLeaderType::None, bool deleted = false, bool isDefault = false);

  int32_t Position() const noexcept { return position_; }
  TabAlignmentType Alignment() const noexcept { return alignment_; }
  TabLeaderType Leader() const noexcept { return leader_; }
  // This entry removes an inherited stop at the same position.
  bool Deleted() const noexcept { return deleted_; }
  bool IsDefault() const noexcept { return isDefault_; }

  // Position, alignment, leader and the deleted flag; whether it is a default stop does not count.
  bool operator==(const TabInfo& other) const noexcept {
    return position_ == other.position_ && alignment_ == other.alignment_ && leader_ == other.leader_ &&
           deleted_ == other.deleted_;
  }

 private:
  int32_t position_ = 0;
  TabAlignmentType alignment_ = TabAlignmentType::Left;
  TabLeaderType leader_ = TabLeaderType::None;
  bool deleted_ = false;
  bool isDefault_ = false;
};

// Stops in the order they were added, several per position allowed; the merge works on it.
class TabFormattingInfoWithoutSort {
 public:
  void Add(const TabInfo& tab) { items_.push_back(tab); }
  int32_t Count() const noexcept { return static_cast<int32_t>(items_.size()); }
  const TabInfo& operator[](int32_t index) const { return items_.at(static_cast<size_t>(index)); }
  const std::vector<TabInfo>& Items() const noexcept { return items_; }

 private:
  std::vector<TabInfo> items_;
};

// At most one stop per position (adding at a taken position replaces it), sorted by position.
class TabFormattingInfo {
 public:
  void Add(const TabInfo& tab);
  void Remove(int32_t position);
  void AddRange(const TabFormattingInfo& other);
  int32_t Count() const noexcept { return static_cast<int32_t>(items_.size()); }
  bool Empty() const noexcept { return items_.empty(); }
  const TabInfo& operator[](int32_t index) const { return items_.at(static_cast<size_t>(index)); }
  const std::vector<TabInfo>& Items() const noexcept { return items_; }
  // Index of the stop at `position`, or -1.
  int32_t FindByPosition(int32_t position) const noexcept;

  // Slave stops not marked deleted, then every master stop over them, then every deleted entry
  // removed.
  static TabFormattingInfo Merge(const TabFormattingInfo& master, const TabFormattingInfo& slave);
  // The own stops to store so that merging them over `parentTabs` gives this list.
  TabFormattingInfo NormalizeTabs(const TabFormattingInfo& parentTabs) const;

  bool operator==(const TabFormattingInfo&) const = default;
  size_t Hash() const noexcept;

 private:
  std::vector<TabInfo> items_;
};

}  // namespace zeda
