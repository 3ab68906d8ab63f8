/*
 * The events that let threads wait on each other, and a worker that lays the document out in the
 * background. Events of one hub share its mutex and condition; WaitAny queues a waiter on each
 * auto-reset event, so that setting one hands it straight to the thread that has waited longest.
 * The worker loops: it takes the continue-layout token, waits for the lowest-index command that is
 * set, runs one unit of work, and gives the token back. The user-interface thread pauses the
 * worker by taking the token and resumes it by returning it; the WaitFor methods run units of work
 * on the calling thread while they hold it. Document changes set the command events again and move
 * currentPosition_ back.
 */
#include "layout/BackgroundFormatter.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>

#include "layout/ParagraphFinalFormatter.h"
#include "model/core/Exceptions.h"
#include "model/text/PieceTable.h"

namespace zeda::layout {

// ---------------------------------------------------------------------------------------------
// Events

void ManualResetEvent::Set() {
  {
    std::lock_guard lock(hub_.mutex);
    set_ = true;
  }
  // Every event of the hub shares this one condition, so every waiter wakes and checks its own
  // events again; the notify comes after the lock is released.
  hub_.changed.notify_all();
}

// No notify: no waiter can pass a cleared event, so there is nobody to wake.
void ManualResetEvent::Reset() {
  std::lock_guard lock(hub_.mutex);
  set_ = false;
}

bool ManualResetEvent::IsSet() const {
  std::lock_guard lock(hub_.mutex);
  return set_;
}

void ManualResetEvent::Wait() { WaitAny({this}, std::chrono::milliseconds::max()); }

// Taking clears the flag, so only one caller passes each Set.
bool AutoResetEvent::TryTakeLocked() {
  if (!set_) return false;
  set_ = false;
  return true;
}

// A waiter still in the queue was never handed the event, so it is removed and the answer is
// false. A waiter no longer in the queue was popped by SetLocked, which also marked it granted.
bool AutoResetEvent::DequeueLocked(Waiter* waiter) {
  const auto it = std::find(waiters_.begin(), waiters_.end(), waiter);
  if (it != waiters_.end()) {
    waiters_.erase(it);
    return false;
  }
  return waiter->granted;
}

void AutoResetEvent::SetLocked() {
  if (waiters_.empty()) {
    set_ = true;
    return;
  }
  // With threads waiting, the event goes straight to the longest waiter and set_ stays false, so a
  // thread arriving later cannot take it first.
  waiters_.front()->granted = true;
  waiters_.pop_front();
}

void AutoResetEvent::Set() {
  {
    std::lock_guard lock(hub_.mutex);
    SetLocked();
  }
  hub_.changed.notify_all();
}

void AutoResetEvent::Wait() { WaitAny({this}, std::chrono::milliseconds::max()); }

int32_t WaitAny(std::initializer_list<WaitableEvent*> events, std::chrono::milliseconds timeout) {
  constexpr size_t kMaxEvents = 8;
  assert(events.size() > 0 && events.size() <= kMaxEvents);
  // All the events must belong to this hub, because only its mutex is locked.
  EventHub& hub = (*events.begin())->Hub();
  const bool forever = timeout == std::chrono::milliseconds::max();
  // The deadline is left unused when waiting forever; adding milliseconds::max to now() would
  // overflow the clock's duration.
  const auto deadline = std::chrono::steady_clock::now() + (forever ? std::chrono::milliseconds(0) : timeout);

  std::unique_lock lock(hub.mutex);
  int32_t index = 0;
  // Fast path, in index order, before any waiter is queued; an auto-reset event taken here is
  // already cleared.
  for (WaitableEvent* event : events) {
    if (event->TryTakeLocked()) return index;
    ++index;
  }
  // The waiters live on this stack frame, so every one of them is dequeued again before the
  // function returns.
  std::array<WaitableEvent::Waiter, kMaxEvents> waiters{};
  index = 0;
  // Only auto-reset events keep a queue; for a manual event EnqueueLocked does nothing.
  for (WaitableEvent* event : events) event->EnqueueLocked(&waiters[index++]);

  // The first event that lets the caller pass, -1 when none does yet.
  auto firstPassing = [&]() -> int32_t {
    int32_t i = 0;
    for (WaitableEvent* event : events) {
      // For an auto-reset event that was handed over, set_ stays false, so granted is the only
      // sign that the caller may pass.
      if (waiters[i].granted || event->TryTakeLocked()) return i;
      ++i;
    }
    return -1;
  };
  int32_t result = -1;
  for (;;) {
    result = firstPassing();
    if (result >= 0) break;
    if (forever) {
      // The loop checks again after every wakeup, so a spurious wakeup or a change to another
      // event only costs one more pass.
      hub.changed.wait(lock);
    } else if (hub.changed.wait_until(lock, deadline) == std::cv_status::timeout) {
      // One last look: the event may have come with the time.
      result = firstPassing();
      break;
    }
  }

  // An auto-reset event handed to this waiter while a lower index won goes on to the next one.
  bool passedOn = false;
  index = 0;
  for (WaitableEvent* event : events) {
    // Example: the manual event at index 0 passes while the auto-reset event at index 1 was
    // granted in the meantime. DequeueLocked answers true for index 1, so SetLocked passes it to
    // the next waiter or leaves it set. A grant at the winning index is kept.
    if (event->DequeueLocked(&waiters[index]) && index != result) {
      event->SetLocked();
      passedOn = true;
    }
    ++index;
  }
  lock.unlock();
  // Other threads are woken only when an event was actually handed on, and only after the mutex is
  // released.
  if (passedOn) hub.changed.notify_all();
  return result;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Adapts the row finisher to the page-finisher interface used by the worker.
class ParagraphFinalPageFinisher final : public IPageFinisher {
 public:
  ParagraphFinalPageFinisher(DocumentModel& model, DocumentLayout& layout) : formatter_(model, layout) {}
  void FormatPage(Page& page) override { formatter_.FormatPage(page); }
  // The row finisher follows no bookmarks or permissions from page to page yet.
  void ResetCalculators() override {}

 private:
  ParagraphFinalFormatter formatter_;
};

DocumentModelPosition StartBeforeFirstRow(PieceTable& pieceTable) {
  DocumentModelPosition position(&pieceTable);
  // Log position -1 puts the position before every character. For example,
  // ShouldResetPrimaryLayout answers false for any change at position 0 or later.
  position.logPosition = -1;
  return position;
}

// Pauses the worker for the scope, as a model update does.
class DocumentUpdateScope {
 public:
  // Goes through BeginDocumentUpdate, so the pause is counted. The destructor resumes the worker
  // even when the scope is left by an exception.
  explicit DocumentUpdateScope(BackgroundFormatter& formatter) : formatter_(formatter) {
    formatter_.BeginDocumentUpdate();
  }
  ~DocumentUpdateScope() { formatter_.EndDocumentUpdate(); }
  DocumentUpdateScope(const DocumentUpdateScope&) = delete;
  DocumentUpdateScope& operator=(const DocumentUpdateScope&) = delete;

 private:
  BackgroundFormatter& formatter_;
};

}  // namespace

std::unique_ptr<IPageFinisher> CreateParagraphFinalPageFinisher(DocumentModel& model, DocumentLayout& layout) {
  return std::make_unique<ParagraphFinalPageFinisher>(model, layout);
}

BackgroundFormatter::BackgroundFormatter(ILayoutFormatter& controller)
    : controller_(controller), continueLayout_(hub_, true), secondaryLayoutComplete_(hub_, false) {
  // The four command events all start cleared; the two resets below then set the secondary and
  // primary commands.
  for (auto& command : commands_) command = std::make_unique<ManualResetEvent>(hub_, false);
  spellCheckerController_ = std::make_unique<EmptySpellCheckerController>();
  PieceTable& pieceTable = controller_.GetPieceTable();
  currentPosition_ = StartBeforeFirstRow(pieceTable);
  secondaryLayoutStart_ = DocumentModelPosition(&pieceTable);
  secondaryLayoutEnd_ = secondaryLayoutStart_;
  predicatePos_ = secondaryLayoutStart_;
  // The default answers primaryLayoutComplete_, so PerformSecondaryLayout keeps laying out rows
  // until primary layout is done.
  performPrimaryLayoutUntil_ = DefaultPredicate();
  controller_.SetListener(this);
  // Both commands start set: the whole document is to be laid out and finished.
  BackgroundFormatter::ResetSecondaryLayout();
  BackgroundFormatter::ResetPrimaryLayout();
}

// Stops the worker before the members it uses are destroyed, and detaches from the controller.
BackgroundFormatter::~BackgroundFormatter() { BackgroundFormatter::DoneWorkThread(); }

BackgroundFormatter::PositionPredicate BackgroundFormatter::DefaultPredicate() const {
  return [this](const DocumentModelPosition& position) { return IsPrimaryLayoutComplete(position); };
}

std::unique_ptr<IPageFinisher> BackgroundFormatter::CreateParagraphFinalFormatter() {
  return controller_.CreatePageFinisher();
}

// --- The worker

void BackgroundFormatter::Start() {
  CheckExecutedAtUIThread();
  // A second Start does nothing, so there is only ever one worker thread.
  if (started_) return;
  started_ = true;
  workThread_ = std::thread([this] { WorkThreadExecute(); });
}

void BackgroundFormatter::InitializeWorkThread() {
  // Below the user-interface thread, so that typing stays ahead of layout. Best effort: a process
  // that may not lower a thread's priority still lays out.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
}

void BackgroundFormatter::WorkThreadExecute() {
  InitializeWorkThread();
  // Raised under exitMutex_, so JoinWorkThread can wait for the end with a time limit.
  const auto exit = [this] {
    std::lock_guard lock(exitMutex_);
    workThreadExited_ = true;
    exited_.notify_all();
  };
  ManualResetEvent& shutdown = Event(Command::Shutdown);
  while (!terminated_.load()) {
    int32_t signalled;
    for (;;) {
      // Index 0 is the token: when the token and shutdown are both set, the token is taken.
      signalled = WaitAny({&continueLayout_, &shutdown}, kWaitSlice);
      if (terminated_.load()) {
        // A token taken on the way out is set again, so a user-interface thread waiting in
        // SuspendWorkThread can still get it.
        if (signalled == 0) continueLayout_.Set();
        return exit();
      }
      if (signalled >= 0) break;
    }
    // Shutdown can end the worker without the token. It still ends when a nested suspend keeps the
    // token away in DoneWorkThread.
    if (signalled == 1) return exit();

    // The token is held from here until the unit of work is done.
    int32_t command;
    for (;;) {
      // Lowest index wins: shutdown, then finishing pages, then laying out rows. None only wakes
      // the worker so that it gives the token back.
      command = WaitAny({commands_[0].get(), commands_[1].get(), commands_[2].get(), commands_[3].get()}, kWaitSlice);
      if (command >= 0) break;
      if (terminated_.load()) {
        continueLayout_.Set();
        return exit();
      }
    }
    CheckExecutedAtWorkerThread();
    switch (static_cast<Command>(command)) {
      case Command::Shutdown:
        continueLayout_.Set();
        return exit();
      case Command::PerformSecondaryLayout: PerformSecondaryLayout(); break;
      case Command::PerformPrimaryLayout: PerformPrimaryLayout(); break;
      case Command::None: break;
    }
    // The token is returned after each unit. Because the auto-reset event favours the longest
    // waiter, a paused user-interface thread gets it ahead of the worker's next round.
    continueLayout_.Set();
  }
  exit();
}

bool BackgroundFormatter::JoinWorkThread(std::chrono::milliseconds timeout) {
  if (!workThread_.joinable()) return true;
  {
    std::unique_lock lock(exitMutex_);
    // The wait uses the flag rather than the thread, so a timeout leaves the thread unjoined and
    // the answer is false.
    if (!exited_.wait_for(lock, timeout, [this] { return workThreadExited_; })) return false;
  }
  workThread_.join();
  return true;
}

void BackgroundFormatter::DoneWorkThread() {
  if (workThread_.joinable()) {
    // The pause makes the worker return to its token wait before terminated_ is raised. Returning
    // the token then lets the worker see terminated_, set the token again and leave.
    SuspendWorkThread();
    terminated_.store(true);
    SetCommandEvent(Command::Shutdown);
    ResumeWorkThread();
    workThread_.join();
  }
  controller_.SetListener(nullptr);
}

// --- Units of work

void BackgroundFormatter::PerformPrimaryLayout() { PerformPrimaryLayoutCore(); }

void BackgroundFormatter::PerformPrimaryLayoutCore() {
  // One row per call, so that a pause is never more than one row away.
  const FormattingProcess result = controller_.FormatNextRow();
  PieceTable& pieceTable = controller_.GetPieceTable();
  const ParagraphIndex paragraphIndex = controller_.CurrentParagraphIndex();
  if (result == FormattingProcess::ContinueFromParagraph) {
    // The position becomes the end of the paragraph before the current one; the index is clamped
    // to the paragraph count. Example: index 5 in a document of 3 paragraphs gives 2. Index 0
    // gives -1, which means before the first row.
    const ParagraphIndex previous = std::min(paragraphIndex, pieceTable.GetParagraphCount()) - 1;
    currentPosition_ = previous >= 0 ? DocumentModelPosition::FromParagraphEnd(&pieceTable, previous)
                                     : StartBeforeFirstRow(pieceTable);
  } else if (paragraphIndex < 0) {
    currentPosition_ = StartBeforeFirstRow(pieceTable);
  } else {
    const FormatterPosition at = controller_.CurrentRowFormatterPosition();
    DocumentModelPosition position(&pieceTable);
    position.paragraphIndex = paragraphIndex;
    position.runIndex = at.runIndex;
    position.runStartLogPosition = pieceTable.GetRunLogPosition(at.runIndex);
    // Example: a run starting at log position 120 with 7 characters laid out gives 127.
    position.logPosition = position.runStartLogPosition + at.offset;
    currentPosition_ = position;
  }
  if (result == FormattingProcess::Finish) {
    // Clearing the command stops the worker from choosing rows again. Secondary layout is extended
    // to the last character laid out.
    ResetCommandEvent(Command::PerformPrimaryLayout);
    primaryLayoutComplete_ = true;
    const int32_t pageCount = controller_.PageCount();
    if (pageCount > 0) secondaryLayoutEnd_ = controller_.PageLastPosition(pageCount - 1);
  }
}

bool BackgroundFormatter::IsPrimaryLayoutComplete(const DocumentModelPosition&) const {
  return primaryLayoutComplete_;
}

void BackgroundFormatter::PerformSecondaryLayout() {
  // Pages are finished only once primary layout is complete, or the predicate holds outside a
  // table. Otherwise one more row is laid out, and the command stays set until the pass below
  // runs.
  if (primaryLayoutComplete_ || (performPrimaryLayoutUntil_(currentPosition_) && !controller_.IsInsideTable()))
    PerformSecondaryLayoutCore();
  else
    PerformPrimaryLayoutCore();
}

// Binary search for the first page that starts after the position. Example: pages starting at 0,
// 100 and 250 with position 180 give page 1, if 180 is no later than that page's last character. A
// position before page 0 gives the fallback.
int32_t BackgroundFormatter::FindPageIndex(DocumentLogPosition logPosition, int32_t fallback) const {
  int32_t low = 0;
  int32_t high = controller_.PageCount();
  // The first page starting after the position.
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (controller_.PageStartLogPosition(middle) <= logPosition)
      low = middle + 1;
    else
      high = middle;
  }
  const int32_t page = low - 1;
  if (page >= 0 && logPosition <= controller_.PageLastPosition(page).logPosition) return page;
  return fallback;
}

