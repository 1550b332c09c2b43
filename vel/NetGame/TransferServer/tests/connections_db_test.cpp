// The server's connections dialog over the real controller and reports
// database: the participants the database and the controller both know,
// the roles of the selected one, the station menu that selects a role, and
// a participant without roles.
#include <cstdio>
#include <cstring>
#include <string>

#include "Net/ParticipantManager.h"
#include "Trn_window/NetConnections.h"
#include "qzlib/Exchange.h"
#include "teacher_game.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/listview.h"

namespace {

using namespace teacher_test;

// Puts user 42 into both the database and the controller, and user 43 into the database alone, so
// that the dialog must match the two sources to show the right rows.
class ConnectionsTest : public TeacherGameTest {
 protected:
  void SetUp() override {
    TeacherGameTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked before its objects are used here.
    if (IsSkipped() || HasFatalFailure()) return;
    LoadLanguage(25);
    saved_ = ExchangeMode();
    SetExchangeMode(Exchange::Server);
    Insert("INSERT INTO Users (Pupil_ID, Surname, Name, Patronymic, Cluster) VALUES (42, " +
           Quote(tallyhold_test::U8(u8"Иванов")) + ", " + Quote(tallyhold_test::U8(u8"Иван")) + ", " +
           Quote(tallyhold_test::U8(u8"Ильич")) + ", " + Quote(tallyhold_test::U8(u8"Г-7")) + ")");
    // A user that no participant is.
    Insert("INSERT INTO Users (Pupil_ID, Surname) VALUES (43, " + Quote(tallyhold_test::U8(u8"Петров")) + ")");
    SetParticipantController(info_.Get(), common_.Get());
    AddPupil(kPupil);
    ASSERT_TRUE(main_.Create());
  }
  void TearDown() override {
    if (dialog_ && dialog_->IsWindow()) dialog_->Destroy();
    // Handles messages still queued after Destroy while the base fixture's objects exist.
    for (int i = 0; i < 5; ++i) wl::testing::Pump();
    SetExchangeMode(saved_);
    TeacherGameTest::TearDown();
  }
  // The participant's roles: the station roles of Березино and Озёрная.
  void SetRoles(int32_t count) {
    tagPartData p{};
    int32_t at = -1;
    // Reads the whole record and later writes it back at the same index, so that fields other than
    // the roles keep their values.
    ASSERT_EQ(Parts()->GetPupilByIP(Ip4(kPupil).bytes, &p, &at), S_OK);
    p.roles_count = count;
    // (narrow literals are 1251 bytes, as the controller keeps role names)
    const std::string name = "ДСП";
    for (int32_t i = 0; i < count; ++i) {
      // Clears the slot first, so nothing of the role AddPupil gave remains in it.
      p.roles[i] = tagGameRole{};
      p.roles[i].type = 2;
      std::snprintf(p.roles[i].RoleName, sizeof p.roles[i].RoleName, "%s", name.c_str());
      // Role 0 gets station 12340 with number 1, role 1 gets 12350 with number 2; the tests below
      // rely on these values.
      p.roles[i].StationESR = 12340 + 10 * i;
      p.roles[i].StationNum = 1 + i;
    }
    ASSERT_EQ(Parts()->SetPart(at, &p), S_OK);
  }
  CNetConnectionsDlg& Open() {
    dialog_ = new CNetConnectionsDlg(&main_);
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns a reference.
    EXPECT_TRUE(dialog_->Create());
    return *dialog_;
  }
  // The id must name a list view, since the cast is dereferenced at once: 103 lists the
  // participants, 101 the roles of the selected one.
  wl::TListView& List(int id) { return *dynamic_cast<wl::TListView*>(dialog_->GetDlgItem(id)); }
  bool Enabled(int id) { return dialog_->GetDlgItem(id)->IsWindowEnabled(); }
  // The operator selects participant row `row`.
  void SelectParticipant(int row) {
    List(103).SetSelectedIndex(row);
    // Sends the selection notice explicitly, with the control id and code packed into the first
    // parameter and the list's handle in the second.
    dialog_->SendMessage(wl::WM_COMMAND, wl::MakeWParam(103, wl::LVN_SELCHANGE),
                         static_cast<wl::LPARAM>(List(103).GetHandle()));
  }

