// The station dialog of the logic-fault control's set-up: what it shows
// for a configured station, what OK reads, and a new station named like a
// configured one.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Lgk/LgkSetupDialogs.h"
#include "Lgk/LgkTable.h"
#include "Se/StationIdentity.h"
#include "platform/codepage.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "testsupport/support.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

// Works the set-up dialogs without a user: a modal hook receives each window as it opens, types
// and clicks in it, and Execute then returns the button that ended it. The first fixture runs the
// station dialog alone over a small table in memory and reads the result from the dialog's
// accessors. The second loads a settings file into the game's table, opens the list dialog with
// the station dialogs nested in it, and compares rows, table and file. Message boxes are answered
// by a second hook. Both hooks outlive a run, so each TearDown removes them.
class LgkStationDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    LgkStationRecord& s = table_.Station(1);
    s.valid = 1;
    std::strcpy(s.name, "Березино");
    s.delay = 5;
    s.ktsDelay = 10;
    // Control starts off, so a single click on the check box has to turn it on.
    s.controlOn = 0;
    // The log of boxes is shared between tests, and one test below searches all of it for a
    // caption.
    wl::testing::BoxLog().clear();
    // Boxes posted by earlier code run in the dialog's loop: answered.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    // The hooks capture locals of the test by reference, so they must be gone before another
    // dialog or box could call them.
    wl::testing::SetModalHook(nullptr);
    wl::testing::SetMessageBoxHook(nullptr);
  }
  // Runs the dialog modal; `act` sees it open and ends it.
  int Run(CCreateLGKStationDlg& d, const std::function<void(wl::TWindow&)>& act) {
    wl::testing::SetModalHook([&](wl::TWindow& w) {
      act(w);
      // A window that the action left open is cancelled here, so that the modal Execute can
      // return.
      if (w.IsWindow()) wl::testing::Click(w, wl::IDCANCEL);
    });
    return d.Execute();
  }
  // The control is dereferenced unchecked, so the id has to belong to the open dialog. The text
  // comes back as UTF-8, which is why expected Cyrillic names go through AnsiToUtf8.
  static std::string Text(wl::TWindow& d, int id) { return wl::testing::TextOf(*wl::testing::FindControl(d, id)); }
  static void Type(wl::TWindow& d, int id, const char* text) {
    // A failed ASSERT leaves only this helper; the calling test goes on and is still marked as
    // failed.
    ASSERT_TRUE(wl::testing::TypeText(d, id, AnsiToUtf8(text)));
  }

  LgkTable table_{3};
};

TEST_F(LgkStationDialogTest, AConfiguredStationIsShownWithItsNameFixed) {
  // The last argument picks the mode: a station's number opens that station with its name locked,
  // while -1 opens an empty dialog for a new one.
  CCreateLGKStationDlg d(nullptr, table_, 1);
  const int result = Run(d, [&](wl::TWindow& w) {
    EXPECT_EQ(Text(w, CCreateLGKStationDlg::kNameEdit), AnsiToUtf8("Березино"));
    EXPECT_FALSE(wl::testing::FindControl(w, CCreateLGKStationDlg::kNameEdit)->IsWindowEnabled());
    EXPECT_EQ(Text(w, CCreateLGKStationDlg::kDelayEdit), "5");
    EXPECT_EQ(Text(w, CCreateLGKStationDlg::kKtsDelayEdit), "10");
    auto* on = dynamic_cast<wl::TCheckBox*>(wl::testing::FindControl(w, CCreateLGKStationDlg::kOnCheck));
    // The cast gives null when the control is missing or of another class, so this has to stop the
    // action before GetCheck is called.
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->GetCheck(), unsigned{wl::TCheckBox::BF_UNCHECKED});
    wl::testing::Click(w, CCreateLGKStationDlg::kOnCheck);
    wl::testing::Click(w, wl::IDOK);
  });
  EXPECT_EQ(result, wl::IDOK);
  // The dialog object outlives its window, so what OK read from the fields can still be asked for
  // here.
  EXPECT_EQ(d.Number(), 1);
  // Name() is compared without conversion: it answers in the code page of the station records, not
  // in the UTF-8 of the controls.
  EXPECT_EQ(d.Name(), "Березино");
  EXPECT_EQ(d.Delay(), 5);
  EXPECT_EQ(d.KtsDelay(), 10);
  EXPECT_TRUE(d.On());
}