void BackgroundFormatter::PerformSecondaryLayoutCore() {
  const int32_t pageCount = controller_.PageCount();
  if (pageCount > 0) {
    const int32_t first = FindPageIndex(secondaryLayoutStart_.logPosition, 0);
    const int32_t last = FindPageIndex(secondaryLayoutEnd_.logPosition, pageCount - 1);
    for (int32_t page = first; page <= last; ++page)
      if (!controller_.GetPage(page).secondaryFormattingComplete) PerformPageSecondaryFormatting(page);
    spellCheckerController_->CheckPages(first);
  }
  // Setting the event wakes DoBeginDocumentRendering; clearing the command keeps the worker from
  // repeating the pass.
  secondaryLayoutComplete_.Set();
  ResetCommandEvent(Command::PerformSecondaryLayout);
}

void BackgroundFormatter::PerformPageSecondaryFormatting(int32_t pageIndex) {
  // The finisher is created on the first page that needs it.
  std::lock_guard lock(lock_);
  if (!secondaryFormatter_) secondaryFormatter_ = CreateParagraphFinalFormatter();
  Page& page = controller_.GetPage(pageIndex);
  secondaryFormatter_->FormatPage(page);
  // A page whose rows are not all laid out stays unfinished, so it is finished again later.
  page.secondaryFormattingComplete = page.primaryFormattingComplete;
}

