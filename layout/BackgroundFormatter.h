// Layout on a worker thread of its own: the worker lays the document out one row at a time and
// finishes pages, and pauses whenever the user-interface thread touches the model or the layout.
//
// The model and the layout are touched by one thread at a time. Whoever holds the continue-layout
// token may touch them: the worker for one unit of work (a row, or one pass finishing pages), or the
// user-interface thread between a pause and its resume.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>

#include "layout/BoxMeasurer.h"
#include "layout/LayoutTree.h"
#include "layout/RowFormatter.h"
#include "model/core/MulticastEvent.h"
#include "model/text/DocumentModelPosition.h"

namespace zeda {
class DocumentModel;
class PieceTable;
}  // namespace zeda

namespace zeda::layout {

class DocumentLayout;

// ---------------------------------------------------------------------------------------------
// Events

// Events that are waited on together share one hub: its mutex guards the state of all of them and
// its condition wakes every waiter when any of them changes.
class EventHub {
 public:
  std::mutex mutex;
  std::condition_variable changed;
};

class WaitableEvent {
 public:
  explicit WaitableEvent(EventHub& hub) : hub_(hub) {}
  virtual ~WaitableEvent() = default;
  WaitableEvent(const WaitableEvent&) = delete;
  WaitableEvent& operator=(const WaitableEvent&) = delete;
  EventHub& Hub() const noexcept { return hub_; }

 protected:
  friend int32_t WaitAny(std::initializer_list<WaitableEvent*> events, std::chrono::milliseconds timeout);
  struct Waiter {
    bool granted = false;
  };
  // All with the hub's mutex held.
  virtual bool TryTakeLocked() = 0;
  virtual void EnqueueLocked(Waiter*) {}
  // True when the waiter had been handed the event after all.
  virtual bool DequeueLocked(Waiter*) { return false; }
  virtual void SetLocked() = 0;

  EventHub& hub_;
};

// Stays set until reset; every waiter passes.
class ManualResetEvent final : public WaitableEvent {
 public:
  ManualResetEvent(EventHub& hub, bool initialState) : WaitableEvent(hub), set_(initialState) {}
  void Set();
  void Reset();
  bool IsSet() const;
  // Without limit.
  void Wait();

 private:
  bool TryTakeLocked() override { return set_; }
  void SetLocked() override { set_ = true; }

  bool set_;
};

// Lets one waiter pass and clears itself. Setting it while threads wait hands it to the one that has
// waited longest, so that a thread giving it back and at once asking again cannot starve the others.
class AutoResetEvent final : public WaitableEvent {
 public:
  AutoResetEvent(EventHub& hub, bool initialState) : WaitableEvent(hub), set_(initialState) {}
  void Set();
  // Without limit.
  void Wait();

 private:
  bool TryTakeLocked() override;
  void EnqueueLocked(Waiter* waiter) override { waiters_.push_back(waiter); }
  bool DequeueLocked(Waiter* waiter) override;
  void SetLocked() override;

  bool set_;
  std::deque<Waiter*> waiters_;
};

// Waits until one of the events (all of one hub) lets the caller pass; the lowest index wins. -1 when
// the time ran out. An auto-reset event is taken only when its index is the answer.
int32_t WaitAny(std::initializer_list<WaitableEvent*> events, std::chrono::milliseconds timeout);

// ---------------------------------------------------------------------------------------------
// What the worker drives

// The second pass over the rows of a finished page.
class IPageFinisher {
 public:
  virtual ~IPageFinisher() = default;
  virtual void FormatPage(Page& page) = 0;
  // Bookmarks and range permissions are followed from one page to the next; a restart of layout
  // makes them start again.
  virtual void ResetCalculators() = 0;
};

// The page finisher over the row finisher of a real layout.
std::unique_ptr<IPageFinisher> CreateParagraphFinalPageFinisher(DocumentModel& model, DocumentLayout& layout);

// What the formatting controller tells the background formatter while it lays rows out.
class ILayoutFormatterListener {
 public:
  virtual ~ILayoutFormatterListener() = default;
  virtual void OnPageFormattingComplete(int32_t pageIndex, bool documentFormattingComplete) = 0;
  // A page that had been finished lost its secondary layout (its page count changed).
  virtual void OnResetSecondaryFormattingForPage(int32_t pageIndex) = 0;
};

// The formatting controller of the main text together with the driver of its paragraphs, as far as
// background layout and change handling use them. Every call is made by the thread holding the
// continue-layout token.
class ILayoutFormatter {
 public:
  virtual ~ILayoutFormatter() = default;

  // The story laid out.
  virtual PieceTable& GetPieceTable() const = 0;

