// The undo of thread edits: attach, tear and delete undone on one
// workstation, the saves of a record and their errors, the purge of records
// whose produced threads went, the tail a produced thread gathered, and the
// edits agreed with a peer (its acceptance, its refusal, the inverse record
// of an undo).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemGraphLink.h"
#include "HemWindow/HemThreadOperations.h"
#include "HemWindow/HemUndo.h"
#include "HemWindow/HemWindows.h"
#include "Net/HemNetState.h"
#include "graph_link_game.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "wl/types.h"
#include "qzlib/Packed.h"

namespace {

// A, B and C are stations in a row: the thread pairs meet at B, and the threads that go on from C
// run back to A.
constexpr int32_t A = 12340, B = 12350, C = 12360;
// Moments are written as offsets in seconds from nine o'clock, so H9 + 600 is 9:10.
constexpr time_t H9 = 9 * 3600;
// The same id keys the peer's send queue, its answers and its thread links.
const Nx_ChanId_t kPeer{0x0100007F, 9002};

class UndoTest : public GraphLinkGameTest {
 protected:
  void SetUp() override {
    GraphLinkGameTest::SetUp();
    // An edit that asks something gets its answer from these two hooks, so no test has to deal
    // with a box or dialog itself.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDYES; });
    // The graph's questions are answered yes.
    LoadLanguage(25);
    wl::testing::SetModalHook([](wl::TWindow& w) {
      if (w.IsWindow()) EXPECT_TRUE(wl::testing::Click(w, wl::IDOK));
    });
  }
  void TearDown() override {
    // The hooks go before the base class tears down, so nothing raised there is answered by them.
    wl::testing::SetModalHook(nullptr);
    wl::testing::SetMessageBoxHook(nullptr);
    GraphLinkGameTest::TearDown();
  }
  static HemEvent At(uint32_t cat, time_t moment, int32_t esr) {
    HemEvent e = Event(cat, moment, esr, 1);
    e.Waynum = 1;
    return e;
  }
  static HemEvent Run(time_t moment, int32_t from, int32_t to) {
    HemEvent e = Event(ha_MOVE, moment, from, to);
    e.Waynum = 500;
    return e;
  }
  static uint16_t AddThread(std::vector<HemEvent> events, int32_t unit = -7, int32_t number = 0,
                            bool normalize = true) {
    HemThread t = Thread(events.data(), int32_t(events.size()), number);
    // The default -7 differs from the units 11, 21 and 22 the tests give, so a unit put back on
    // the wrong thread shows.
    t.PeDBA = unit;
    const int32_t i = HEM_global().vReal.Append(t);
    if (i < 0) return 0;
    // Without normalisation the events keep the indices they were passed with, which a test needs
    // when it cuts a thread by event index.
    if (!normalize) return HEM_global().vReal.At(i)->ThId;
    // In the shape tracking leaves a thread in (a restored thread is
    // normalised again).
    int32_t spanStop = 0;
    // H9 + 6000 lies after the last event added through this helper, the stop at H9 + 5600.
    HemNormalize(*HEM_global().vReal.At(i), nullptr, spanStop, H9 + 6000);
    return HEM_global().vReal.At(i)->ThId;
  }
  // A thread from A to B and one from B to C that joins it.
  void TwoThreads() {
    a_ = AddThread({At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_STOP, H9 + 600, B)});
    // The second thread starts at H9 + 900 from B, where the first stopped at H9 + 600. Only this
    // one carries unit 11, which shows after an undo whether the units went back to their own
    // threads.
    b_ = AddThread({At(ha_START, H9 + 900, B), Run(H9 + 1200, B, C), At(ha_STOP, H9 + 1500, C)}, 11);
    // Taken after AddThread has normalised the threads, so they compare equal to what an undo
    // leaves.
    before_a_ = Facts(a_);
    before_b_ = Facts(b_);
  }
  uint16_t Attach(uint16_t x, uint16_t y) {
    THemGlobal& g = HEM_global();
    HemCombineRequest r = HemCombineRequest::OfThreads(g, x, y, false);
    EXPECT_TRUE(HemCombineThreads(g, r, H9 + 1600));
    // HemCombineThreads leaves the joined thread in `first` of the request, so this is the new id
    // and neither x nor y.
    return r.first.ThId;
  }
  // Only the first `fact` events count; what follows them in the storage is left out. The result
  // is a copy, so it outlives later edits of vReal. A missing id gives an empty list, which makes
  // a comparison with a saved thread fail.
  static std::vector<HemEvent> Facts(uint16_t id) {
    Vect_thread& v = HEM_global().vReal;
    const int32_t i = v.IndexOf(id);
    if (i < 0) return {};
    const std::span<HemEvent> all = v.Events(i);
    return {all.begin(), all.begin() + v.At(i)->fact};
  }
  // The events of `id` as the normalisation leaves them, the thread
  // itself untouched.
  static std::vector<HemEvent> NormalizedFacts(uint16_t id) {
    // The thread is rebuilt in a scratch vector that shares the id source of the graph, so
    // normalising it leaves vReal as it is.
    Vect_thread scratch(HEM_global().ids);
    // The pointer is used without a check: `id` must be in the graph.
    HemThread t = *HEM_global().vReal.FindById(id);
    std::vector<HemEvent> events = Facts(id);
    // The copied thread still points at the events in vReal. It is turned to the local copy, and
    // its predicted and reserved counts are zeroed because that copy holds the fact events alone.
    t.ArrayBody = events.data();
    t.predict = t.reserv = 0;
    const int32_t i = scratch.Append(t);
    // Gives the thread room for four more events before the normalisation works on it.
    scratch.GrowEventReserve(i, 4);
    int32_t spanStop = 0;
    HemNormalize(*scratch.At(i), nullptr, spanStop, H9 + 6000);
    const std::span<HemEvent> all = scratch.Events(i);
    return {all.begin(), all.begin() + scratch.At(i)->fact};
  }
  static bool Has(uint16_t id) { return HEM_global().vReal.IndexOf(id) >= 0; }
  // Looks for a part of a line. The lines pile up until they are cleared, so a match may stem from
  // an earlier step of the same test.
  static bool Traced(const std::string& line) {
    const auto& lines = HemUndo().traceLines;
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(line) != l.npos; });
  }
  // The peer asks for the executed graph.
  static void LinkPeer() { HemNetState::Instance().SetPeer(kPeer, NX_ALL); }
  // The pointers lead into the live queue of the peer, so use them before another edit or answer
  // changes it.
  static std::vector<const HemNetSendItem*> EditSignals() {
    std::vector<const HemNetSendItem*> out;
    for (const HemNetSendItem& i : HemNetState::Instance().QueueOf(kPeer).queue)
      if (i.kind >= NX_NX_EDITTHREAD_CREATE && i.kind <= NX_EDITTHREAD_TEAR) out.push_back(&i);
    return out;
  }
  // The peer's answer to the edit signal of `sequence`.
  static void Answer(int32_t kind, uint32_t sequence) {
    // A signal of 23 bytes with the sequence as 32 bits at offset 14. The tests check the outcome
    // directly after the dispatch, so the answer has to be handled within that call.
    std::vector<uint8_t> s = HemSignalHeader(kind, kPeer, 0, 23);
    HemPutI32(s, 14, int32_t(sequence));
    HemNetDispatch(s);
  }
  uint16_t a_ = 0, b_ = 0;
  std::vector<HemEvent> before_a_, before_b_;
};

