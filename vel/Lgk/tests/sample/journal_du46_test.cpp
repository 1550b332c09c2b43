// The DU-46 journal and the crews' message dialogs over the sample lesson's
// fault on Березино's 4СП: the detection recorded once, the entry written,
// the worker called, the hint, the one journal window re-targeted, and the
// crews' reports confirmed or recorded unsigned.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Lgk/FaultBlank.h"
#include "Lgk/FaultDialogs.h"
#include "Lgk/FaultMessage.h"
#include "Lgk/FaultRecords.h"
#include "Lgk/FullFaultList.h"
#include "Lgk/JournalDU46.h"
#include "Net/ModelInterface.h"
#include "Net/TeamFeature.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "testsupport/wait.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "sample_fault_fixture.h"

namespace {

// Runs the fault journal and the crew message dialogs against one fired fault and checks window
// state, fault status and recorded events together. The fixture routes message boxes into a list
// and answers them itself, so a test sets the answer first and then acts. Tests step the clock
// past the fault's second, open a dialog through the same entry points as the program and read the
// results back from the fault manager. Windows close through the message queue, so the queue is
// pumped before asking what is still open. Box texts are compared as UTF-8, event messages with
// the literals as they stand.
std::string U(const std::string& cp1251) { return plat::ToUtf8(cp1251); }

class JournalDU46Test : public SampleFaultTest {
 protected:
  // The queue is pumped and the recorded boxes dropped last, so a test starts with an empty list
  // even if the set-up itself raised a message box.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleFaultTest::SetUp());
    LoadLanguage(25);
    InstallDU46Journal();
    // The hook reads the answer when a box appears, so a test can change it between two actions.
    // It holds a pointer to this fixture and must be removed before the fixture goes.
    wl::testing::SetMessageBoxHook([this](const wl::testing::BoxRecord& box) {
      boxes_.push_back(box.text);
      return answer_;
    });
    wl::testing::Pump();
    boxes_.clear();
  }
  // Windows go first, while the hook still answers any box their closing may raise and while the
  // game they show still exists. Only then are the hook and the base fixture taken down.
  void TearDown() override {
    if (JournalDU46_Dialog* j = JournalDU46_Dialog::OpenJournal()) j->Destroy();
    CloseMessages();
    wl::testing::Pump();
    wl::testing::SetMessageBoxHook(nullptr);
    SampleFaultTest::TearDown();
  }
  // The call's own result is dropped: if it writes nothing, the status reads as 0.
  static int32_t Status(int32_t fault) {
    int32_t status = 0;
    model::rpcfaultGetState(fault, &status);
    return status;
  }
  // Counts whole-message matches, unlike the base fixture's EventSays, which accepts a part of the
  // text. The count lets a test tell "recorded once" from "recorded again".
  static int EventsSaying(int32_t fault, const std::string& text) {
    int n = 0;
    for (const FaultEvent& e : Faults().EventsOf(fault, 255)) n += e.message == text ? 1 : 0;
    return n;
  }
  // Returns the window that is open after the request, whether new or re-targeted, and null when
  // there is none; callers assert on it before use.
  static JournalDU46_Dialog* Open(int32_t fault) {
    ShowFaultJournal(nullptr, 0, fault);
    return JournalDU46_Dialog::OpenJournal();
  }
  // Closes by the dialog's own command, as a user would, and not by Destroy. A fatal assertion
  // only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE. Any journal pointer
  // held before the call is stale afterwards.
  static void CloseJournal() {
    JournalDU46_Dialog* j = JournalDU46_Dialog::OpenJournal();
    ASSERT_NE(j, nullptr);
    j->CmClose();
    wl::testing::Pump();
    EXPECT_EQ(JournalDU46_Dialog::OpenJournal(), nullptr);
  }
  // The message dialogs that are open now.
  static std::vector<FaultMessageDialog*> Messages() {
    std::vector<FaultMessageDialog*> out;
    for (wl::TWindow* w : wl::TopLevelWindows())
      if (auto* d = dynamic_cast<FaultMessageDialog*>(w)) out.push_back(d);
    return out;
  }
  // Works on the copied list that Messages returns, so destroying a dialog cannot disturb a walk
  // over the live top-level windows.
  static void CloseMessages() {
    for (FaultMessageDialog* d : Messages()) d->Destroy();
    wl::testing::Pump();
  }
  // The space after the short name keeps a longer name with the same first letters from matching.
  // The result is a list position, not a duty code, and -1 when no item fits.
  static int DutyItem(JournalDU46_Dialog& j, const std::string& shortName) {
    for (int i = 0; i < j.Duties().GetCount(); ++i)
      if (j.Duties().GetString(i).starts_with(shortName + " ")) return i;
    return -1;
  }