  // --- The driver of the paragraphs
  // One row; Finish once the document is done.
  virtual FormattingProcess FormatNextRow() = 0;
  // The paragraph the driver is in: after ContinueFromParagraph the one it continues with; -1 before
  // the first.
  virtual ParagraphIndex CurrentParagraphIndex() const = 0;
  // Where the row formatter stands in that paragraph: the run (an index into the piece table's runs)
  // and the characters of it already laid out.
  virtual FormatterPosition CurrentRowFormatterPosition() const = 0;
  // The row formatter is laying out rows of a table.
  virtual bool IsInsideTable() const = 0;
  // Points the driver before the paragraph, in its begin-paragraph state.
  virtual void BeginParagraphFormattingFrom(ParagraphIndex paragraphIndex) = 0;
  // Hands the new measurer to the row formatter.
  virtual void SetMeasurer(BoxMeasurer& measurer) = 0;

  // --- The controller
  // Back to the start of the document, as when the controller was created.
  virtual void Reset() = 0;
  // Cuts the layout back so that it continues at the paragraph of `from` (a paragraph start); answers
  // the position from which secondary layout must be redone.
  virtual DocumentModelPosition ResetFrom(const DocumentModelPosition& from) = 0;
  // The measured boxes kept for the paragraphs are out of date.
  virtual void ResetBoxCaches(ParagraphIndex from, ParagraphIndex to) = 0;
  virtual void SetListener(ILayoutFormatterListener* listener) = 0;
  virtual std::unique_ptr<IPageFinisher> CreatePageFinisher() = 0;

  // --- The pages laid out so far, in order
  virtual int32_t PageCount() const = 0;
  virtual Page& GetPage(int32_t pageIndex) = 0;
  // The log positions of the first and the last character laid out on the page.
  virtual DocumentLogPosition PageStartLogPosition(int32_t pageIndex) const = 0;
  virtual DocumentModelPosition PageLastPosition(int32_t pageIndex) const = 0;
};

// The spell checker of the view; the control installs the real one.
class ISpellCheckerController {
 public:
  virtual ~ISpellCheckerController() = default;
  // Pages from this one on may be checked now.
  virtual void CheckPages(int32_t firstPageIndex) {}
  virtual void Reset() {}
};

class EmptySpellCheckerController final : public ISpellCheckerController {};

enum class DocumentLayoutResetType : uint8_t {
  None = 0,
  SecondaryLayout = 1,
  AllPrimaryLayout = 2,
  PrimaryLayoutFormPosition = 3,
};

// ---------------------------------------------------------------------------------------------

class BackgroundFormatter : public ILayoutFormatterListener {
 public:
  enum class Command : uint8_t { Shutdown = 0, PerformSecondaryLayout = 1, PerformPrimaryLayout = 2, None = 3 };
  static constexpr int32_t kCommandCount = 4;
  // The worker's waits are cut into slices this long, so that it notices termination.
  static constexpr std::chrono::milliseconds kWaitSlice{1000};

  using PositionPredicate = std::function<bool(const DocumentModelPosition&)>;

  explicit BackgroundFormatter(ILayoutFormatter& controller);
  ~BackgroundFormatter() override;
  BackgroundFormatter(const BackgroundFormatter&) = delete;
  BackgroundFormatter& operator=(const BackgroundFormatter&) = delete;

  // --- For the user-interface thread
  virtual void Start();
  // A counted pause around a model update.
  void BeginDocumentUpdate();
  void EndDocumentUpdate();
  // Around painting: the worker finishes secondary layout (laying rows out until the predicate holds),
  // then stays paused until the end.
  void BeginDocumentRendering(PositionPredicate performPrimaryLayoutUntil);
  void EndDocumentRendering();
  // Called while paused.
  void NotifyDocumentChanged(const DocumentModelPosition& from, const DocumentModelPosition& to,
                             DocumentLayoutResetType type);
  void UpdateSecondaryPositions(const DocumentModelPosition& from, const DocumentModelPosition& to);
  // Lay out on the calling thread as far as each needs.
  void WaitForPrimaryLayoutComplete();
  void WaitForPagePrimaryLayoutComplete(int32_t pageIndex);
  void WaitForPrimaryLayoutReachesLogPosition(DocumentLogPosition logPosition);
  void WaitForPrimaryLayoutReachesPreferredPage(int32_t pageIndex);
  void WaitForSecondaryLayoutReachesPosition(const DocumentModelPosition& position);
  virtual void PerformPageSecondaryFormatting(int32_t pageIndex);
  void ResetSecondaryFormattingForPage(int32_t pageIndex);
  void SetSpellCheckerController(std::unique_ptr<ISpellCheckerController> controller);
  // Answers true when this call paused the worker, false when it was paused already.
  virtual bool SuspendWorkThread();
  virtual void ResumeWorkThread();
  virtual void OnNewMeasurementAndDrawingStrategyChanged(BoxMeasurer& measurer);