// --- Resets

void BackgroundFormatter::NotifyDocumentChanged(const DocumentModelPosition& from, const DocumentModelPosition& to,
                                                DocumentLayoutResetType type) {
  CheckExecutedAtUIThread();
  switch (type) {
    case DocumentLayoutResetType::None: return;
    case DocumentLayoutResetType::SecondaryLayout: ResetSecondaryLayout(); return;
    case DocumentLayoutResetType::AllPrimaryLayout:
      ResetSecondaryLayout();
      ResetPrimaryLayout();
      return;
    case DocumentLayoutResetType::PrimaryLayoutFormPosition:
      ResetSecondaryLayout();
      // Layout that has not got to the change yet simply goes on and gets there.
      if (ShouldResetPrimaryLayout(from, to)) ResetPrimaryLayout(from, to);
      ResetPageFinisherAndSpellChecker();
      return;
  }
  // Reached only for a value outside the enum.
  throw ArgumentOutOfRangeException("type", "unknown document layout reset type " +
                                                std::to_string(static_cast<int32_t>(type)));
}

void BackgroundFormatter::UpdateSecondaryPositions(const DocumentModelPosition& from, const DocumentModelPosition& to) {
  secondaryLayoutStart_ = from;
  secondaryLayoutEnd_ = to;
}

