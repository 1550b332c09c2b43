// The protocol of every fault over the sample lesson's fault on Березино's
// 4СП: the list read from the fault manager, its columns, its view filtered
// by journal in the fault protocol dialog, the renewal that keeps the
// selection, and the dialog's layout kept between openings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Lgk/FaultDialogs.h"
#include "Lgk/FaultEventList.h"
#include "Lgk/FaultMessage.h"
#include "Lgk/FaultRecords.h"
#include "Lgk/StationPairTable.h"
#include "Net/FaultListRenewal.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "qzlib/Packed.h"
#include "testsupport/wait.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/regpos.h"
#include "wl/testing.h"
#include "sample_fault_fixture.h"

namespace {

std::string U(const std::string& cp1251) { return plat::ToUtf8(cp1251); }

constexpr const char* kPlacementKey = "SOFTWARE\\Ambrin\\VEL\\TGNL\\ProtocolFaultDialog";
constexpr const char* kColumnsKey = "SOFTWARE\\Ambrin\\VEL\\TProtocolFaultDialog";

class FaultProtocolTest : public SampleFaultTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleFaultTest::SetUp());
    LoadLanguage(25);
    plat::RegDeleteTree(plat::RegHive::LocalMachine, kPlacementKey);
    plat::RegDeleteTree(plat::RegHive::CurrentUser, kColumnsKey);
    ASSERT_TRUE(DutyByIndex(1, author_));
    ASSERT_TRUE(DutyByIndex(2, signer_));
    // Every box is answered; a crew's report that an earlier game queued
    // for the GUI thread is shown now, not inside this test's dialog.
    wl::testing::SetMessageBoxHook([this](const wl::testing::BoxRecord& box) {
      boxes_.push_back(box.text);
      return wl::IDOK;
    });
    wl::testing::Pump();
    boxes_.clear();
  }
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    wl::testing::SetMessageBoxHook(nullptr);
    SampleFaultTest::TearDown();
  }

  // An entry of the sample's fault (or of none: key 0) with its own text.
  int32_t Add(const std::string& text, int32_t journal, int32_t key, bool byUser = false, bool signedToo = false) {
    FaultEvent e(text, qz::Value(author_.code), "Иванов", byUser ? 2 : 0, journal, 0);
    if (signedToo) e.SetSigner(qz::Value(signer_.code), "Петров");
    return Faults().AddEvent(key, e);
  }
  // The entries the table of cases below knows, by their texts.
  void AddTheCases() {
    Add("в ДУ-46", kJournalDu46, fault_, true, true);
    Add("в ВТ-100", kJournalVt100, fault_);
    Add("в оба журнала", kJournalDu46 | kJournalVt100, fault_);
    Add("на экран", kJournalScreen, fault_);
    Add("запрос", kJournalRequest, fault_);
    Add("без неисправности", kJournalDu46, 0);
  }
  static const FaultEventListItem* Find(const std::string& text) {
    for (const FaultEventListItem& item : FaultEventList::Instance().Items())
      if (item.event.message == text) return &item;
    return nullptr;
  }
  static std::string Short(const DutyRecord& d) { return std::string(d.shortName, strnlen(d.shortName, sizeof d.shortName)); }

  // Runs the dialog with `work` inside its modal loop, then closes it with
  // its button.
  static void Run(const std::function<void(wl::TWindow&)>& work) {
    bool ran = false;
    wl::testing::SetModalHook([&](wl::TWindow& d) {
      ran = true;
      work(d);
      if (d.IsWindow()) wl::testing::Click(d, 935);
    });
    RunProtocolFaultDialog(nullptr);
    EXPECT_TRUE(ran);
  }
  static TListViewMess& List(wl::TWindow& d) { return dynamic_cast<TListViewMess&>(*wl::testing::FindControl(d, 101)); }
  static wl::TCheckBox& Box(wl::TWindow& d, int id) { return dynamic_cast<wl::TCheckBox&>(*wl::testing::FindControl(d, id)); }
  static void Check(wl::TWindow& d, int id, bool on) {
    if ((Box(d, id).GetCheck() == wl::TCheckBox::BF_CHECKED) != on) wl::testing::Click(d, id);
  }
  // The messages of the rows (1251), of the case entries only.
  static std::vector<std::string> Messages(wl::TListView& list) {
    std::vector<std::string> out;
    for (int row = 0; row < list.GetItemCount(); ++row) {
      const std::string text = plat::FromUtf8(list.GetItemText(row, 5));
      for (const char* known : {"в ДУ-46", "в ВТ-100", "в оба журнала", "на экран", "запрос", "без неисправности"})
        if (text == known) out.push_back(text);
    }
    return out;
  }

  DutyRecord author_{}, signer_{};
  std::vector<std::string> boxes_;  // the texts of the boxes shown, UTF-8
};

