#pragma once
// The accounting strips above and below the train graph: each belongs to
// one border station and shows a numbered circle for every train received
// there (a reception mark) and a numbered square for every train delivered
// (a delivery mark), at the crossing's time on the graph's time axis. The
// marks are numbered from 1 in accounting periods of 24 hours from 18:00,
// receptions and deliveries apart, and never overlap: a new mark pushes its
// neighbours aside as little as their weighted displacement allows, and a
// period too full for its marks spreads them evenly.
//
// The strips form a chain (the lower strip first, then the upper one); the
// graph object keeps its first strip. GUI thread only.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "wl/dc.h"
#include "wl/window.h"

class THemGlobal;
struct HemThread;

// Messages of the strips: a mark's thread highlighted (wParam 1) or not
// (0), lParam its ThId (the same message tells the graph window); the
// graph's scale and origin (lParam three 32-bit words: pixels, minutes,
// origin); new colours; the pointer left the window.
inline constexpr uint32_t kHemMsgAccountHighlight = 1301;
inline constexpr uint32_t kHemMsgAccountScale = 1288;
inline constexpr uint32_t kHemMsgAccountColours = 1298;
inline constexpr uint32_t kHemMsgMouseLeave = 675;

// Mark flags.
enum : uint32_t {
  kAccReception = 0x1,
  kAccDelivery = 0x2,
  kAccArrowUp = 0x10,  // the box is drawn 6 pixels lower
  kAccArrowDown = 0x20,
};

// What a strip paints its marks with.
struct AccountPaintContext {
  wl::TRect box;  // the mark box at (0, 0)
  wl::TColor reception = 0, delivery = 0;
};

struct AccountMark {
  int32_t width = 0;    // the mark box's width + 2
  int32_t wantedX = 0;  // the x of the crossing time
  int32_t x = 0;        // the centre as placed
  int16_t ThId = 0;
  int32_t number = 0;   // among the marks of its kind in its period, from 1
  int32_t time = 0;     // the crossing
  uint32_t flags = 0;
  wl::TRect rect;  // where it was painted last

  // The mark covers [Left, Right).
  int32_t Left() const { return x - width / 2; }
  int32_t Right() const { return x + width / 2 + width % 2; }
  bool IsReception() const { return (flags & kAccReception) != 0; }
  // Draws the mark centred at `centreX`; `highlight` paints it in that
  // colour instead of its kind's. Keeps the painted rectangle.
  void Paint(wl::TDC& dc, int32_t centreX, const AccountPaintContext& ctx, const wl::TColor* highlight = nullptr);
};
// Marks are ordered by wanted x, width, number and flags.
bool AccountMarkBefore(const AccountMark& a, const AccountMark& b);

struct AccountPeriod {
  int32_t start = 0, end = 0;    // times
  int32_t xStart = 0, xEnd = 0;  // their x
  std::vector<AccountMark> marks;  // sorted (AccountMarkBefore)
  bool renumber = true;
};
// The accounting period [start, end] of time `t`: from 18:00 of the day of
// `t` when its hour is 18 or later, else from 18:00 of the day before.
void AccountPeriodOf(time_t t, int32_t& start, int32_t& end);

// The placing of one period's marks between `left` (x of the start) and
// `right` (x of the end + 1).
class AccountLayout {
 public:
  AccountLayout(std::vector<AccountMark>& marks, int32_t left, int32_t right)
      : marks_(marks), left_(left), right_(right) {}
  // Adds the mark in its order, touching its neighbours rather than
  // overlapping them, inside the bounds; its index.
  size_t Insert(const AccountMark& mark);
  // Grows the mark at `i` from nothing to its width, pixel by pixel: each
  // pixel goes to the side that the weighted displacement of the mark and
  // its neighbours' chains favours, pushing that chain; a side whose chain
  // would leave the bounds is blocked, and with both blocked the period is
  // spread evenly.
  void Place(size_t i);
  // All marks overlap equally to fit between the bounds: the first starts
  // at the left bound, the last ends at the right one.
  void Spread();
  // Removes the mark equal in order to `key`; its neighbours that touched
  // it move back toward their wanted places by at most its width. False
  // when there is no such mark.
  bool Remove(const AccountMark& key);
  // The weighted displacement of the chain on `side` (-1 left, +1 right)
  // of mark `i` once pushed clear of it, and whether that chain (or the
  // mark itself) would leave the bounds.
  struct ChainResult {
    int64_t cost = 0;
    bool blocked = false;
  };
  ChainResult ChainCost(size_t i, int side) const;
  // Pushes the chains on both sides of mark `i` just clear of it.
  void PushChain(size_t i);
  // Moves the marks that touched a removed mark of `width` at index `at`
  // (the first mark right of it) back toward their wanted places.
  void Relax(size_t at, int32_t width);