TEST_F(UndoTest, AnAttachUndoneBringsBothThreadsBackUnderTheirIds) {
  TwoThreads();
  const uint16_t n = Attach(a_, b_);
  ASSERT_TRUE(Has(n));
  ASSERT_FALSE(Has(a_));
  HemUndoList& list = HemUndo();
  ASSERT_EQ(list.records.size(), 1u);
  // A copy, because the undo takes the record out of the list while its ids are still needed.
  const HemUndoRecord r = list.records.back();
  EXPECT_EQ(qz::Value(r.kind), uint32_t(kUndoAttach));
  EXPECT_EQ(r.undoFlags, uint32_t(US_SETTLED)) << "no peer: settled at once";
  EXPECT_EQ(r.prevId1, a_);
  EXPECT_EQ(r.prevId2, b_);
  EXPECT_EQ(r.resultId1, n);
  EXPECT_TRUE(HemUndoStorePresent());

  // The checks below look the threads up by their old ids, so restoring the same events under new
  // ids would fail them.
  ASSERT_TRUE(list.Undo());
  EXPECT_FALSE(Has(n)) << "the joined thread goes";
  EXPECT_EQ(Facts(a_), before_a_);
  EXPECT_EQ(Facts(b_), before_b_);
  EXPECT_EQ(HEM_global().vReal.FindById(b_)->PeDBA, 11) << "the unit is back on its thread";
  EXPECT_TRUE(list.records.empty());
  // The saved copies and links have to go with their record, or each undone edit would leave some
  // behind.
  EXPECT_EQ(list.vPrev.Count(), 0);
  EXPECT_EQ(list.vResult.Count(), 0);
  EXPECT_TRUE(list.vLink.empty());
  EXPECT_FALSE(list.Undo()) << "nothing left to undo";
  EXPECT_FALSE(HemUndoStorePresent());
}