TEST_F(FaultProtocolTest, FaultEventListHoldsTheEntriesOfListedPlacesWithTheirColumns) {
  AddTheCases();
  FaultEventList::Instance().Reload();
  // The entry of no fault has no place in the table.
  EXPECT_EQ(Find("без неисправности"), nullptr);
  for (const char* text : {"в ДУ-46", "в ВТ-100", "в оба журнала", "на экран", "запрос"})
    EXPECT_NE(Find(text), nullptr) << U(text);

  const FaultEventListItem* both = Find("в оба журнала");
  const FaultEventListItem* du46 = Find("в ДУ-46");
  ASSERT_TRUE(both && du46);
  EXPECT_EQ(both->faultKey, fault_);
  EXPECT_EQ(FaultEventList::Instance().FindByNumber(both->event.number), both);
  const std::vector<std::string> b = FaultEventColumns(*both), d = FaultEventColumns(*du46);
  ASSERT_EQ(b.size(), 9u);
  EXPECT_EQ(b[2], "ДУ-46, ВТ-100");
  EXPECT_EQ(d[2], "ДУ-46");
  EXPECT_EQ(b[3], "");  // not the user's
  EXPECT_EQ(d[3], "пользователь");
  EXPECT_EQ(b[4], Faults().FindByKey(fault_)->Name());
  EXPECT_EQ(b[5], "в оба журнала");
  EXPECT_EQ(b[6], Short(author_));
  EXPECT_EQ(b[7], "Иванов");
  EXPECT_EQ(b[8], "---");  // no signer
  EXPECT_EQ(d[8], Short(signer_) + " Петров");
  // The game time of the entry: the lesson's second.
  EXPECT_EQ(b[1].substr(9), "08:00:00");
}

// Records as a server might send them: every field filled to its end,
// none terminated. Each is read within its field and every cell is cut.
TEST_F(FaultProtocolTest, FaultEventListReadsReceivedRecordsWithinTheirFields) {
  std::vector<FaultListTransferRecord> records(3);
  for (FaultListTransferRecord& r : records) {
    std::memset(&r, 'Ж', sizeof r);
    r.station = 12340;
    r.otherStation = 0;
    r.kind = 2;
    r.journal = kJournalDu46;
    r.signerPost = 0;
    r.authorPost = -5;  // no such post
  }
  records[1].station = 99999;  // a place the table does not hold
  records[2].number = 42;
  FaultEventList::Instance().Assign(records.data(), records.size());
  const auto& items = FaultEventList::Instance().Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].faultName, std::string(256, 'Ж'));
  EXPECT_EQ(items[0].event.message, std::string(1024, 'Ж'));
  EXPECT_EQ(FaultEventList::Instance().FindByNumber(42), &items[1]);
  const std::vector<std::string> cells = FaultEventColumns(items[0]);
  EXPECT_EQ(cells[4], std::string(250, 'Ж'));
  EXPECT_EQ(cells[5], std::string(250, 'Ж'));
  EXPECT_EQ(cells[6], "");
  EXPECT_EQ(cells[7], std::string(30, 'Ж'));
  EXPECT_EQ(cells[8], "---");
  for (const std::string& cell : cells) EXPECT_LE(cell.size(), 250u);
}