 private:
  int64_t Displacement(size_t from, size_t to) const;
  std::vector<AccountMark>& marks_;
  int32_t left_, right_;
};

class HemAccount : public wl::TWindow {
 public:
  // `next`: the strip after this one in the chain (the lower strip names
  // the upper one); `upper`: the strip above the graph.
  HemAccount(wl::TWindow* parent, HemAccount* next, THemGlobal& graph, bool upper, int32_t key, const char* title);
  ~HemAccount() override;

  // A mark of `kind` (1 reception, 0 delivery) for thread `thId` crossing at
  // `t`, on the strip of the chain whose key is `key`; a mark of the thread
  // already there moves to the new time. The key of the strip that took it,
  // 0 when none has that key.
  int32_t AddMark(int32_t key, int kind, uint16_t thId, time_t t);
  // Removes the thread's marks from every strip of the chain.
  void RemoveThread(uint16_t thId);
  // Drops the marks whose threads are gone from vReal (from every period
  // with `force`, else from those to be renumbered), renumbers and goes on
  // to the next strip; true when anything changed.
  bool Rebuild(bool force);
  // Every period's x and every mark placed again from its time.
  void Recompute();
  void OnScale(int32_t pixels, int32_t minutes, time_t origin);
  void OnMouseMove(wl::TPoint at);
  void OnMouseLeave();
  void OnHighlight(bool on, uint16_t thId);
  void OnColoursChanged();

  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

  int32_t TimeToX(time_t t) const;
  int32_t Key() const { return key_; }
  bool Upper() const { return upper_; }
  HemAccount* Next() const { return next_; }
  const std::vector<AccountPeriod>& Periods() const { return periods_; }
  // The mark box of "88" in the strip's font, made square.
  wl::TRect MarkBox() const { return box_; }
  // The strip's height: the box's larger side + 2 + 8.
  int32_t StripHeight() const;
  // Hidden strips take no room in the layout.
  bool Shown() const { return shown_; }
  void SetShown(bool shown) { shown_ = shown; }
  uint16_t HoveredThread() const { return hoveredId_; }
  uint16_t HighlightedThread() const { return highlightId_; }
  // The marks for the run's trace, one text per mark: strip (upper or
  // lower), kind, train, period start and number.
  std::vector<std::string> Describe() const;

 private:
  void MoveOrAdd(int kind, uint16_t thId, time_t t);
  void PlaceMark(AccountPeriod& p, AccountMark m);
  void Renumber(bool all);
  void MeasureBox();
  HemAccount* First() const;
  AccountPaintContext Context() const;
  // Sends 1301 to the chain's first strip and posts it to the graph window.
  void TellHighlight(bool on, uint16_t thId);

  THemGlobal& graph_;
  HemAccount* next_;
  bool upper_;
  int32_t key_;
  time_t origin_ = 0;
  int32_t pixels_ = 60, minutes_ = 60;
  std::vector<AccountPeriod> periods_;
  wl::TRect box_{0, 0, 14, 14};
  wl::TRect hoveredRect_;
  uint16_t hoveredId_ = 0;
  uint16_t highlightId_ = 0;
  bool tracking_ = false;
  bool shown_ = true;
};

// The accounting marks of a thread: its first fact event in the first half
// of its fact part at a strip's station is its reception, its last in the
// second half its delivery (when at another station); each goes to the
// strip of its station, or of a span event's second station. Nothing
// without strips. The thread's TF_NEED_ACCMARK is cleared.
void HemAccountAddThread(THemGlobal& graph, HemThread& thread);
// The periodic step: every accountable thread of vReal that waits for its
// marks gets them.
void HemAccountTakeMarkedThreads(THemGlobal& graph);
// The graph's scale or origin changed: the strips follow.
void HemAccountScaleChanged(THemGlobal& graph, int32_t pixels, int32_t minutes, time_t origin);
// The first strip of the graph's chain, or none.
HemAccount* HemAccountChain(const THemGlobal& graph);

class THemGraph;
// The two strips of the layout window: the upper one at the first
// accounting station ([Учет] "Станция1"), the lower one at the second
// ("Станция2"), chained lower first; each takes the graph window's scale.
void HemAccountCreateStrips(THemGlobal& graph, wl::TWindow* layout, const THemGraph* graphWindow);
// The height each strip takes in the layout: 0 while the strips are hidden
// or the graph does not show real threads and accounting.
int32_t HemAccountStripsHeight(const THemGlobal& graph);
void HemAccountPlaceStrips(const THemGlobal& graph, const wl::TRect& upper, const wl::TRect& lower);
