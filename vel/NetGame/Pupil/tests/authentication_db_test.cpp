// The participant login dialog and its registration over the real reports
// database and participant manager of a game of the sample (skipped without
// the private test server): the participants listed, the log-on, the
// registration and the deletion in the teacher's registry.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Net/Pupil/Authentication.h"
#include "role_game.h"
#include "wl/datetimepicker.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

using namespace role_test;
using tallyhold_test::U8;

constexpr int kList = 7122, kLogOn = 668, kRegister = 7121, kDelete = 663;

ParticipantRecord Person(int32_t id, const std::string& surname, const std::string& name,
                         const std::string& group = "") {
  ParticipantRecord r;
  r.id = id;
  r.surname = surname;
  r.name = name;
  r.group = group;
  return r;
}

// The chosen column is compared first and the direction flips its sign. A tie goes to the
// surnames, which ignore the direction, and 0 is left when these are equal too. For example, a and
// b share the name Иван, so sorting down by Name still gives -1 from Абрамов before Борисов.
TEST(ParticipantOrder, EqualTextsFallBackToTheSurnamesAscendingInEitherDirection) {
  // The groups run against the surnames: a has the earlier surname but the later group. Sorting by
  // Group must therefore put b before a, which a comparison by surname alone would get wrong. b
  // and c differ in the name only, which gives the cases expecting 0.
  const ParticipantRecord a = Person(1, U8(u8"Абрамов"), U8(u8"Иван"), "2"), b = Person(2, U8(u8"Борисов"), U8(u8"Иван"), "1"),
                          c = Person(3, U8(u8"Борисов"), U8(u8"Пётр"), "1");
  struct Case {
    ParticipantRecord x, y;
    ParticipantColumn column;
    int direction, expected;
  } cases[] = {
      {a, b, ParticipantColumn::Surname, 1, -1},
      {a, b, ParticipantColumn::Surname, -1, 1},
      {b, c, ParticipantColumn::Surname, -1, 0},
      // Equal names: the surnames decide, ascending also when sorting down.
      {a, b, ParticipantColumn::Name, 1, -1},
      {a, b, ParticipantColumn::Name, -1, -1},
      {b, a, ParticipantColumn::Name, -1, 1},
      {b, c, ParticipantColumn::Name, -1, 1},
      {b, a, ParticipantColumn::Group, 1, -1},
      {b, c, ParticipantColumn::Group, -1, 0},
      // The texts compare as the program's code page: Ё after Е, and every
      // Cyrillic letter after the Latin ones.
      {Person(4, U8(u8"Ёлкин"), ""), Person(5, U8(u8"Яшин"), ""), ParticipantColumn::Surname, 1, -1},
      {Person(4, "Zorin", ""), Person(5, U8(u8"Аронов"), ""), ParticipantColumn::Surname, 1, -1},
  };
  for (const Case& k : cases) {
    // Names the pair, column and direction in a failure message, as all the cases share one
    // EXPECT_EQ.
    SCOPED_TRACE(k.x.surname + " " + k.x.name + " / " + k.y.surname + " " + k.y.name + " column " +
                 std::to_string(static_cast<int>(k.column)) + " direction " + std::to_string(k.direction));
    EXPECT_EQ(CompareParticipants(k.x, k.y, k.column, k.direction), k.expected);
  }
}