// The journal boxes choose the rows: the table of the filters the three
// boxes can make. A request entry (bit 8) is never shown.
TEST_F(FaultProtocolTest, ProtocolFaultBoxesFilterTheRowsByJournal) {
  AddTheCases();
  struct Case {
    bool du46, vt100, screen;
    std::vector<std::string> rows;
  } cases[] = {
      {false, false, false, {}},
      {true, false, false, {"в ДУ-46", "в оба журнала"}},
      {false, true, false, {"в ВТ-100", "в оба журнала"}},
      {false, false, true, {"на экран"}},
      {true, true, true, {"в ДУ-46", "в ВТ-100", "в оба журнала", "на экран"}},
      {true, false, false, {"в ДУ-46", "в оба журнала"}},  // refilled after the empty list
  };
  Run([&](wl::TWindow& d) {
    TListViewMess& list = List(d);
    // As it opens: ДУ-46, ВТ-100 and the screen, all enabled.
    EXPECT_EQ(list.JournalFilter(), 7);
    EXPECT_TRUE(d.ChildWithId(105)->IsWindowEnabled());
    EXPECT_EQ(Messages(list), cases[4].rows);
    EXPECT_EQ(list.GetColumnCount(), 9);
    EXPECT_EQ(list.GetColumnHeader(8), U("Подпись"));
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.du46 << c.vt100 << c.screen);
      Check(d, 103, c.du46);
      Check(d, 104, c.vt100);
      Check(d, 105, c.screen);
      EXPECT_EQ(Messages(list), c.rows);
      EXPECT_EQ(list.JournalFilter(), (c.du46 ? 1 : 0) | (c.vt100 ? 2 : 0) | (c.screen ? 4 : 0));
    }
    // The rows carry their entries' numbers.
    ASSERT_GT(list.GetItemCount(), 0);
    const FaultEventListItem* item = FaultEventList::Instance().FindByNumber(list.EntryOfRow(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(U(item->event.message), list.GetItemText(0, 5));
  });
}

TEST_F(FaultProtocolTest, ProtocolFaultOnAPupilsWorkstationHidesTheScreensEntries) {
  SetExchangeMode(Exchange::Pupil);
  Run([&](wl::TWindow& d) {
    EXPECT_EQ(Box(d, 103).GetCheck(), static_cast<unsigned>(wl::TCheckBox::BF_CHECKED));
    EXPECT_EQ(Box(d, 104).GetCheck(), static_cast<unsigned>(wl::TCheckBox::BF_CHECKED));
    EXPECT_EQ(Box(d, 105).GetCheck(), static_cast<unsigned>(wl::TCheckBox::BF_UNCHECKED));
    EXPECT_FALSE(d.ChildWithId(105)->IsWindowEnabled());
    EXPECT_EQ(List(d).JournalFilter(), 3);
  });
}

// A renewal (a fault's protocol changed) reloads the list and the rows that
// were selected stay selected; one that comes from another thread (a remote
// procedure's) reaches the view on the GUI thread.
TEST_F(FaultProtocolTest, ProtocolFaultRenewalKeepsTheSelection) {
  AddTheCases();
  Run([&](wl::TWindow& d) {
    TListViewMess& list = List(d);
    int chosen = -1;
    for (int row = 0; row < list.GetItemCount(); ++row)
      if (plat::FromUtf8(list.GetItemText(row, 5)) == "в ВТ-100") chosen = row;
    ASSERT_GE(chosen, 0);
    ASSERT_TRUE(list.SetSelectedIndex(chosen));
    const int32_t number = list.EntryOfRow(chosen);
    const int before = list.GetItemCount();

    Add("ещё одна запись", kJournalDu46, fault_);
    RenewFaultLists(fault_);
    wl::testing::Pump();
    ASSERT_EQ(list.GetItemCount(), before + 1);
    EXPECT_EQ(list.EntryOfRow(list.GetSelectedIndex()), number);

    Add("запись из другого потока", kJournalVt100, fault_);
    std::thread([this] { RenewFaultLists(fault_); }).join();
    EXPECT_EQ(list.GetItemCount(), before + 1);  // not yet: the GUI thread has not run
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          wl::testing::Pump();
          return list.GetItemCount() == before + 2;
        },
        "the renewal queued to the GUI thread", [&] { return std::to_string(list.GetItemCount()) + " rows"; }));
    EXPECT_EQ(list.EntryOfRow(list.GetSelectedIndex()), number);
  });
}