TEST_F(UndoTest, ADeleteUndoneRestoresTheDeletedThreadOnly) {
  THemGlobal& g = HEM_global();
  const uint16_t x = AddThread({At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_STOP, H9 + 600, B)}, 21, 2001);
  // The second thread covers the same ten minutes from B to C, so an undo that touched more than
  // the deleted thread would show in it.
  const uint16_t other = AddThread({At(ha_FORMED, H9, B), Run(H9 + 300, B, C), At(ha_STOP, H9 + 600, C)}, 22);
  const std::vector<HemEvent> was = Facts(x), otherWas = Facts(other);
  // HemDeleteThread takes no id: it deletes the marked thread.
  g.markedThreadId = x;
  ASSERT_TRUE(HemDeleteThread(g, H9 + 700));
  ASSERT_FALSE(Has(x));
  const HemUndoRecord r = HemUndo().records.back();
  EXPECT_EQ(qz::Value(r.kind), uint32_t(kUndoDelete));
  EXPECT_EQ(r.resultId1, 0) << "a delete produces nothing";
  ASSERT_TRUE(HemUndo().Undo());
  EXPECT_EQ(Facts(x), was);
  EXPECT_EQ(g.vReal.FindById(x)->PeDBA, 21) << "the thread keeps its saved unit";
  EXPECT_EQ(g.vReal.FindById(x)->ident.numberTrain, 2001);
  EXPECT_EQ(Facts(other), otherWas);
  EXPECT_EQ(g.vReal.Count(), 2);
}

TEST_F(UndoTest, ATearUndoneGivesTheWholeThreadBack) {
  THemGlobal& g = HEM_global();
  // Added as it stands, so that events 1 and 3 are the two runs, A to B and B to C, with the
  // passage through B between them.
  const uint16_t id = AddThread({At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_THROUGH, H9 + 600, B),
                                 Run(H9 + 900, B, C), At(ha_STOP, H9 + 1200, C)},
                                11, 0, false);
  // The undo normalises the thread it restores, so the expected events are the normalised ones and
  // not those passed in. They must be computed before the cut.
  const std::vector<HemEvent> was = NormalizedFacts(id);
  // Cuts between the two runs, that is at B, which leaves one thread on each side.
  ASSERT_TRUE(HemCutThread(g, id, 1, 3, H9 + 1300));
  ASSERT_EQ(g.vReal.Count(), 2);
  ASSERT_EQ(qz::Value(HemUndo().records.back().kind), uint32_t(kUndoTear));
  ASSERT_TRUE(HemUndo().Undo());
  ASSERT_EQ(g.vReal.Count(), 1);
  EXPECT_EQ(Facts(id), was);
  EXPECT_EQ(g.vReal.FindById(id)->PeDBA, 11);
}