  wl::TWindow main_{nullptr, "main"};
  CNetConnectionsDlg* dialog_ = nullptr;
  // TearDown restores this value even when SetUp returned before saving the real mode.
  Exchange saved_ = Exchange::Field;
};

TEST_F(ConnectionsTest, TheParticipantsOfTheDatabaseShowWithTheirRolesAndTheMenuSelectsARole) {
  if (IsSkipped() || HasFatalFailure()) return;
  SetRoles(2);
  Open();
  wl::TListView& parts = List(103);
  ASSERT_EQ(parts.GetItemCount(), 1) << "user 43 is no participant";
  EXPECT_EQ(parts.GetItemData(0), 42);
  EXPECT_EQ(parts.GetItemText(0, 0), "127.0.0.2");
  EXPECT_EQ(parts.GetItemText(0, 1), tallyhold_test::U8(u8"Иванов Иван Ильич"));
  EXPECT_EQ(parts.GetItemText(0, 2), tallyhold_test::U8(u8"Г-7"));
  // The first row is selected on opening, so the roles list can be checked without
  // SelectParticipant.
  EXPECT_EQ(parts.GetSelectedIndex(), 0);
  wl::TListView& roles = List(101);
  ASSERT_EQ(roles.GetItemCount(), 2);
  for (int i = 0; i < 2; ++i) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(roles.GetItemText(i, 0).rfind(tallyhold_test::U8(u8"ДСП "), 0), 0u) << roles.GetItemText(i, 0);
    EXPECT_EQ(roles.GetItemText(i, 1), tallyhold_test::U8(u8"разрешено"));
    // Row 0 holds (1 << 16) | 2 = 65538 and row 1 holds (2 << 16) | 2 = 131074.
    EXPECT_EQ(roles.GetItemData(i), ((1 + i) << 16) | 2) << "station number high, role type low";
  }
  EXPECT_TRUE(Enabled(102));

  // The menu: one entry per role; the second selects the second role alone.
  const std::vector<wl::TMenuItem> items = dialog_->StationMenu();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, kCmConnectionsMenuFirst);
  EXPECT_EQ(items[1].id, kCmConnectionsMenuFirst + 1);
  EXPECT_EQ(items[1].text, roles.GetItemText(1, 0));
  ASSERT_EQ(dialog_->MenuEntries().size(), 2u);
  EXPECT_EQ(dialog_->MenuEntries()[1].participant, 42);
  // The second role's code, 12340 + 10 * 1, while roleIndex counts from zero.
  EXPECT_EQ(dialog_->MenuEntries()[1].stationCode, 12350);
  EXPECT_EQ(dialog_->MenuEntries()[1].roleIndex, 1);
  // The command's offset from the first menu id is the role's index, so offset 1 must select row 1
  // and deselect row 0.
  dialog_->SendMessage(wl::WM_COMMAND, kCmConnectionsMenuFirst + 1, 0);
  EXPECT_FALSE(roles.IsItemSelected(0));
  EXPECT_TRUE(roles.IsItemSelected(1));
  EXPECT_TRUE(Enabled(104));
  // A command past the menu's entries changes nothing.
  dialog_->SendMessage(wl::WM_COMMAND, kCmConnectionsMenuFirst + 2, 0);
  // Two entries allow offsets 0 and 1, so offset 2 is the first one out of range.
  EXPECT_TRUE(roles.IsItemSelected(1));
  EXPECT_EQ(roles.GetItemCount(), 2);
}

TEST_F(ConnectionsTest, AParticipantWithoutRolesShowsNoneAndCannotBeSuspended) {
  if (IsSkipped() || HasFatalFailure()) return;
  // Takes away the role that AddPupil gave, leaving the participant itself in the controller.
  SetRoles(0);
  Open();
  ASSERT_EQ(List(103).GetItemCount(), 1);
  SelectParticipant(0);
  EXPECT_EQ(List(101).GetItemCount(), 0);
  // Control 104 needs a role to act on, while 102 stays enabled for a participant without any.
  EXPECT_FALSE(Enabled(104));
  EXPECT_TRUE(Enabled(102));
  EXPECT_TRUE(dialog_->StationMenu().empty());
}

}  // namespace