// A double click on a row opens the entry's message; the protocol's list
// leaves the renewals with its dialog.
TEST_F(FaultProtocolTest, ProtocolFaultRowOpensItsEntryAndAClosedListHearsNoRenewal) {
  AddTheCases();
  std::vector<std::string>& boxes = boxes_;
  int32_t chosen = 0;
  Run([&](wl::TWindow& d) {
    TListViewMess& list = List(d);
    ASSERT_GT(list.GetItemCount(), 0);
    // No row chosen: nothing opens.
    list.SetSelectedIndex(-1);
    d.SendMessage(wl::WM_COMMAND, wl::MakeWParam(101, wl::LVN_DBLCLK), static_cast<wl::LPARAM>(list.GetHandle()));
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(list.SetSelectedIndex(0));
    chosen = list.EntryOfRow(0);
    d.SendMessage(wl::WM_COMMAND, wl::MakeWParam(101, wl::LVN_DBLCLK), static_cast<wl::LPARAM>(list.GetHandle()));
  });
  // The row's entry opened in its own message dialog, which outlives the
  // protocol dialog.
  EXPECT_TRUE(boxes.empty());
  std::vector<FaultMessageDialog*> opened;
  for (wl::TWindow* w : wl::TopLevelWindows())
    if (auto* m = dynamic_cast<FaultMessageDialog*>(w)) opened.push_back(m);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]->EventNumber(), chosen);
  opened[0]->Destroy();
  // The dialog is gone: a renewal, here or from another thread, reaches no
  // view of it.
  Add("после закрытия", kJournalDu46, fault_);
  RenewFaultLists(fault_);
  std::thread([this] { RenewFaultLists(fault_); }).join();
  wl::testing::Pump();
  wl::testing::Pump();
}

TEST_F(FaultProtocolTest, ProtocolFaultReopensWithItsPlaceSizeAndColumnWidths) {
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, kPlacementKey, key), plat::RegOk);
  // The first opening: the columns' own widths.
  const wl::TRect placed(60, 50, 60 + 700, 50 + 420);
  for (const int closer : {935, static_cast<int>(wl::IDCANCEL)}) {
    SCOPED_TRACE(closer);
    bool ran = false;
    wl::testing::SetModalHook([&](wl::TWindow& d) {
      ran = true;
      TListViewMess& list = List(d);
      if (closer == 935) {
        EXPECT_EQ(list.GetColumnWidth(0), 30);
        EXPECT_EQ(list.GetColumnWidth(1), 60);
        for (int c = 2; c < 9; ++c) EXPECT_EQ(list.GetColumnWidth(c), 120) << c;
      }
      d.MoveWindow(placed);
      list.SetColumnWidth(4, 77 + (closer == 935 ? 0 : 1));
      wl::testing::Pump();
      // The list follows the dialog's size: its right edge stays as far
      // from the dialog's as the template puts it.
      const wl::TRect client = d.GetClientRect();
      const wl::TRect at = wl::testing::PlaceOf(list);
      EXPECT_GT(at.Width(), 600);
      EXPECT_GT(at.Height(), 250);
      EXPECT_LT(client.right - at.right, 20);
      if (closer == 935) wl::testing::Click(d, 935);
      else d.SendMessage(wl::WM_COMMAND, wl::IDCANCEL, 0);
    });
    RunProtocolFaultDialog(nullptr);
    EXPECT_TRUE(ran);

    wl::testing::SetModalHook([&](wl::TWindow& d) {
      const wl::TRect r = d.GetWindowRect();
      EXPECT_EQ(r.Width(), placed.Width());
      EXPECT_EQ(r.Height(), placed.Height());
      EXPECT_EQ(r.left, placed.left);
      EXPECT_EQ(r.top, placed.top);
      EXPECT_EQ(List(d).GetColumnWidth(4), 77 + (closer == 935 ? 0 : 1));
      wl::testing::Click(d, 935);
    });
    RunProtocolFaultDialog(nullptr);
  }
}


}  // namespace