  // --- State, for the thread holding the token
  const DocumentModelPosition& CurrentPosition() const noexcept { return currentPosition_; }
  const DocumentModelPosition& SecondaryLayoutStart() const noexcept { return secondaryLayoutStart_; }
  const DocumentModelPosition& SecondaryLayoutEnd() const noexcept { return secondaryLayoutEnd_; }
  bool PrimaryLayoutComplete() const noexcept { return primaryLayoutComplete_; }
  bool SecondaryLayoutComplete() const { return secondaryLayoutComplete_.IsSet(); }
  int32_t ResetSecondaryLayoutFromPage() const noexcept { return resetSecondaryLayoutFromPage_; }
  int32_t DocumentBeginUpdateCount() const noexcept { return documentBeginUpdateCount_; }
  int32_t ThreadSuspendCount() const noexcept { return threadSuspendCount_; }
  bool IsCommandSet(Command command) const { return Event(command).IsSet(); }
  ILayoutFormatter& Controller() const noexcept { return controller_; }

  // Relayed from the formatting controller, on the thread laying the page out.
  MulticastEvent<int32_t, bool> onPageFormattingComplete;

  // ILayoutFormatterListener
  void OnPageFormattingComplete(int32_t pageIndex, bool documentFormattingComplete) override;
  void OnResetSecondaryFormattingForPage(int32_t pageIndex) override { ResetSecondaryFormattingForPage(pageIndex); }

 protected:
  virtual std::unique_ptr<IPageFinisher> CreateParagraphFinalFormatter();
  virtual void CheckExecutedAtWorkerThread() {}
  virtual void CheckExecutedAtUIThread() {}
  virtual void InitializeWorkThread();
  virtual void DoneWorkThread();
  virtual void SetCommandEvent(Command command) { Event(command).Set(); }
  virtual void ResetCommandEvent(Command command) { Event(command).Reset(); }
  virtual void DoBeginDocumentRendering();
  virtual void PerformSecondaryLayout();
  virtual void PerformSecondaryLayoutCore();
  virtual void PerformPrimaryLayout();
  virtual void PerformPrimaryLayoutCore();
  virtual bool IsPrimaryLayoutComplete(const DocumentModelPosition& position) const;
  virtual bool ShouldResetPrimaryLayout(const DocumentModelPosition& from, const DocumentModelPosition& to) const;
  virtual bool ShouldResetSecondaryLayout(const DocumentModelPosition& from, const DocumentModelPosition& to) const;
  virtual void ResetSecondaryLayout();
  virtual void ResetPrimaryLayout();
  virtual void ResetPrimaryLayout(const DocumentModelPosition& from, const DocumentModelPosition& to);

  // Asks the worker to stop without telling it through the shutdown command: it notices between two
  // slices of its waits.
  void TerminateWorkThread() noexcept { terminated_.store(true); }
  // Waits for the worker to end; false when it still runs after the time.
  bool JoinWorkThread(std::chrono::milliseconds timeout);

 private:
  ManualResetEvent& Event(Command command) const { return *commands_[static_cast<int32_t>(command)]; }
  PositionPredicate DefaultPredicate() const;
  // The page holding the position; `fallback` when no page does.
  int32_t FindPageIndex(DocumentLogPosition logPosition, int32_t fallback) const;
  void ResetPageFinisherAndSpellChecker();
  void WorkThreadExecute();

  std::mutex lock_;  // finishing a page
  ILayoutFormatter& controller_;
  mutable EventHub hub_;
  AutoResetEvent continueLayout_;
  ManualResetEvent secondaryLayoutComplete_;
  std::unique_ptr<ManualResetEvent> commands_[kCommandCount];
  std::thread workThread_;
  std::atomic<bool> terminated_{false};
  std::mutex exitMutex_;
  std::condition_variable exited_;
  bool workThreadExited_ = false;
  bool started_ = false;

  DocumentModelPosition currentPosition_;
  DocumentModelPosition secondaryLayoutStart_;
  DocumentModelPosition secondaryLayoutEnd_;
  DocumentModelPosition predicatePos_;
  std::unique_ptr<IPageFinisher> secondaryFormatter_;
  std::unique_ptr<ISpellCheckerController> spellCheckerController_;
  PositionPredicate performPrimaryLayoutUntil_;
  bool primaryLayoutComplete_ = false;
  int32_t resetSecondaryLayoutFromPage_ = -1;
  // Touched by the user-interface thread alone.
  int32_t documentBeginUpdateCount_ = 0;
  int32_t threadSuspendCount_ = 0;
};

}  // namespace zeda::layout