// What OK makes of the delay fields: signed integers, 0 for the rest.
TEST_F(LgkStationDialogTest, ANewStationsDelaysAreReadAsSignedNumbers) {
  struct Case {
    const char* delay;
    const char* kts;
    int32_t wantDelay, wantKts;
  } cases[] = {{"30", "-4", 30, -4}, {"abc", "", 0, 0}, {"99999999999", "7", 0, 7}};
  for (const Case& c : cases) {
    // Names the failing pair of inputs, since all cases share the same checks.
    SCOPED_TRACE(std::string(c.delay) + " / " + c.kts);
    CCreateLGKStationDlg d(nullptr, table_, -1);
    const int result = Run(d, [&](wl::TWindow& w) {
      EXPECT_EQ(Text(w, CCreateLGKStationDlg::kNameEdit), "");
      EXPECT_TRUE(wl::testing::FindControl(w, CCreateLGKStationDlg::kNameEdit)->IsWindowEnabled());
      Type(w, CCreateLGKStationDlg::kNameEdit, "Минск");
      // An empty case text leaves the field as the dialog opened it. In the second case the KTS
      // delay is never typed, and OK reads it as 0.
      if (*c.delay) Type(w, CCreateLGKStationDlg::kDelayEdit, c.delay);
      if (*c.kts) Type(w, CCreateLGKStationDlg::kKtsDelayEdit, c.kts);
      wl::testing::Click(w, wl::IDOK);
    });
    EXPECT_EQ(result, wl::IDOK);
    // The typed name matches no configured station, so the number stays -1 and no question is
    // asked. In the third case 99999999999 is above the int32_t limit of 2147483647 and gives 0,
    // not the limit.
    EXPECT_EQ(d.Number(), -1);
    EXPECT_EQ(d.Name(), "Минск");
    EXPECT_EQ(d.Delay(), c.wantDelay);
    EXPECT_EQ(d.KtsDelay(), c.wantKts);
    EXPECT_FALSE(d.On());
    for (const auto& box : wl::testing::BoxLog()) EXPECT_NE(box.caption, AnsiToUtf8("Редактирование станции"));
  }
}

TEST_F(LgkStationDialogTest, ANewStationNamedLikeAConfiguredOneAsksFirst) {
  // No keeps the dialog open; Yes then edits the configured station.
  int asked = 0;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& box) {
    // Boxes with another caption are answered without being counted, so `asked` holds just the
    // questions about the existing station.
    if (box.caption != AnsiToUtf8("Редактирование станции")) return wl::IDOK;
    EXPECT_EQ(box.text, AnsiToUtf8("Такая станция уже есть.\nВы хотите изменить станцию?"));
    // The first question gets No and the second Yes, which lets one run of the dialog show both
    // outcomes.
    return ++asked == 1 ? wl::IDNO : wl::IDYES;
  });
  CCreateLGKStationDlg d(nullptr, table_, -1);
  const int result = Run(d, [&](wl::TWindow& w) {
    Type(w, CCreateLGKStationDlg::kNameEdit, "Березино");
    Type(w, CCreateLGKStationDlg::kDelayEdit, "12");
    wl::testing::Click(w, wl::IDOK);
    EXPECT_TRUE(w.IsWindow()) << "No keeps the dialog open";
    // After No the dialog has not taken over the configured station: its number is still the -1 it
    // was opened with.
    EXPECT_EQ(d.Number(), -1);
    // The fields still hold what was typed, so a second OK asks again. This time Yes ends the
    // dialog with the number of the existing station.
    wl::testing::Click(w, wl::IDOK);
  });
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(result, wl::IDOK);
  EXPECT_EQ(d.Number(), 1);
  // The typed 12 counts, not the delay of 5 that the configured station has in the table.
  EXPECT_EQ(d.Delay(), 12);
}