// Gives the tests three participants, one of them in the running game, and answers every message
// box for them. The tests drive the dialogs through the modal hook, which runs while a dialog is
// open, and check the results in the database afterwards.
class Authentication : public RoleProcedures {
 protected:
  void SetUp() override {
    RoleProcedures::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so this one has
    // to stop by itself before it touches the database.
    if (IsSkipped() || HasFatalFailure()) return;
    LoadLanguage(25);
    ASSERT_EQ(common_.As(pupils_), S_OK);
    // kCallerId takes part in the running game; 9 and 10 do not.
      const std::tuple<int32_t, std::string, std::string> people[] = {
        {kCallerId, U8(u8"Сидоров"), U8(u8"Иван")}, {9, U8(u8"Петров"), U8(u8"Иван")}, {10, U8(u8"Андреев"), U8(u8"Олег")}};
    for (const auto& [id, surname, name] : people)
      Insert("INSERT INTO Users (Pupil_ID, Surname, Name, Patronymic, Cluster, Sex, Birth_time, Education) VALUES (" +
             std::to_string(id) + ", " + Quote(surname) + ", " + Quote(name) + ", " + Quote(U8(u8"Петрович")) +
             ", 'A1', 1, '2000-01-01', '')");
    // The log is shared by the whole process. Clearing it lets BoxTexts return only the boxes of
    // the current test, which compare it by position.
    wl::testing::BoxLog().clear();
    // Every box is answered: OK, and Yes to a question.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord& b) {
      // As in Win32, the low four bits of the type hold the set of buttons. The mask drops the
      // icon and modality flags, so a question with an icon is still recognised as MB_YESNO.
      return (b.type & 0xF) == wl::MB_YESNO ? wl::IDYES : wl::IDOK;
    });
  }
  void TearDown() override {
    // The hooks outlive a test, while the lambdas refer to its local variables; they must be gone
    // before another window opens.
    wl::testing::SetModalHook(nullptr);
    wl::testing::SetMessageBoxHook(nullptr);
    // The interface is released before the base class takes down what it came from.
    pupils_.Reset();
    RoleProcedures::TearDown();
  }
  static wl::TListView& List(wl::TWindow& w) {
    auto* list = dynamic_cast<wl::TListView*>(wl::testing::FindControl(w, kList));
    EXPECT_NE(list, nullptr);
    return *list;
  }
  // Finds a row by the participant's id, kept as the item's data, because row numbers change with
  // sorting and deletion. Returns -1 for an id that is not listed.
  static int RowOf(wl::TWindow& w, int32_t id) {
    wl::TListView& list = List(w);
    for (int row = 0; row < list.GetItemCount(); ++row)
      if (list.GetItemData(row) == id) return row;
    return -1;
  }
  // Reads column 0 from top to bottom, so the result shows the order on screen as well as the
  // content.
  static std::vector<std::string> Surnames(wl::TWindow& w) {
    std::vector<std::string> out;
    for (int row = 0; row < List(w).GetItemCount(); ++row) out.push_back(List(w).GetItemText(row, 0));
    return out;
  }
  // A control that does not exist counts as disabled, so a false result does not tell the two
  // apart.
  static bool Enabled(wl::TWindow& w, int id) {
    wl::TWindow* c = wl::testing::FindControl(w, id);
    return c && c->IsWindowEnabled();
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const wl::testing::BoxRecord& b : wl::testing::BoxLog()) out.push_back(b.text);
    return out;
  }
  int64_t Online(int32_t id) {
    return SelectInt("SELECT Is_online FROM sim_users_presence WHERE Pupil_ID = " + std::to_string(id));
  }
  // Fills the registration dialog and presses its register button.
  static void Register(wl::TWindow& w, const std::string& surname, const std::string& name,
                       const std::string& patronymic, const std::string& group) {
    const std::pair<int, const std::string*> fields[] = {{655, &surname}, {656, &name}, {657, &patronymic}, {658, &group}};
    // An empty text leaves its field untouched, which is how a test registers someone with a field
    // missing.
    for (auto [id, text] : fields)
      if (!text->empty()) wl::testing::TypeText(w, id, *text);
    wl::testing::Click(w, 662);
  }

  com::ComPtr<IDBPupilManager> pupils_;
};

