// The pupil's role selection: which roles combine, and the dialog against
// the real role procedures of a game of the sample on the real controller
// and reports database (skipped without the private test server).
#include <gtest/gtest.h>

#include "Net/Pupil/RoleSelection.h"
#include "role_game.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

using namespace role_test;

// The struct starts zeroed and one name is used for every station, so two roles built here differ
// only in type, name and StationESR.
tagGameRole Role(int32_t type, const char* name, int32_t esr) {
  tagGameRole r{};
  r.type = type;
  // Copying one byte less than the array holds leaves the last zero of the cleared struct in
  // place, so a long name is cut but still terminated.
  std::strncpy(r.RoleName, name, sizeof r.RoleName - 1);
  std::strcpy(r.StationName, "Березино");
  r.StationESR = esr;
  return r;
}

// Each row gives the roles already chosen and the next candidate. The refusal depends on what was
// chosen first: a chosen ДНЦ or ДСЦ is named as the one that must stay alone, while a chosen ДСП
// turns away other types. The last row offers a ДСП that is already among the chosen and expects
// no refusal, so this rule does not judge duplicates.
TEST(RoleChoice, ADispatchersRoleStaysAloneAndOnlyStationRolesCombine) {
  const tagGameRole dnc = Role(1, "ДНЦ", 0), dsc = Role(512, "ДСЦ", 0), dsp = Role(2, "ДСП", 12340),
                    dsp2 = Role(2, "ДСП", 12350);
  struct Case {
    std::vector<tagGameRole> chosen;
    tagGameRole candidate;
    const char* refusal;  // null: taken
  } cases[] = {
      {{}, dnc, nullptr},
      {{}, dsp, nullptr},
      {{dnc}, dsp, "Роль ДНЦ должна быть единственной"},
      {{dnc}, dnc, "Роль ДНЦ должна быть единственной"},
      {{dsc}, dsp, "Роль ДСЦ должна быть единственной"},
      {{dsp}, dnc, "Допустимо сочетание только нескольких ролей ДСП"},
      {{dsp}, dsc, "Допустимо сочетание только нескольких ролей ДСП"},
      {{dsp}, dsp2, nullptr},
      {{dsp, dsp2}, dsp, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> refusal = RoleChoiceRefusal(c.chosen, c.candidate);
    SCOPED_TRACE(plat::ToUtf8(std::string(c.candidate.RoleName)) + " after " + std::to_string(c.chosen.size()));
    if (!c.refusal) {
      // The streamed text is evaluated only when the expectation fails, which is when the optional
      // holds a value, so the dereference never meets an empty one.
      EXPECT_FALSE(refusal.has_value()) << plat::ToUtf8(*refusal);
    } else {
      EXPECT_EQ(refusal.value_or(""), c.refusal);
    }
  }
}

class RoleSelection : public RoleProcedures {
 protected:
  void SetUp() override {
    RoleProcedures::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // asked for here.
    if (IsSkipped() || HasFatalFailure()) return;
    LoadLanguage(25);
  }
  void TearDown() override {
    // The hooks capture locals of the test body by reference. Those are gone by now, so the hook
    // is removed before the base class tears down.
    wl::testing::SetModalHook(nullptr);
    RoleProcedures::TearDown();
  }
  // The index of the free list's line of `role`, or -1.
  static int LineOf(CTrnClientSelectRoleDlg& d, const tagGameRole& role) {
    for (size_t i = 0; i < d.FreeRoles().size(); ++i)
      if (SameRole(d.FreeRoles()[i], role)) return static_cast<int>(i);
    return -1;
  }
  // Does what a pupil does: selects the line in list 102 and presses button 103. A failed ASSERT
  // leaves only this helper, not the calling test.
  static void Add(wl::TWindow& w, int line) {
    auto* list = dynamic_cast<wl::TListBox*>(wl::testing::FindControl(w, 102));
    ASSERT_NE(list, nullptr);
    list->SetSelIndex(line);
    wl::testing::Click(w, 103);
  }
};

TEST_F(RoleSelection, TwoStationRolesAreAcceptedByTheServer) {
  if (IsSkipped()) return;
  const tagGameRole berezino = Station(12340), ozernaya = Station(12350);
  CTrnClientSelectRoleDlg dialog(nullptr, kCallerId);
  size_t chosenBeforeAccept = 0;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (&w != &dialog) return;
    Add(w, LineOf(dialog, berezino));
    // The line is looked up anew for each role, so it does not matter whether the first Add
    // shifted the free list.
    Add(w, LineOf(dialog, ozernaya));
    chosenBeforeAccept = dialog.ChosenRoles().size();
    wl::testing::Click(w, 105);
    // If the accept was refused the dialog is still open. Cancelling lets Execute return, so the
    // test fails instead of hanging.
    if (w.IsWindow()) wl::testing::Click(w, wl::IDCANCEL);
  });
  EXPECT_EQ(dialog.Execute(), CTrnClientSelectRoleDlg::kAccepted);
  EXPECT_EQ(chosenBeforeAccept, 2u);
  const tagPartData p = Participant(kCallerId);
  ASSERT_EQ(p.roles_count, 2);
  EXPECT_TRUE(SameRole(p.roles[0], berezino));
  EXPECT_TRUE(SameRole(p.roles[1], ozernaya));
}