  // Texts of the message boxes in the order they appeared.
  std::vector<std::string> boxes_;
  int answer_ = wl::IDOK;
};

// Follows the pupil's path in order: fired, detected by opening the journal, journal status by
// writing the entry, then the call. Each step unlocks the next, so the controls are checked on
// both sides of the entry.
TEST_F(JournalDU46Test, JournalDU46RecordsTheDetectionOnceThenTheEntryAndTheCall) {
  // The lesson starts at second 28800 and the fault is due at 28860; stepping to 28862 leaves it
  // fired but not yet seen by anyone.
  StepTo(kFaultSecond + 2);
  ASSERT_EQ(Status(fault_), kStatusFired);
  JournalDU46_Dialog* j = Open(fault_);
  ASSERT_NE(j, nullptr);
  EXPECT_TRUE(JournalDU46_Dialog::PupilView());
  EXPECT_EQ(Status(fault_), kStatusDetected);
  EXPECT_EQ(EventsSaying(fault_, "неисправность обнаружена"), 1);
  // Before the entry: only the entry may be written, nothing called.
  EXPECT_TRUE(j->EntryText().IsWindowEnabled());
  EXPECT_FALSE(j->GetDlgItem(JournalDU46_Dialog::kCall)->IsWindowEnabled());
  EXPECT_FALSE(j->GetDlgItem(JournalDU46_Dialog::kHint)->IsWindowEnabled());
  EXPECT_FALSE(j->Duties().IsWindowEnabled());
  ASSERT_NO_FATAL_FAILURE(CloseJournal());

  j = Open(fault_);
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(EventsSaying(fault_, "неисправность обнаружена"), 1) << "reopening records nothing again";
  // The entry is stored as an event whose message is exactly this text, which is what the count
  // below looks for.
  j->EntryText().SetText("Ложная занятость 4СП");
  j->CmWrite();
  EXPECT_EQ(Status(fault_), kStatusJournal);
  EXPECT_EQ(EventsSaying(fault_, "Ложная занятость 4СП"), 1);
  EXPECT_FALSE(j->EntryText().IsWindowEnabled());
  EXPECT_TRUE(j->Duties().IsWindowEnabled());
  // The duties never list codes 0 and 128 to 130; ШН is there.
  for (int i = 0; i < j->Duties().GetCount(); ++i) {
    const intptr_t code = j->Duties().GetItemData(i);
    EXPECT_TRUE(code != 0 && (code < 128 || code > 130)) << code;
  }
  const int shn = DutyItem(*j, "ШН");
  ASSERT_GE(shn, 0);
  j->Duties().SetSelIndex(shn);
  j->CmCall();
  bool called = false;
  // Only the beginning is compared, because the message may go on after the duty's short name.
  for (const FaultEvent& e : Faults().EventsOf(fault_, 255)) called |= e.message.starts_with("Сообщено ШН");
  EXPECT_TRUE(called);
}