// The set-up of the stations over a table loaded from its file: the list,
// its check boxes and the three buttons, each change written at once.
class LgkSetupDialogTest : public ::testing::Test {
 protected:
  static StationRecord Named(const char* name, int32_t code, uint8_t number) {
    StationRecord s{};
    // strcpy does not check the length, so names given here must fit the field with their closing
    // zero.
    std::strcpy(s.StationName, name);
    s.EsrCode = code;
    s.Number = number;
    return s;
  }
  void SetUp() override {
    LoadLanguage(25);
    game_.Install();
    // The third station has no section in the file below. It is known to the model but not
    // configured, which is the case Add needs.
    StationTable() = {Named("Березино", 12340, 1), Named("Озёрная", 12350, 2), Named("Минск", 14000, 3)};
    ResetStationIdentityCaches();
    tablePath_ = folder_.Write("lgk.ini",
                               "[Березино]\r\nзадержка=5\r\nзадержка_ктс=10\r\nстанция=вкл\r\n"
                               "СТР1(ПКС)=СТР;30;;вкл;;+;;;\r\n"
                               "[Озёрная]\r\nзадержка=1\r\nстанция=вкл\r\n");
    ASSERT_TRUE(ProfileSetFile(
        folder_.Write("ambrin.ini", "[настройка]\r\n[dbLGK]\r\nconnect=вкл\r\nТаблицаСтанций=" + tablePath_ + "\r\n")
            .c_str()));
    // The load is handed just lgk_db.ini and finds the station file through the profile key, so
    // the profile has to be set before it. The stations have to be there too, because sections are
    // matched with them by name.
    CreateLgkTable();
    LgkTableLoad(folder_.Write("lgk_db.ini", "[common]\r\n"));
    ASSERT_NE(LgkTableOfGame(), nullptr);
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    wl::testing::SetMessageBoxHook(nullptr);
    DestroyLgkTable();
    StationTable().clear();
    ResetStationIdentityCaches();
  }
  LgkTable& Table() { return *LgkTableOfGame(); }
  // Reads the disk at each call, so a comparison sees what was really written and not what the
  // table holds in memory.
  std::string File() const { return testsupport::ReadFile(tablePath_); }

  // Runs the set-up; `act` works the set-up, `station` each station dialog
  // it opens (counted), and both are cancelled when they are left open.
  int Run(const std::function<void(CSetupLGKDlg&, wl::TWindow&)>& act,
          const std::function<void(wl::TWindow&)>& station = nullptr) {
    CSetupLGKDlg d(nullptr, Table());
    wl::testing::SetModalHook([&](wl::TWindow& w) {
      // The hook is called for nested windows as well; the address tells the set-up itself from a
      // station dialog opened by one of its buttons.
      if (&w == &d) {
        act(d, w);
      } else {
        ++stationDialogs_;
        // Without a station action the nested dialog is still counted and then cancelled below.
        if (station) station(w);
      }
      if (w.IsWindow()) wl::testing::Click(w, wl::IDCANCEL);
    });
    return d.Execute();
  }
  // Gives each row as name, check mark and item data, such as "Березино +/1" for a checked row of
  // station 1. The number comes from the item data, so it stays right when rows move. Names are
  // converted back from UTF-8 to compare with plain literals.
  static std::vector<std::string> Rows(CSetupLGKDlg& d) {
    std::vector<std::string> rows;
    for (int r = 0; r < d.List().GetItemCount(); ++r)
      rows.push_back(plat::FromUtf8(d.List().GetItemText(r, 0)) + (d.List().IsItemChecked(r) ? " +" : " -") + "/" +
                     std::to_string(d.List().GetItemData(r)));
    return rows;
  }
  static void Type(wl::TWindow& d, int id, const char* text) {
    ASSERT_TRUE(wl::testing::TypeText(d, id, AnsiToUtf8(text)));
  }