bool BackgroundFormatter::ShouldResetPrimaryLayout(const DocumentModelPosition& from,
                                                   const DocumentModelPosition& to) const {
  // False only when layout is still before both ends of the change. Example: at 50, a change from
  // 80 to 90 needs no reset, but at 100 it does.
  return !(currentPosition_.logPosition < from.logPosition && currentPosition_.logPosition < to.logPosition);
}

bool BackgroundFormatter::ShouldResetSecondaryLayout(const DocumentModelPosition& from,
                                                     const DocumentModelPosition& to) const {
  // True when the change overlaps the range. Example: a range from 10 to 40 and a change from 45
  // to 60 give false.
  return !(to.logPosition < secondaryLayoutStart_.logPosition || from.logPosition > secondaryLayoutEnd_.logPosition);
}

void BackgroundFormatter::ResetSecondaryLayout() {
  // Clearing the event first makes waiters block until a new pass has finished.
  secondaryLayoutComplete_.Reset();
  SetCommandEvent(Command::PerformSecondaryLayout);
}

void BackgroundFormatter::ResetPageFinisherAndSpellChecker() {
  if (secondaryFormatter_) secondaryFormatter_->ResetCalculators();
  spellCheckerController_->Reset();
}

void BackgroundFormatter::ResetPrimaryLayout() {
  // Starts over from paragraph 0, and also resets the page finisher and the spell checker.
  controller_.BeginParagraphFormattingFrom(0);
  currentPosition_ = StartBeforeFirstRow(controller_.GetPieceTable());
  primaryLayoutComplete_ = false;
  SetCommandEvent(Command::PerformPrimaryLayout);
  ResetPageFinisherAndSpellChecker();
}