// Runs the dialog once in each mode and compares the three buttons with the table. The controls
// are read inside the hook, since the window exists only while Execute runs, and what is checked
// later is copied to outer variables.
TEST_F(Authentication, EachModeOffersItsOwnButtonsOverTheRegisteredParticipants) {
  if (IsSkipped()) return;
  struct Case {
    int mode;
    bool logOn, registration, deletion;
  } cases[] = {
      {AuthenticationDialog::kRegistry, false, true, true},
      {AuthenticationDialog::kPupil, true, false, false},
      {AuthenticationDialog::kLocalTrainer, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    AuthenticationDialog dialog(c.mode, nullptr, common_.Get());
    bool registrationAfter = false;
    std::vector<std::string> surnames;
    wl::testing::SetModalHook([&](wl::TWindow& w) {
      if (&w != &dialog) return;
      EXPECT_EQ(Enabled(w, kLogOn), c.logOn);
      EXPECT_EQ(Enabled(w, kRegister), c.registration);
      EXPECT_EQ(Enabled(w, kDelete), c.deletion);
      surnames = Surnames(w);
      // The server's permission reaches the open dialog.
      dialog.EnableRegistration(true);
      registrationAfter = Enabled(w, kRegister);
      // Execute returns only once the dialog is closed, so the hook has to end with a click that
      // closes it.
      wl::testing::Click(w, wl::IDCANCEL);
    });
    EXPECT_EQ(dialog.Execute(), wl::IDCANCEL);
    EXPECT_TRUE(registrationAfter);
    // Sorted by surname, ascending.
    EXPECT_EQ(surnames, (std::vector<std::string>{U8(u8"Андреев"), U8(u8"Петров"), U8(u8"Сидоров")}));
    // Once the window is gone the requests are ignored.
    dialog.EnableRegistration(false);
    EXPECT_FALSE(dialog.Shown());
  }
}

// Tries three log-ons in one dialog: with no row selected, with pupil 10, who is present
// elsewhere, and with pupil 9, who is free. The first two must be refused with a box and leave the
// dialog open; the third must close it.
TEST_F(Authentication, ThePupilLogsOnOnlyWhenSelectedAndNotPresentElsewhere) {
  if (IsSkipped()) return;
  // Pupil 10 is online at another workstation, whose heartbeat goes on.
  I4 answer = 0;
  ASSERT_EQ(pupils_->CheckOutPupil(10, &answer), S_OK);
  ASSERT_EQ(answer, 1);
  std::atomic<bool> beating{true};
  std::thread heartbeat([&] {
    // The thread holds a reference of its own to the manager for as long as it beats.
    com::ComPtr<IDBPupilManager> pupils = pupils_;
    while (beating) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1100));
      pupils->MarkPupil(10);
    }
  });
  AuthenticationDialog dialog(AuthenticationDialog::kPupil, nullptr, common_.Get());
  int32_t handedOn = 0;
  dialog.OnLoggedOn([&](int32_t id) { handedOn = id; });
  std::vector<std::string> boxes;
  bool openAfterRefusals = false;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (&w != &dialog) return;
    // Index -1 clears the selection, so the click that follows meets the case of nobody chosen.
    List(w).SetSelectedIndex(-1);
    wl::testing::Click(w, kLogOn);
    List(w).SetSelectedIndex(RowOf(w, 10));
    wl::testing::Click(w, kLogOn);
    openAfterRefusals = w.IsWindow();
    // Taken before the last click, so that only the two refusals are compared below.
    boxes = BoxTexts();
    List(w).SetSelectedIndex(RowOf(w, 9));
    // No cancel follows: a successful log-on closes the dialog itself, and Execute then returns
    // kLoggedOn.
    wl::testing::Click(w, kLogOn);
  });
  const int result = dialog.Execute();
  // The thread is stopped and joined before any check. Destroying a std::thread that is still
  // joinable would end the whole test program.
  beating = false;
  heartbeat.join();
  EXPECT_EQ(result, AuthenticationDialog::kLoggedOn);
  EXPECT_TRUE(openAfterRefusals);
  EXPECT_EQ(boxes, (std::vector<std::string>{U8(u8"Участник не выбран"), U8(u8"Андреев Олег Петрович уже зарегистрирован(а)!")}));
  EXPECT_EQ(dialog.LoggedOnId(), 9);
  EXPECT_EQ(handedOn, 9);
  EXPECT_EQ(Online(9), 1);
}

// Registers the same person twice from one open dialog. The first attempt lacks the patronymic and
// is completed after the complaint; the second repeats all the data and must be turned down.
TEST_F(Authentication, ARegistrationNeedsEveryFieldAndAddsTheParticipantOnce) {
  if (IsSkipped()) return;
  AuthenticationDialog dialog(AuthenticationDialog::kLocalTrainer, nullptr, common_.Get());
  std::vector<std::string> boxes;
  int registrations = 0;
  bool listed = false;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    // The hook is entered again from within itself: the click on kRegister below opens this second
    // dialog and returns only after it has closed. The type of the window tells the two levels
    // apart.
    if (dynamic_cast<AddNewUserDialog*>(&w)) {
      ++registrations;
      if (registrations == 1) {
        Register(w, U8(u8"Новиков"), U8(u8"Максим"), "", U8(u8"Б2"));  // no patronymic: stays
        EXPECT_TRUE(w.IsWindow());
        wl::testing::TypeText(w, 657, U8(u8"Ильич"));
        wl::testing::Click(w, 662);
      } else {
        Register(w, U8(u8"Новиков"), U8(u8"Максим"), U8(u8"Ильич"), U8(u8"Б2"));  // the same person again
      }
      return;
    }
    if (&w != &dialog) return;
    wl::testing::Click(w, kRegister);
    // The three participants from SetUp and the new one make 4, so the list was refilled without
    // reopening the dialog.
    listed = Surnames(w).size() == 4;
    // Reading the flag also clears it: one registration is reported once, and the second call must
    // give false.
    EXPECT_TRUE(dialog.TakeParticipantAdded());
    EXPECT_FALSE(dialog.TakeParticipantAdded());
    wl::testing::Click(w, kRegister);
    boxes = BoxTexts();
    wl::testing::Click(w, wl::IDCANCEL);
  });
  EXPECT_EQ(dialog.Execute(), wl::IDCANCEL);
  EXPECT_TRUE(listed);
  // The size is asserted first because the next lines index boxes 0 to 2.
  ASSERT_EQ(boxes.size(), 3u) << testing::PrintToString(boxes);
  EXPECT_EQ(boxes[0], U8(u8"Для регистрации, пожалуйста, заполните все поля"));
  EXPECT_EQ(boxes[1], plat::ToUtf8(ResourceText(kTextRegistrationDone).narrow));
  EXPECT_EQ(boxes[2], U8(u8"Игрок с такими данными уже зарегистрирован!"));
  // The count of 1 proves both halves: the completed form was stored, and its repetition added no
  // second row.
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM Users WHERE Surname = " + Quote(U8(u8"Новиков")) + " AND Patronymic = " +
                      Quote(U8(u8"Ильич")) + " AND Cluster = " + Quote(U8(u8"Б2")) + " AND Sex = 1"),
            1);
}