TEST_F(UndoTest, TheEventsAProducedThreadGatheredPassToTheRestoredThread) {
  TwoThreads();
  const uint16_t n = Attach(a_, b_);
  // Tracking goes on on the joined thread after the edit.
  Vect_thread& v = HEM_global().vReal;
  const HemEvent more[] = {At(ha_START, H9 + 1800, C), Run(H9 + 2100, C, A)};
  // The room is made before the two events are appended. The thread is looked up again for each of
  // them instead of keeping a pointer across calls that may move the storage.
  v.GrowEventReserve(v.IndexOf(n), 2);
  for (const HemEvent& e : more) HemAppendFactEvent(*v.FindById(n), e);
  ASSERT_TRUE(HemUndo().Undo());
  EXPECT_FALSE(Has(n));
  const std::vector<HemEvent> now = Facts(b_);
  // The two later events belong behind the thread that ended the joined one, here b_. The size is
  // asserted first because the checks below index from the end.
  ASSERT_EQ(now.size(), before_b_.size() + 2);
  EXPECT_TRUE(std::equal(before_b_.begin(), before_b_.end(), now.begin()));
  EXPECT_EQ(now[now.size() - 2].Cat, uint32_t(ha_START));
  EXPECT_EQ(now.back().Moment, H9 + 2100);
  EXPECT_EQ(v.FindById(b_)->PeDBA, 11);
  EXPECT_EQ(Facts(a_), before_a_) << "the first thread gets nothing of the tail";
}

TEST_F(UndoTest, TheTailOfAThreadIsWhereItsEventsBeyondTheOtherBegin) {
  const uint16_t x = AddThread({At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_STOP, H9 + 600, B)});
  const uint16_t longer = AddThread({At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_STOP, H9 + 600, B),
                                     At(ha_START, H9 + 900, B), Run(H9 + 1200, B, C)});
  const uint16_t same = AddThread({At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_STOP, H9 + 600, B)});
  const uint16_t apart = AddThread({At(ha_FORMED, H9 + 5000, C), Run(H9 + 5300, C, A)});
  Vect_thread& v = HEM_global().vReal;
  // The index is searched for and not written as 3, because AddThread normalises the thread and
  // may shift its events. A thread without a start gives -2, which cannot be mistaken for the -1
  // of no tail.
  auto StartIndex = [&](uint16_t id) {
    const std::vector<HemEvent> f = Facts(id);
    for (size_t k = 0; k < f.size(); ++k)
      if (f[k].Cat == ha_START) return int32_t(k);
    return -2;
  };
  struct Case {
    const char* what;
    uint16_t x, y;
    int32_t tail;
  } const cases[] = {
      {"y goes on past x's end: its start at B", x, longer, StartIndex(longer)},
      {"y ends where x ends", x, same, -1},
      {"nothing in common", x, apart, -1},
      {"a missing thread", x, 0, -1},
  };
  for (const Case& c : cases) {
    // The id 0 stands for a missing thread and becomes a null pointer, which HemThreadFindTail has
    // to accept as its second argument.
    EXPECT_EQ(HemThreadFindTail(v.FindById(c.x), c.y ? v.FindById(c.y) : nullptr), c.tail) << c.what;
  }
}