void BackgroundFormatter::ResetPrimaryLayout(const DocumentModelPosition& from, const DocumentModelPosition&) {
  // Layout restarts at the start of the changed paragraph.
  controller_.BeginParagraphFormattingFrom(from.paragraphIndex);
  currentPosition_ = DocumentModelPosition::FromParagraphStart(&controller_.GetPieceTable(), from.paragraphIndex);
  primaryLayoutComplete_ = false;
  SetCommandEvent(Command::PerformPrimaryLayout);
}

void BackgroundFormatter::ResetSecondaryFormattingForPage(int32_t pageIndex) {
  // Keeps the lowest page; -1 means none. Example: page 5 and then page 3 give 3.
  resetSecondaryLayoutFromPage_ =
      resetSecondaryLayoutFromPage_ < 0 ? pageIndex : std::min(resetSecondaryLayoutFromPage_, pageIndex);
}

void BackgroundFormatter::OnPageFormattingComplete(int32_t pageIndex, bool documentFormattingComplete) {
  onPageFormattingComplete.Raise(pageIndex, documentFormattingComplete);
}

void BackgroundFormatter::SetSpellCheckerController(std::unique_ptr<ISpellCheckerController> controller) {
  // A null controller is replaced by the empty one, so later calls never go through null.
  spellCheckerController_ = controller ? std::move(controller) : std::make_unique<EmptySpellCheckerController>();
}