// Registers someone born two years from now, answers Yes to the question, and opens the
// registration again to see which date it offers.
TEST_F(Authentication, ABirthDateInTheFutureIsAskedAboutAndStartsTheNextDateThere) {
  if (IsSkipped()) return;
  AuthenticationDialog dialog(AuthenticationDialog::kLocalTrainer, nullptr, common_.Get());
  std::vector<std::string> questions;
  // Replaces the fixture's hook with one that gives the same answers and also keeps the texts in
  // order.
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& b) {
    questions.push_back(b.text);
    return (b.type & 0xF) == wl::MB_YESNO ? wl::IDYES : wl::IDOK;
  });
  SYSTEMTIME startedAt{};
  int registrations = 0;
  const int thisYear = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
  }();
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (dynamic_cast<AddNewUserDialog*>(&w)) {
      auto* picker = dynamic_cast<wl::TDateTimePicker*>(wl::testing::FindControl(w, 650));
      ASSERT_NE(picker, nullptr);
      // The second registration only reads the date the picker starts with; nobody is added by it.
      if (++registrations == 2) {
        picker->GetTime(startedAt);
        wl::testing::Click(w, 902);
        return;
      }
      SYSTEMTIME future{};
      // Two years ahead puts the date in the future on whatever day the test runs. The expected
      // age of -2 is the plain difference of the years: 2030 less 2032, for instance.
      future.wYear = static_cast<uint16_t>(thisYear + 2);
      future.wMonth = 6;
      future.wDay = 1;
      picker->SetTime(future);
      Register(w, U8(u8"Будущев"), U8(u8"Ян"), U8(u8"Янович"), "A");
      return;
    }
    if (&w != &dialog) return;
    wl::testing::Click(w, kRegister);
    wl::testing::Click(w, kRegister);
    wl::testing::Click(w, wl::IDCANCEL);
  });
  dialog.Execute();
  ASSERT_GE(questions.size(), 1u);
  EXPECT_EQ(questions[0], U8(u8"Дата рождения превышает текущее время компьютера. Продолжить?"));
  EXPECT_EQ(dialog.LastRegisteredAge(), -2);
  EXPECT_EQ(startedAt.wYear, thisYear + 2);
  // Only the year is carried over. The date entered was 1 June, and the next one starts at 1
  // January of the same year.
  EXPECT_EQ(startedAt.wMonth, 1);
  EXPECT_EQ(startedAt.wDay, 1);
}

// Tries to delete all three participants in turn. The one in the running game must survive, and
// the other two must leave both the list and the database.
TEST_F(Authentication, TheRegistryKeepsAParticipantOfTheRunningGame) {
  if (IsSkipped()) return;
  AuthenticationDialog dialog(AuthenticationDialog::kRegistry, nullptr, common_.Get());
  std::vector<std::string> left;
  bool deletionAfter = true;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (&w != &dialog) return;
    for (int32_t id : {kCallerId, 9, 10}) {
      // The row is looked up anew for each id, because a deletion moves the rows below it: once 9
      // is gone from the middle, Сидоров moves from row 2 to row 1.
      List(w).SetSelectedIndex(RowOf(w, id));
      wl::testing::Click(w, kDelete);
    }
    left = Surnames(w);
    deletionAfter = Enabled(w, kDelete);
    wl::testing::Click(w, wl::IDCANCEL);
  });
  dialog.Execute();
  // The participant of the game stays in the database and in the list.
  EXPECT_EQ(left, (std::vector<std::string>{U8(u8"Сидоров")}));
  EXPECT_TRUE(deletionAfter);
  // One row left of the three confirms in the database what the list showed.
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM Users WHERE Pupil_ID IN (7, 9, 10)"), 1);
  int32_t refresh = 0;
  // The deletions must also leave the game's refresh flag at 1; refresh starts at 0, so an unset
  // flag fails the check.
  ASSERT_EQ(Parts()->GetRefreshFlag(&refresh), S_OK);
  EXPECT_EQ(refresh, 1);
}

}  // namespace