TEST_F(UndoTest, SavesOfARecordKeepWhatTheyHoldWhenTheyFail) {
  THemGlobal& g = HEM_global();
  TwoThreads();
  const uint16_t c = AddThread({At(ha_FORMED, H9, C), Run(H9 + 300, C, A)});
  {
    // This record is not put into the undo list, so its copies are dropped by Discard and not by
    // the list.
    HemUndoRecord r;
    r.Init(kUndoAttach);
    // Group 1 fills the prev fields, the threads before an edit, and group 2 the result fields,
    // those after it. The copy lies in vPrev under an id of its own.
    ASSERT_TRUE(r.SaveOperation(1, a_, 0));
    const uint16_t copy = r.prevCopy1;
    ASSERT_NE(copy, 0);
    EXPECT_FALSE(r.SaveOperation(1, b_, 0)) << "a second save of group 1";
    EXPECT_TRUE(Traced("UNDO_ERR: повторное заполнения элемента сохранения"));
    EXPECT_EQ(r.prevId1, a_) << "the first save stays";
    EXPECT_EQ(r.prevCopy1, copy);
    EXPECT_GE(HemUndo().vPrev.IndexOf(copy), 0);
    r.Discard();
    // The table below counts the copies from zero, so none may be left here.
    EXPECT_EQ(HemUndo().vPrev.Count(), 0);
  }
  // sel1 and sel2 become the selected threads of the graph. Group 1 leaves those out: with a_
  // selected, b_ moves up into the first pair and the second stays 0.
  struct Case {
    const char* what;
    uint16_t sel1, sel2;
    int32_t group;
    uint16_t x, y;
    bool ok;
    uint16_t first, second;  // the ids saved
    const char* trace;
  } const cases[] = {
      {"both threads selected: nothing saved", a_, b_, 1, a_, b_, true, 0, 0, nullptr},
      {"one selected: the other takes the first pair", a_, 0, 1, a_, b_, true, b_, 0, nullptr},
      {"group 2 keeps selected threads", a_, b_, 2, a_, b_, true, a_, b_, nullptr},
      {"no such group", 0, 0, 3, a_, b_, false, 0, 0, "UNDO_ERR: Неверный тип сохраняемых нитей 3"},
      {"a thread that is not in the graph", 0, 0, 1, c, 999, false, 0, 0, "UNDO_ERR: не найти нить"},
  };
  for (const Case& k : cases) {
    // Otherwise a message of the case before could satisfy the trace check.
    HemUndo().traceLines.clear();
    g.selectedThread1 = k.sel1;
    g.selectedThread2 = k.sel2;
    HemUndoRecord r;
    r.Init(kUndoAttach);
    EXPECT_EQ(r.SaveOperation(k.group, k.x, k.y), k.ok) << k.what;
    const uint16_t first = k.group == 2 ? r.resultId1 : r.prevId1;
    const uint16_t second = k.group == 2 ? r.resultId2 : r.prevId2;
    EXPECT_EQ(first, k.first) << k.what;
    EXPECT_EQ(second, k.second) << k.what;
    const int copies = HemUndo().vPrev.Count() + HemUndo().vResult.Count();
    // In the last case c is in the graph and 999 is not. The save fails as a whole, so the copy of
    // c may not stay either and the expected count is 0.
    EXPECT_EQ(copies, int(k.first != 0) + int(k.second != 0)) << k.what << ": a failed save leaves no copy";
    if (k.trace) {
      EXPECT_TRUE(Traced(k.trace)) << k.what;
    }
    r.Discard();
  }
  // The selection is global state and would reach into later edits.
  g.selectedThread1 = g.selectedThread2 = 0;
}

TEST_F(UndoTest, AProducedThreadThatWentMakesUndoPurgeItsRecordAndThoseOfItsThreads) {
  THemGlobal& g = HEM_global();
  // Deleting z makes the oldest record. It has no produced thread that could go missing, so it has
  // to outlive the purge.
  const uint16_t z = AddThread({At(ha_FORMED, H9 + 5000, C), Run(H9 + 5300, C, A), At(ha_STOP, H9 + 5600, A)});
  g.markedThreadId = z;
  ASSERT_TRUE(HemDeleteThread(g, H9 + 5700));
  TwoThreads();
  const uint16_t n = Attach(a_, b_);
  const uint16_t c = AddThread({At(ha_START, H9 + 1800, C), Run(H9 + 2100, C, A), At(ha_STOP, H9 + 2400, A)});
  // The chain is now a_ and b_ into n, then n and c into m, with one record for each attach above
  // the one of the delete.
  const uint16_t m = Attach(n, c);
  ASSERT_EQ(HemUndo().records.size(), 3u);
  // The last edit's thread is deleted without a record of its own.
  g.vReal.RemoveById(m);
  const int32_t threads = g.vReal.Count();
  // This call only clears the records away and reports false; it does not go on to the delete
  // below them. The next call does that.
  EXPECT_FALSE(HemUndo().Undo());
  EXPECT_EQ(g.vReal.Count(), threads) << "nothing undone";
  ASSERT_EQ(HemUndo().records.size(), 1u) << "the attach of n's threads went with the invalid record";
  EXPECT_EQ(qz::Value(HemUndo().records[0].kind), uint32_t(kUndoDelete));
  EXPECT_EQ(HemUndo().vResult.Count(), 0);
  EXPECT_EQ(HemUndo().vPrev.Count(), 1) << "only the delete's copy stays";
  ASSERT_TRUE(HemUndo().Undo());
  EXPECT_TRUE(Has(z));
}