void BackgroundFormatter::OnNewMeasurementAndDrawingStrategyChanged(BoxMeasurer& measurer) {
  controller_.SetMeasurer(measurer);
}

// --- The user-interface thread

bool BackgroundFormatter::SuspendWorkThread() {
  CheckExecutedAtUIThread();
  // Only the first of nested pauses does the handshake with the worker.
  if (++threadSuspendCount_ > 1) return false;
  // A worker idle between commands holds the token; the None command wakes it to hand it back.
  SetCommandEvent(Command::None);
  continueLayout_.Wait();
  // Cleared once the token is held, so the worker does not pick None on its next round.
  ResetCommandEvent(Command::None);
  return true;
}

void BackgroundFormatter::ResumeWorkThread() {
  CheckExecutedAtUIThread();
  if (threadSuspendCount_ <= 0) throw InternalException("the layout worker was resumed more often than paused");
  // Post-decrement: only the resume that takes the count from 1 to 0 returns the token.
  if (threadSuspendCount_-- == 1) continueLayout_.Set();
}

void BackgroundFormatter::BeginDocumentUpdate() {
  ++documentBeginUpdateCount_;
  SuspendWorkThread();
}

void BackgroundFormatter::EndDocumentUpdate() {
  --documentBeginUpdateCount_;
  ResumeWorkThread();
}

void BackgroundFormatter::BeginDocumentRendering(PositionPredicate performPrimaryLayoutUntil) {
  // When the worker was already paused, nothing is done here and the predicate stays as it was.
  if (!SuspendWorkThread()) return;
  performPrimaryLayoutUntil_ = performPrimaryLayoutUntil ? std::move(performPrimaryLayoutUntil) : DefaultPredicate();
  DoBeginDocumentRendering();
  // Pages whose secondary layout was reset are finished in order, stopping at the first page still
  // being laid out; then the mark is cleared.
  if (resetSecondaryLayoutFromPage_ >= 0) {
    const int32_t pageCount = controller_.PageCount();
    for (int32_t page = 0; page < pageCount; ++page) {
      const Page& layoutPage = controller_.GetPage(page);
      if (!layoutPage.primaryFormattingComplete) break;
      if (!layoutPage.secondaryFormattingComplete) PerformPageSecondaryFormatting(page);
    }
    resetSecondaryLayoutFromPage_ = -1;
  }
}