TEST_F(RoleSelection, ARoleTakenMeanwhileIsNamedAndNoLongerOffered) {
  if (IsSkipped()) return;
  const tagGameRole berezino = Station(12340), ozernaya = Station(12350);
  CTrnClientSelectRoleDlg dialog(nullptr, kCallerId);
  std::string busyText;
  bool busyOne = false;
  // A value that LineOf cannot return: the final check for -1 then also fails when the hook never
  // got as far as looking.
  int offeredAfter = -2;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    // The hook is entered again for this nested window while the click on 105 below is still
    // running. Its text is copied out because the window is gone when the expectations run.
    if (auto* busy = dynamic_cast<CTrnBusyRolesListDlg*>(&w)) {
      busyText = busy->ListText();
      busyOne = busy->OneRole();
      wl::testing::Click(w, wl::IDOK);
      return;
    }
    if (&w != &dialog) return;
    Add(w, LineOf(dialog, ozernaya));
    // Another pupil takes Озёрная between the refresh and the accept.
    tagGameRole taken[] = {ozernaya};
    EXPECT_EQ(rpcassignRoles(kOtherId, 1, taken), 1);
    wl::testing::Click(w, 105);
    offeredAfter = LineOf(dialog, ozernaya);
    EXPECT_GE(LineOf(dialog, berezino), 0);
    EXPECT_TRUE(dialog.ChosenRoles().empty());
    wl::testing::Click(w, wl::IDCANCEL);
  });
  EXPECT_EQ(dialog.Execute(), CTrnClientSelectRoleDlg::kCancelled);
  EXPECT_EQ(plat::ToUtf8(busyText), plat::ToUtf8(std::string(ozernaya.RoleName) + " " + ozernaya.StationName));
  EXPECT_TRUE(busyOne);
  EXPECT_EQ(offeredAfter, -1);
  EXPECT_EQ(Participant(kCallerId).roles_count, 0);
}

TEST_F(RoleSelection, WithNoFreeRoleTheSelectionEndsAtOnce) {
  if (IsSkipped()) return;
  std::vector<tagGameRole> all = free_;
  // Taking every free role is the precondition of the test, so a smaller count stops it here.
  ASSERT_EQ(rpcassignRoles(kOtherId, static_cast<int32_t>(all.size()), all.data()), static_cast<int32_t>(all.size()));
  bool shown = false;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    shown = true;
    // Reached only if a window opens after all; it is closed so that the test can report the
    // failure.
    wl::testing::Click(w, wl::IDCANCEL);
  });
  CTrnClientSelectRoleDlg dialog(nullptr, kCallerId);
  EXPECT_EQ(dialog.Execute(), CTrnClientSelectRoleDlg::kNoFreeRole);
  EXPECT_FALSE(shown);
}

TEST_F(RoleSelection, TheServerGoneWhileRolesAreChosenEndsTheSelectionWithItsLoss) {
  if (IsSkipped()) return;
  const tagGameRole berezino = Station(12340);
  CTrnClientSelectRoleDlg dialog(nullptr, kCallerId);
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (&w != &dialog) return;
    Add(w, LineOf(dialog, berezino));
    // From here the calls go to the server as a pupil's do, and it is gone.
    SetExchangeMode(Exchange::Pupil);
    server_.Stop();
    wl::testing::Click(w, 105);
  });
  const int result = dialog.Execute();
  // The hook changed the mode for the code that follows too, so it is set back before the
  // participant's record is read.
  SetExchangeMode(Exchange::Server);
  EXPECT_EQ(result, CTrnClientSelectRoleDlg::kServerLost);
  EXPECT_EQ(Participant(kCallerId).roles_count, 0);
}

}  // namespace