TEST_F(UndoTest, AnEditAgreedWithThePeerWaitsForItsAnswer) {
  struct Case {
    const char* what;
    int32_t answer;
    bool rolledBack;
  } const cases[] = {
      {"accepted: settled, the edit stays", NX_THREAD_EDIT_OK, false},
      {"refused: rolled back and gone", NX_THREAD_EDIT_NO, true},
  };
  for (const Case& k : cases) {
    // Three global stores carry over between the cases. The peer is linked before the edit,
    // because an edit made without one is settled at once and waits for no answer.
    HEM_global().vReal.Clear(true);
    HemUndo().Clear();
    HemNetState::Instance().Clear();
    LinkPeer();
    TwoThreads();
    const uint16_t n = Attach(a_, b_);
    ASSERT_EQ(HemUndo().records.size(), 1u) << k.what;
    // Copied because a refusal removes the record, while its opNumber is still needed for the
    // answers.
    const HemUndoRecord r = HemUndo().records.back();
    EXPECT_EQ(r.undoFlags & US_SETTLED, 0u) << k.what;
    // HemEditClosed is false while an edit waits for the peer and true when none does.
    EXPECT_FALSE(HemEditClosed()) << k.what << ": the editing commands wait";
    const auto sent = EditSignals();
    ASSERT_EQ(sent.size(), 1u) << k.what;
    EXPECT_EQ(qz::Value(sent[0]->kind), NX_EDITTHREAD_ATTACH);
    // The signal carries opNumber as its sequence; the answer is matched to the record by it.
    EXPECT_EQ(uint32_t(sent[0]->sequence), r.opNumber);
    // The signal is one the receiving side takes: its description and a
    // block for each of the three threads.
    std::vector<uint8_t> signal = sent[0]->signal;
    ASSERT_TRUE(HemNetSignalLengthOk(signal.data(), signal.size())) << k.what;
    // The ids of the two old threads and of the produced one are 16-bit values four bytes apart,
    // at 26, 30 and 34.
    EXPECT_EQ(HemGetU16(signal, 26), a_);
    EXPECT_EQ(HemGetU16(signal, 30), b_);
    EXPECT_EQ(HemGetU16(signal, 34), n);

    // The sequence is off by 7, so no record fits, and the acceptance must not settle the one that
    // waits.
    Answer(NX_THREAD_EDIT_OK, r.opNumber + 7);
    EXPECT_TRUE(Traced("Не подтвердить операцию - не найти")) << k.what;
    EXPECT_FALSE(HemEditClosed()) << k.what << ": an unknown sequence changes nothing";

    Answer(k.answer, r.opNumber);
    EXPECT_TRUE(HemEditClosed()) << k.what;
    // The edit was made on this side before the answer came, so accepting leaves the graph alone
    // and refusing has to take the joined thread away and bring both old ones back.
    EXPECT_EQ(Has(n), !k.rolledBack) << k.what;
    EXPECT_EQ(Has(a_) && Has(b_), k.rolledBack) << k.what;
    EXPECT_EQ(HemUndo().records.size(), k.rolledBack ? 0u : 1u) << k.what;
    if (k.rolledBack) {
      EXPECT_EQ(Facts(a_), before_a_) << k.what;
      EXPECT_EQ(Facts(b_), before_b_) << k.what;
    }
  }
}