  GameSlots game_;
  testsupport::TempFolder folder_{"lgk-setup"};
  std::string tablePath_;
  int stationDialogs_ = 0;
};

TEST_F(LgkSetupDialogTest, AnUncheckedRowIsWrittenOnlyByOk) {
  const std::string before = File();
  EXPECT_EQ(Run([&](CSetupLGKDlg& d, wl::TWindow&) {
              EXPECT_EQ(Rows(d), (std::vector<std::string>{"Березино +/1", "Озёрная +/2"}));
              // The click changes the list alone. The action ends with the window open, so Run
              // cancels it, and both file and table must be as before.
              ASSERT_TRUE(wl::testing::ClickListCheckBox(d.List(), 0));
              EXPECT_FALSE(d.List().IsItemChecked(0));
            }),
            wl::IDCANCEL);
  EXPECT_EQ(File(), before) << "Cancel writes nothing";
  EXPECT_EQ(Table().Station(1).controlOn, 1);

  // The second dialog is filled from the unchanged table, so the row is checked again and one
  // click is enough to clear it.
  EXPECT_EQ(Run([&](CSetupLGKDlg& d, wl::TWindow& w) {
              ASSERT_TRUE(wl::testing::ClickListCheckBox(d.List(), 0));
              wl::testing::Click(w, wl::IDOK);
            }),
            wl::IDOK);
  EXPECT_EQ(Table().Station(1).controlOn, 0);
  const std::string after = File();
  // Only the on/off line of the section differs; its delays keep their values and their places.
  EXPECT_NE(after.find("[Березино]\r\nзадержка=5\r\nзадержка_ктс=10\r\nстанция=выкл\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("[Озёрная]\r\nзадержка=1\r\nстанция=вкл\r\n"), std::string::npos) << after;
}

// Add: a station the model knows gets its row and section; a name it does
// not know is dropped; a configured name, confirmed, updates that station
// and leaves the rows as they are (No keeps the station dialog open).
TEST_F(LgkSetupDialogTest, AddMakesAKnownStationAndUpdatesAConfiguredOneOnYes) {
  int asked = 0;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& box) {
    if (box.caption != AnsiToUtf8("Редактирование станции")) return wl::IDOK;
    return ++asked == 1 ? wl::IDNO : wl::IDYES;
  });
  // One name for each outcome of Add: known but not configured, unknown to the model, and already
  // configured.
  std::vector<const char*> names = {"Минск", "Нигде", "Березино"};
  size_t next = 0;
  Run(
      [&](CSetupLGKDlg& d, wl::TWindow& w) {
        // A click returns after its station dialog has closed, so the dialogs come one at a time
        // and `next` picks the name that belongs to each.
        for (size_t i = 0; i < names.size(); ++i) wl::testing::Click(w, CSetupLGKDlg::kAdd);
        // Минск is unchecked because its box was left alone. Березино still shows its old check
        // although it has just been written as off. Run then cancels the set-up, so the old check
        // does not reach the file.
        EXPECT_EQ(Rows(d), (std::vector<std::string>{"Березино +/1", "Озёрная +/2", "Минск -/3"}));
      },
      [&](wl::TWindow& s) {
        Type(s, CCreateLGKStationDlg::kNameEdit, names[next]);
        Type(s, CCreateLGKStationDlg::kDelayEdit, "12");
        ++next;
        wl::testing::Click(s, wl::IDOK);
        // `asked` is 1 just after the No for Березино. For the first two names it is still 0, and
        // after the second OK it is 2.
        if (asked == 1) {
          EXPECT_TRUE(s.IsWindow()) << "No keeps the station dialog open";
          wl::testing::Click(s, wl::IDOK);
        }
      });
  EXPECT_EQ(stationDialogs_, 3);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Table().Station(3).valid, 1);
  EXPECT_EQ(Table().Station(1).delay, 12) << "the configured station updated";
  const std::string text = File();
  // A new section gets its keys in this order, with 0 for the KTS delay that was not typed.
  EXPECT_NE(text.find("[Минск]\r\nстанция=выкл\r\nзадержка=12\r\nзадержка_ктс=0\r\n"), std::string::npos) << text;
  // The configured station takes the dialog's fields whole: its KTS delay
  // left empty is 0, its box left unchecked is off.
  EXPECT_NE(text.find("[Березино]\r\nзадержка=12\r\nзадержка_ктс=0\r\nстанция=выкл\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Нигде"), std::string::npos) << text;
}