TEST_F(JournalDU46Test, JournalDU46OfTheTeacherListsTheFiredFaultAndChangesNoStatus) {
  StepTo(kFaultSecond + 2);
  // The local trainer is the administrator: the teacher's view, as on the
  // server of a networked game.
  const int previousMode = CurrentTeamMode().Mode;
  SetTeamMode(3);
  JournalDU46_Dialog* j = Open(fault_);
  // The mode is put back before the first assertion, so a failure cannot leave the changed mode
  // behind for later tests.
  SetTeamMode(previousMode);
  ASSERT_NE(j, nullptr);
  EXPECT_FALSE(JournalDU46_Dialog::PupilView());
  // In the pupil's view the same opening would have moved the status to detected and recorded the
  // detection.
  EXPECT_EQ(Status(fault_), kStatusFired);
  EXPECT_EQ(EventsSaying(fault_, "неисправность обнаружена"), 0);
  EXPECT_GE(j->Places().GetCount(), 1);
  EXPECT_GE(j->FaultBox().GetCount(), 1);
  EXPECT_EQ(j->ObjectBox().GetString(j->ObjectBox().GetSelIndex()), "4СП");
}

// Leaves typed but unwritten text in the journal and switches faults. The answer OK must store the
// text under the fault it was typed for, and only then show the other one.
TEST_F(JournalDU46Test, JournalDU46AsksAboutAHalfWrittenEntryBeforeSwitching) {
  StepTo(kFaultSecond + 2);
  JournalDU46_Dialog* j = Open(fault_);
  ASSERT_NE(j, nullptr);
  const int32_t first = fault_;
  int32_t second = 0;
  const std::string templ = Faults().FindByKey(first)->templateName;
  // Asks for a fault by the first one's template on the same object. The key must differ from the
  // first: the event counts at the end, 1 for one key and 0 for the other, could not both hold for
  // a single fault.
  ASSERT_EQ(model::rpcfaultFind(&second, templ.c_str(), static_cast<int32_t>(j->Object()), 0), 1);
  ASSERT_NE(second, 0);
  j->EntryText().SetText("Запись для первой");
  j->IdleAction(0);  // the rights pass enables 104 for the text typed
  // Cleared so that the single box counted below can only come from the switch.
  boxes_.clear();
  answer_ = wl::IDOK;
  j->SwitchToFault(second);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], U("Не произведена запись в журнал ДУ-46. Записать?"));
  EXPECT_EQ(EventsSaying(first, "Запись для первой"), 1) << "OK writes the entry for the old fault";
  EXPECT_EQ(EventsSaying(second, "Запись для первой"), 0);
  EXPECT_EQ(j->Fault(), second);
}

// Re-targeting must keep the window and reload its events; closing must end that, so that the next
// request builds a new window under the parent it is given.
TEST_F(JournalDU46Test, OpenJournalDU46KeepsOneWindowAndReloadsItsEventList) {
  StepTo(kFaultSecond + 2);
  JournalDU46_Dialog* j = Open(fault_);
  ASSERT_NE(j, nullptr);
  int32_t second = 0;
  ASSERT_EQ(model::rpcfaultFind(&second, Faults().FindByKey(fault_)->templateName.c_str(),
                                static_cast<int32_t>(j->Object()), 0),
            1);
  // Opening the journal has already recorded the detection, so the list has at least one event to
  // read.
  const int32_t readBefore = j->Events().EventsRead();
  EXPECT_GT(readBefore, 0);
  ShowFaultJournal(nullptr, 0, second);
  EXPECT_EQ(JournalDU46_Dialog::OpenJournal(), j) << "one window, re-targeted";
  EXPECT_EQ(j->Fault(), second);
  EXPECT_EQ(j->Events().FaultKey(), second);
  ShowFaultJournal(nullptr, 0, fault_);
  EXPECT_EQ(JournalDU46_Dialog::OpenJournal(), j);
  EXPECT_EQ(j->Fault(), fault_);
  // The count must equal the fault's own events after going to the other fault and back, which
  // shows that it restarts with each load and does not add up.
  EXPECT_EQ(j->Events().EventsRead(), static_cast<int32_t>(Faults().EventsOf(fault_, 255).size()));
  ASSERT_NO_FATAL_FAILURE(CloseJournal());
  // Closed by the user: the next request opens a new window.
  wl::TWindow parent(nullptr, "parent");
  ASSERT_TRUE(parent.Create());
  ShowFaultJournal(&parent, 0, second);
  JournalDU46_Dialog* again = JournalDU46_Dialog::OpenJournal();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetParent(), &parent);
  // The journal is a child of a window on this test's stack, so it is destroyed and the queue
  // pumped before that window leaves scope.
  again->Destroy();
  wl::testing::Pump();
}