TEST_F(UndoTest, AnUndoBesideAPeerWaitsAsAnInverseRecord) {
  struct Case {
    const char* what;
    int32_t answer;
    bool undone;
  } const cases[] = {
      {"accepted: both records go, the threads stay restored", NX_THREAD_EDIT_OK, true},
      {"refused: the edit is made again and cannot be undone", NX_THREAD_EDIT_NO, false},
  };
  for (const Case& k : cases) {
    HEM_global().vReal.Clear(true);
    HemUndo().Clear();
    HemNetState::Instance().Clear();
    LinkPeer();
    TwoThreads();
    const uint16_t n = Attach(a_, b_);
    // The attach has to be settled first, so that the only thing waiting afterwards is the undo.
    Answer(NX_THREAD_EDIT_OK, HemUndo().records.back().opNumber);
    ASSERT_TRUE(HemEditClosed());
    // True means that the undo was carried out here. It is final only after the peer's answer.
    ASSERT_TRUE(HemUndo().Undo()) << k.what;
    // The record of the attach stays beside the inverse one, since a refusal makes the attach
    // again.
    ASSERT_EQ(HemUndo().records.size(), 2u) << k.what;
    const HemUndoRecord inverse = HemUndo().records.back();
    EXPECT_NE(inverse.undoFlags & US_INVERSE, 0u);
    // The inverse record swaps the sides: the joined thread, result of the attach, is now the
    // thread before the edit.
    EXPECT_EQ(inverse.prevId1, n) << k.what << ": the inverse takes the joined thread away";
    EXPECT_FALSE(HemEditClosed());
    EXPECT_TRUE(Has(a_) && Has(b_) && !Has(n)) << k.what;
    const auto sent = EditSignals();
    ASSERT_FALSE(sent.empty());
    // The last queued signal is that of the undo. The flags of the edit are a 32-bit value at
    // offset 46.
    EXPECT_NE(HemGetI32(sent.back()->signal, 46) & int32_t(US_INVERSE), 0) << "the peer is told it is an undo";

    Answer(k.answer, inverse.opNumber);
    // Both answers leave the list empty: after a refusal the attach stands again, but without a
    // record.
    EXPECT_TRUE(HemUndo().records.empty()) << k.what;
    EXPECT_EQ(Has(a_) && Has(b_), k.undone) << k.what;
    EXPECT_EQ(Has(n), !k.undone) << k.what;
    EXPECT_EQ(HemUndo().vPrev.Count() + HemUndo().vResult.Count(), 0) << k.what;
  }
}

TEST_F(UndoTest, TheUndoSavesTheLinksOfTheThreadsItRestores) {
  LinkPeer();
  TwoThreads();
  // The peer's thread 501 is tied to a_ before the attach, so the link exists when the record
  // saves the thread.
  HemNetState::Instance().RealLinks.Set(kPeer, 501, a_);
  const uint16_t n = Attach(a_, b_);
  const HemUndoRecord r = HemUndo().records.back();
  EXPECT_EQ(r.cnt_link, 1);
  ASSERT_EQ(HemUndo().vLink.size(), 1u);
  // The link sits with the saved copy, so it can be put back when that copy becomes the thread
  // again.
  EXPECT_EQ(HemUndo().vLink[0].localId, r.prevCopy1) << "the link is kept under the copy's id";
  // The peer refuses: the edit goes and the link of the thread is back.
  HemNetState::Instance().RealLinks.RemoveLocal(kPeer, a_);
  Answer(NX_THREAD_EDIT_NO, r.opNumber);
  EXPECT_FALSE(Has(n));
  EXPECT_EQ(HemNetState::Instance().RealLinks.LocalOf(kPeer, 501), a_);
  EXPECT_TRUE(HemUndo().vLink.empty());
}

TEST_F(UndoTest, TheKindsOfEditGoAsTheirSignals) {
  // Kinds 1 to 7 have a signal, and the values on both sides of that range, 0 and 8, give 0, which
  // stands for none.
  const std::pair<uint32_t, int32_t> cases[] = {{0, 0},  {1, NX_NX_EDITTHREAD_CREATE}, {2, NX_EDITTHREAD_CONTINUE},
                                                {3, NX_EDITTHREAD_ATTACH}, {4, NX_EDITTHREAD_TEAR}, {5, 18},
                                                {6, 19}, {7, NX_EDITTHREAD_DELETE}, {8, 0}};
  for (const auto& [kind, code] : cases) EXPECT_EQ(HemUndoKindSignal(kind), code) << kind;
}

}  // namespace