// Edit and delete act on exactly one selected row: with two selected
// neither does anything; delete takes the station's section with its
// entries.
TEST_F(LgkSetupDialogTest, EditAndDeleteNeedExactlyOneSelectedRow) {
  const std::string before = File();
  Run([&](CSetupLGKDlg& d, wl::TWindow& w) {
    // Rows are selected directly, since a plain click is used elsewhere in this test to pick a
    // single row.
    d.List().SetItemSelected(0, true);
    d.List().SetItemSelected(1, true);
    wl::testing::Click(w, CSetupLGKDlg::kEdit);
    wl::testing::Click(w, CSetupLGKDlg::kDelete);
    EXPECT_EQ(d.List().GetItemCount(), 2);
  });
  // Edit opened no dialog, and the unchanged file shows that Delete removed no section either.
  EXPECT_EQ(stationDialogs_, 0);
  EXPECT_EQ(File(), before);

  Run(
      [&](CSetupLGKDlg& d, wl::TWindow& w) {
        ASSERT_TRUE(wl::testing::ClickListCell(d.List(), 1, 0));
        ASSERT_TRUE(d.List().IsItemSelected(1));
        wl::testing::Click(w, CSetupLGKDlg::kEdit);
        EXPECT_EQ(Rows(d)[1], "Озёрная -/2") << "the edited station's check follows the dialog";
        // The edited row is deselected by hand before the other is clicked, so that Delete finds
        // exactly one selected row.
        d.List().SetItemSelected(1, false);
        ASSERT_TRUE(wl::testing::ClickListCell(d.List(), 0, 0));
        wl::testing::Click(w, CSetupLGKDlg::kDelete);
        // The remaining row moves from index 1 to 0 but keeps station number 2 as its data.
        EXPECT_EQ(Rows(d), std::vector<std::string>{"Озёрная -/2"});
      },
      [&](wl::TWindow& s) {
        EXPECT_EQ(wl::testing::TextOf(*wl::testing::FindControl(s, CCreateLGKStationDlg::kNameEdit)),
                  AnsiToUtf8("Озёрная"));
        // The station was loaded as on, so one click switches it off.
        wl::testing::Click(s, CCreateLGKStationDlg::kOnCheck);
        Type(s, CCreateLGKStationDlg::kKtsDelayEdit, "9");
        wl::testing::Click(s, wl::IDOK);
      });
  EXPECT_EQ(stationDialogs_, 1);
  const std::string text = File();
  EXPECT_EQ(text.find("Березино"), std::string::npos) << text;
  EXPECT_EQ(text.find("СТР1"), std::string::npos) << "the section goes with its entries";
  // Keys already in the section are changed in place; the KTS delay, which the section did not
  // have, is added at its end.
  EXPECT_NE(text.find("[Озёрная]\r\nзадержка=1\r\nстанция=выкл\r\nзадержка_ктс=9\r\n"), std::string::npos) << text;
}

}  // namespace