TEST_F(JournalDU46Test, DutiesListShowsTheRequiredDutiesInBoldOnlyAfterTheHint) {
  StepTo(kFaultSecond + 2);
  JournalDU46_Dialog* j = Open(fault_);
  ASSERT_NE(j, nullptr);
  j->EntryText().SetText("Запись");
  // The entry has to come first: until it is written the hint button and the duties list are
  // disabled.
  j->CmWrite();
  std::vector<int32_t> required(kDutyCount, 0);
  // Goes in as the room in the array and comes back as the number of duties the fault requires,
  // which is later compared with the number of bold items.
  int32_t n = static_cast<int32_t>(kDutyCount);
  model::rpcfaultGetPeFaults(fault_, &n, required.data());
  ASSERT_GT(n, 0) << "the sample's fault calls a duty";
  auto bold = [&] {
    int count = 0;
    for (int i = 0; i < j->Duties().GetCount(); ++i) {
      TItemStyle style;
      j->Duties().GetItemStyle(i, style);
      count += style.weight == wl::FW_BOLD ? 1 : 0;
    }
    return count;
  };
  EXPECT_EQ(bold(), 0);
  boxes_.clear();
  answer_ = wl::IDOK;
  j->CmHint();
  // One request raises two boxes; OK to the first lets the hint go on to the second, which
  // announces the bold type.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1], U("Все необходимые работники в списке будут выделены жирным шрифтом."));
  EXPECT_EQ(EventsSaying(fault_, "Запрошена подсказка"), 1);
  EXPECT_TRUE(j->HintUsed());
  EXPECT_EQ(bold(), n);
  EXPECT_FALSE(j->GetDlgItem(JournalDU46_Dialog::kHint)->IsWindowEnabled());
  // Calling the handler directly passes by the disabled button, so the handler itself has to
  // refuse the repeat.
  j->CmHint();
  EXPECT_EQ(EventsSaying(fault_, "Запрошена подсказка"), 1) << "a second hint does nothing";
}