void BackgroundFormatter::DoBeginDocumentRendering() {
  if (!workThread_.joinable()) {
    // No worker to wait for (not started yet): the token is held, so the work is done here.
    while (!secondaryLayoutComplete_.IsSet()) PerformSecondaryLayout();
    return;
  }
  // The count goes 1→0 and back to 1: the worker gets the token until the pass ends, and the pause
  // lasts until EndDocumentRendering.
  ResumeWorkThread();
  secondaryLayoutComplete_.Wait();
  SuspendWorkThread();
}

void BackgroundFormatter::EndDocumentRendering() {
  performPrimaryLayoutUntil_ = DefaultPredicate();
  ResumeWorkThread();
}

void BackgroundFormatter::WaitForPrimaryLayoutComplete() {
  // The scope holds the token, so the rows below are laid out on this thread.
  DocumentUpdateScope update(*this);
  while (!primaryLayoutComplete_) PerformPrimaryLayoutCore();
}

void BackgroundFormatter::WaitForPagePrimaryLayoutComplete(int32_t pageIndex) {
  DocumentUpdateScope update(*this);
  // Stops once the page exists and all its rows are laid out, or at the end of the document.
  while (!primaryLayoutComplete_ &&
         !(pageIndex < controller_.PageCount() && controller_.GetPage(pageIndex).primaryFormattingComplete))
    PerformPrimaryLayoutCore();
}

void BackgroundFormatter::WaitForPrimaryLayoutReachesLogPosition(DocumentLogPosition logPosition) {
  DocumentUpdateScope update(*this);
  // Stops once layout is past the position and not inside a table.
  while (!primaryLayoutComplete_ && !(currentPosition_.logPosition > logPosition && !controller_.IsInsideTable()))
    PerformPrimaryLayoutCore();
}

void BackgroundFormatter::WaitForPrimaryLayoutReachesPreferredPage(int32_t pageIndex) {
  DocumentUpdateScope update(*this);
  // Needs a page after the preferred one. Example: page 2 needs 4 pages.
  while (!primaryLayoutComplete_ && !(controller_.PageCount() > pageIndex + 1 && !controller_.IsInsideTable()))
    PerformPrimaryLayoutCore();
}

void BackgroundFormatter::WaitForSecondaryLayoutReachesPosition(const DocumentModelPosition& position) {
  // The pages up to the position are finished here rather than by the worker: a caller that has
  // already paused the worker (inside a model update) would otherwise wait for nothing.
  DocumentUpdateScope update(*this);
  const DocumentModelPosition oldStart = secondaryLayoutStart_;
  const DocumentModelPosition oldEnd = secondaryLayoutEnd_;
  // The range grows to take in the position; min and max compare DocumentModelPosition values.
  UpdateSecondaryPositions(std::min(secondaryLayoutStart_, position), std::max(secondaryLayoutEnd_, position));
  NotifyDocumentChanged(secondaryLayoutStart_, secondaryLayoutEnd_, DocumentLayoutResetType::SecondaryLayout);
  predicatePos_ = position;
  PositionPredicate oldPredicate = std::exchange(
      performPrimaryLayoutUntil_,
      [this](const DocumentModelPosition& reached) { return reached.logPosition > predicatePos_.logPosition; });
  while (!secondaryLayoutComplete_.IsSet()) PerformSecondaryLayout();
  performPrimaryLayoutUntil_ = std::move(oldPredicate);
  UpdateSecondaryPositions(oldStart, oldEnd);
  // The old range is restored and marked for finishing again, so the worker goes over it; pages
  // already finished are skipped.
  NotifyDocumentChanged(oldStart, oldEnd, DocumentLayoutResetType::SecondaryLayout);
}

}  // namespace zeda::layout