// Opens one plain report and one that asks for confirmation, closes the first and confirms the
// second. Both must end up as events, told apart by the signer's post: 0 for the closed one, the
// user's own for the confirmed one.
TEST_F(JournalDU46Test, FaultMessageDialogRecordsAFreshReportUnsignedOnClose) {
  StepTo(kFaultSecond + 2);
  // A report of another kind has no confirmation.
  ASSERT_TRUE(ShowFaultCrewMessage(nullptr, fault_, 0, "Прибыл на место", "ШН", "Сидоров"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_FALSE(Messages()[0]->GetDlgItem(FaultMessageDialog::kConfirm)->IsWindowVisible());
  EXPECT_FALSE(Messages()[0]->GetDlgItem(FaultMessageDialog::kConfirm)->IsWindowEnabled());
  CloseMessages();
  ASSERT_TRUE(ShowFaultCrewMessage(nullptr, fault_, 1, "Прибыл на место", "ШН", "Сидоров"));
  ASSERT_TRUE(ShowFaultCrewMessage(nullptr, fault_, 1, "Требуется подтверждение", "ШН", "Сидоров"));
  std::vector<FaultMessageDialog*> open = Messages();
  ASSERT_EQ(open.size(), 2u) << "two reports, two modeless dialogs";
  FaultMessageDialog* plain = open[0];
  FaultMessageDialog* asking = open[1];
  auto text = [](FaultMessageDialog* d) { return static_cast<wl::TEdit*>(d->GetDlgItem(FaultMessageDialog::kText))->GetText(); };
  // The order of the top-level windows is not relied on: the two are told apart by their text and
  // swapped if need be.
  if (text(plain).find("Прибыл") == std::string::npos)
    std::swap(plain, asking);
  EXPECT_TRUE(asking->GetDlgItem(FaultMessageDialog::kConfirm)->IsWindowEnabled());
  EXPECT_EQ(plain->GetDlgItem(FaultMessageDialog::kGroup)->GetCaption(), "Докладывает ШН");
  EXPECT_EQ(text(plain), "Прибыл на место\nШН Сидоров");  // the edit keeps its lines by "\n"
  plain->CmClose();
  asking->CmConfirm();
  wl::testing::Pump();
  EXPECT_TRUE(Messages().empty());
  // A local copy, so the iterators that the lambda below returns stay valid through the checks.
  const std::vector<FaultEvent> events = Faults().EventsOf(fault_, 255);
  auto find = [&](const std::string& text) {
    return std::find_if(events.begin(), events.end(), [&](const FaultEvent& e) { return e.message == text; });
  };
  ASSERT_NE(find("Прибыл на место"), events.end());
  EXPECT_EQ(qz::Value(find("Прибыл на место")->head.signerPost), 0) << "closed unsigned";
  ASSERT_NE(find("Требуется подтверждение"), events.end());
  char name[101] = {};
  EXPECT_EQ(qz::Value(find("Требуется подтверждение")->head.signerPost), GetFaultUserIdentity(nullptr, 0, name, sizeof name));
}

// Here the reports are already stored events, so confirming must sign the existing record in
// place, while a fresh report adds one.
TEST_F(JournalDU46Test, FaultMessageDialogOfAStoredReportSignsItThroughTheServer) {
  StepTo(kFaultSecond + 2);
  DutyRecord shn{};
  ASSERT_TRUE(DutyByName("ШН", shn));
  FaultEvent asks("Проверьте стрелку", qz::Value(shn.code), "Сидоров", 1, kJournalRequest | 1, 3);
  const int32_t unsignedNumber = Faults().AddEvent(fault_, asks);
  FaultEvent done("Работа выполнена", qz::Value(shn.code), "Сидоров", 1, kJournalRequest | 1, 3);
  done.SetSigner(qz::Value(shn.code), "Петров");
  const int32_t signedNumber = Faults().AddEvent(fault_, done);

  // The fault is given as 0 and the dialog still has to find it from the event's number, as the
  // Fault() check below shows.
  ShowFaultEntryMessage(nullptr, 0, signedNumber);
  ASSERT_EQ(Messages().size(), 1u);
  FaultMessageDialog* d = Messages()[0];
  EXPECT_TRUE(d->AlreadySigned());
  EXPECT_FALSE(d->GetDlgItem(FaultMessageDialog::kConfirm)->IsWindowEnabled());
  EXPECT_EQ(d->Fault(), fault_);
  d->CmClose();
  wl::testing::Pump();

  ShowFaultEntryMessage(nullptr, fault_, unsignedNumber);
  ASSERT_EQ(Messages().size(), 1u);
  // Taken afresh, since the earlier dialog was closed and its pointer is no longer valid.
  d = Messages()[0];
  EXPECT_FALSE(d->AlreadySigned());
  const size_t before = Faults().EventsOf(fault_, 255).size();
  d->CmConfirm();
  wl::testing::Pump();
  // Read back from the manager and not from the dialog, so the signature is checked where it is
  // kept.
  FaultEvent stored;
  ASSERT_TRUE(Faults().GetEvent(fault_, unsignedNumber, stored));
  char name[101] = {};
  EXPECT_EQ(qz::Value(stored.head.signerPost), GetFaultUserIdentity(nullptr, 0, name, sizeof name));
  EXPECT_EQ(stored.message, "Проверьте стрелку");
  EXPECT_EQ(stored.head.journal, kJournalRequest | 1) << "the stored report keeps its journal";
  EXPECT_EQ(Faults().EventsOf(fault_, 255).size(), before) << "no new event";
}

}  // namespace
