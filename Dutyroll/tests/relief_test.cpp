// The registration dialog in process over the library's own pack and a real
// duty file: the labels, choosing and imposing a dispatcher, the station
// list, OK and Cancel.
#include "ReliefDlg.h"

#include "ChangeOrAddDlg.h"

#include "platform/codepage.h"
#include "testsupport/support.h"
#include "wl/testing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using dutyroll::CDutyPerson;
using dutyroll::CDutyPersonList;
using dutyroll::CDutyShiftData;
using dutyroll::CDutyStation;
using dutyroll::CReliefDlg;

// Drives the shift registration dialog against a real duty file in a temporary folder. SetUp
// writes the settings and the file, DialogData loads them as the dialog's input, and a modal hook
// then operates the controls and presses a button. What the operator sees is captured while the
// dialog is open; what OK stored is checked by loading the file again into a fresh CDutyShiftData.
// The order within a list carries meaning throughout: the front dispatcher is the current one, and
// the front officer is the one shown for the station. Tests that save repeatedly put the original
// bytes back before each case.
CDutyPersonList ListOf(const std::vector<std::string>& names) {
  CDutyPersonList list;
  int32_t id = 1;
  for (const std::string& n : names) list.Append({id++, n});
  return list;
}

// What the dialog shows: the labels, the box's items and text, the rows.
struct Shown {
  // Labels and officers are held as plain strings, so a Shown stays usable after the dialog has
  // closed.
  std::string positionLabel, officerLabel;
  std::vector<std::string> boxItems;
  std::string boxText;
  bool boxEditable = false;
  bool listEnabled = false;
  std::vector<std::string> stations, officers;
};

Shown Look(wl::TWindow& d) {
  Shown s;
  // Labels and list cells go through FromUtf8 before they are compared with the literals here; the
  // combo box's items and text are compared as the box returns them.
  s.positionLabel = plat::FromUtf8(wl::testing::TextOf(*wl::testing::FindControl(d, dutyroll::kIdPositionLabel)));
  s.officerLabel = plat::FromUtf8(wl::testing::TextOf(*wl::testing::FindControl(d, dutyroll::kIdOfficerLabel)));
  auto& box = dynamic_cast<wl::TComboBox&>(*wl::testing::FindControl(d, dutyroll::kIdDispatcherBox));
  for (int i = 0; i < box.GetCount(); ++i) s.boxItems.push_back(box.GetString(i));
  s.boxText = box.GetText();
  // The low two bits hold the kind of combo box: 2 is CBS_DROPDOWN, with an edit field, and 3 is
  // CBS_DROPDOWNLIST, without one. Testing the bit of CBS_DROPDOWN alone would also accept 3, so
  // both bits are masked and compared.
  s.boxEditable = (box.Attr.Style & 3) == wl::CBS_DROPDOWN;
  auto& list = dynamic_cast<wl::TListView&>(*wl::testing::FindControl(d, dutyroll::kIdStationList));
  s.listEnabled = list.IsWindowEnabled();
  for (int r = 0; r < list.GetItemCount(); ++r) {
    s.stations.push_back(plat::FromUtf8(list.GetItemText(r, 0)));
    s.officers.push_back(plat::FromUtf8(list.GetItemText(r, 1)));
  }
  return s;
}

// Moves the selection and then sends the CBN_SELCHANGE that the dialog reacts to, so the
// dispatcher change runs inside this call and Look can follow at once.
void ChooseDispatcher(wl::TWindow& d, int row) {
  wl::TWindow* box = wl::testing::FindControl(d, dutyroll::kIdDispatcherBox);
  dynamic_cast<wl::TComboBox&>(*box).SetSelIndex(row);
  wl::SendMessage(d.GetHandle(), wl::WM_COMMAND,
                  wl::MakeWParam(static_cast<uint16_t>(dutyroll::kIdDispatcherBox), wl::CBN_SELCHANGE),
                  static_cast<wl::LPARAM>(box->GetHandle()));
}

class ReliefTest : public ::testing::Test {
 protected:
  // The settings come first, because the duty file's path is read from them when the data is
  // saved.
  void SetUp() override {
    WriteSettings("");
    // Dispatchers D1 (current), D2; station 1000 with officers A, B;
    // station 2000 without; station 3000 only in the file.
    CDutyShiftData file = Data();
    file.dispatchers = ListOf({"D1", "D2"});
    file.stations.push_back(CDutyStation{1000, "Березино", ListOf({"A", "B"})});
    file.stations.push_back(CDutyStation{2000, "Озёрная", {}});
    file.stations.push_back(CDutyStation{3000, "Новая", ListOf({"C"})});
    ASSERT_TRUE(file.Save());
    // Kept both to show that Cancel leaves the file alone and to restore it between the cases of a
    // table.
    fileBytes_ = temp_.Read("relief.dat");
  }
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    wl::testing::SetMessageBoxHook(nullptr);
  }
  void WriteSettings(const std::string& position) {
    // Two settings matter here: the position, which selects the labels, and the path of the duty
    // file. Calling this again replaces the whole settings file.
    temp_.Write("vel.ini", "[настройка]\r\nДолжность=" + position + "\r\n[Файлы]\r\nRelief=" +
                               (temp_ / "relief.dat").string() + "\r\n");
  }
  // Returns data that knows its settings but has loaded nothing, so the same helper serves for
  // building the file, for the dialog's input and for reading back what was saved.
  CDutyShiftData Data() const {
    CDutyShiftData data;
    data.SetSettingsPath(temp_ / "vel.ini");
    return data;
  }
  // The dialog's data as DoModal makes it: the polygon's stations 1000 and
  // 2000, loaded from the file without others.
  CDutyShiftData DialogData(const std::string& imposed = "") const {
    // The stations and the imposed name are filled in before Load. Load(false) then adds the
    // officers to the stations already present and leaves out station 3000, whereas Load(true) on
    // empty data, as used for checking, brings in the stations of the file.
    CDutyShiftData data = Data();
    data.imposedDispatcher = imposed;
    data.stations = {CDutyStation{1000, "Березино", {}}, CDutyStation{2000, "Озёрная", {}}};
    data.Load(false);
    return data;
  }
  // Runs the dialog, calls `act` inside its modal loop and closes it with
  // `button` (unless `act` closed it); the dialog's result.
  int Run(CDutyShiftData data, int32_t right, const std::function<void(wl::TWindow&)>& act, int button) {
    // As the hook may be called again, this makes it act once per Run; it is set before `act` so
    // that a call made meanwhile returns too.
    bool acted = false;
    wl::testing::SetModalHook([&](wl::TWindow& d) {
      if (acted) return;
      acted = true;
      act(d);
      if (button) wl::testing::Click(d, button);
    });
    // The dialog owns its data from here on, so a test learns of changes from the controls or from
    // the saved file, not from the object it passed in.
    CReliefDlg dialog(std::move(data), right, &module_);
    const int result = dialog.Execute();
    EXPECT_TRUE(acted) << "the dialog ran no modal loop";
    return result;
  }

  // Declared before the other members, so the folder exists before SetUp uses it and is destroyed
  // last.
  testsupport::TempFolder temp_{"vel-relief"};
  std::string fileBytes_;
  wl::TModule module_{"Dutyroll", DUTYROLL_PACK_PATH, true};
};

TEST_F(ReliefTest, ThePositionSettingChoosesTheLabels) {
  // Only "ШН ДЦ" changes the officers' label as well. An unknown position such as "Кассир" and an
  // empty one both fall back to "ДНЦ:" and "ДСП:".
  const struct {
    std::string position, label, officers;
  } cases[] = {{"ДГЦ", "ДГЦ:", "ДСП:"},
               {"ШН ДЦ", "ШН ДЦ:", "Электромеханики:"},
               {"ДНЦ", "ДНЦ:", "ДСП:"},
               {"Кассир", "ДНЦ:", "ДСП:"},
               {"", "ДНЦ:", "ДСП:"}};
  for (const auto& c : cases) {
    // Must precede DialogData, which reads the settings for the dialog about to open.
    WriteSettings(c.position);
    Shown shown;
    Run(DialogData(), 0, [&](wl::TWindow& d) { shown = Look(d); }, wl::IDCANCEL);
    EXPECT_EQ(shown.positionLabel, c.label) << c.position;
    EXPECT_EQ(shown.officerLabel, c.officers) << c.position;
  }
}

TEST_F(ReliefTest, TheStationsOfThePolygonShowTheirFirstOfficerOrAskForOne) {
  Shown shown;
  EXPECT_EQ(Run(DialogData(), 0, [&](wl::TWindow& d) { shown = Look(d); }, wl::IDCANCEL), wl::IDCANCEL);
  EXPECT_EQ(shown.boxItems, (std::vector<std::string>{"D1", "D2"}));
  EXPECT_EQ(shown.boxText, "D1");
  EXPECT_FALSE(shown.boxEditable);  // level 0 chooses only
  EXPECT_TRUE(shown.listEnabled);
  // Station 3000 is in the file but not in the dialog's data, so two rows are expected.
  EXPECT_EQ(shown.stations, (std::vector<std::string>{"ст. Березино", "ст. Озёрная"}));
  // Station 2000 has no officers, so its cell shows the prompt for a surname in place of a name.
  EXPECT_EQ(shown.officers, (std::vector<std::string>{"A", "Введите фамилию"}));
  // Cancel leaves the file's bytes as they were.
  EXPECT_EQ(temp_.Read("relief.dat"), fileBytes_);

  // Without any dispatcher the list stays empty and disabled; other levels type.
  CDutyShiftData none = DialogData();
  // Emptied after loading, since the file itself does hold dispatchers.
  none.dispatchers = {};
  Run(std::move(none), 1, [&](wl::TWindow& d) { shown = Look(d); }, wl::IDCANCEL);
  EXPECT_FALSE(shown.listEnabled);
  EXPECT_TRUE(shown.stations.empty());
  EXPECT_TRUE(shown.boxEditable);
}

// Each real change of dispatcher moves the front officer to the back: A, B becomes B, A with D2
// and A, B again with D1. Choosing D1 once more must not rotate; if it did, the third snapshot
// would show B.
TEST_F(ReliefTest, ChoosingAnotherDispatcherRotatesTheOfficersAndOkWritesTheFile) {
  std::vector<Shown> seen;
  EXPECT_EQ(Run(DialogData(), 0,
                [&](wl::TWindow& d) {
                  ChooseDispatcher(d, 1);  // D2
                  seen.push_back(Look(d));
                  ChooseDispatcher(d, 0);  // D1 again
                  seen.push_back(Look(d));
                  ChooseDispatcher(d, 0);  // the same again changes nothing
                  seen.push_back(Look(d));
                },
                dutyroll::kIdReliefOk),
            wl::IDOK);
  // The size is asserted first, because the lines below index into the vector.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].officers[0], "B");
  EXPECT_EQ(seen[1].officers[0], "A");
  EXPECT_EQ(seen[2].officers[0], "A");
  // The file holds the dialog's stations only, D1 first, the officers rotated twice.
  CDutyShiftData saved = Data();
  saved.Load(true);
  ASSERT_EQ(saved.dispatchers.Size(), 2u);
  EXPECT_EQ(saved.dispatchers.Front().name, "D1");
  // The file held three stations before; saving from the dialog replaces them with its own two.
  ASSERT_EQ(saved.stations.size(), 2u);
  EXPECT_EQ(saved.stations[0].officers.Front().name, "A");
}

TEST_F(ReliefTest, ATypedDispatcherTakenOnLeavingTheBoxDoesNotRotateTheOfficers) {
  // An unknown name goes to the front, in the box and in the file. "d2" matches D2 regardless of
  // case and adds nothing, and the saved order stays D1, D2. Empty text leaves the lists as they
  // were.
  const struct {
    std::string typed;
    std::vector<std::string> items;
    std::vector<std::string> saved;
  } cases[] = {{"Новый", {"Новый", "D1", "D2"}, {"Новый", "D1", "D2"}},
               // A beginning of a known name only chooses its item.
               {"d2", {"D1", "D2"}, {"D1", "D2"}},
               {"", {"D1", "D2"}, {"D1", "D2"}}};
  for (const auto& c : cases) {
    // The previous case pressed OK and rewrote the file; without this, "Новый" would still be
    // there in the second case.
    temp_.Write("relief.dat", fileBytes_);
    Shown shown;
    Run(DialogData(), 1,
        [&](wl::TWindow& d) {
          auto& box = dynamic_cast<wl::TComboBox&>(*wl::testing::FindControl(d, dutyroll::kIdDispatcherBox));
          // The typed text is taken when the box loses the focus, so the box must have it first.
          // The focus then moves to the OK button, and the messages are pumped before the state is
          // read.
          box.SetFocus();
          wl::testing::Pump();
          box.SetText(c.typed.c_str());
          wl::testing::FindControl(d, dutyroll::kIdReliefOk)->SetFocus();
          wl::testing::Pump();
          shown = Look(d);
        },
        dutyroll::kIdReliefOk);
    EXPECT_EQ(shown.boxItems, c.items) << c.typed;
    // A rotation would show B here; typing a name, unlike choosing one, keeps A in front.
    EXPECT_EQ(shown.officers[0], "A") << c.typed;
    CDutyShiftData saved = Data();
    saved.Load(true);
    std::vector<std::string> names;
    for (const CDutyPerson& p : saved.dispatchers.Entries()) names.push_back(p.name);
    EXPECT_EQ(names, c.saved) << c.typed;
  }
}

TEST_F(ReliefTest, AnImposedDispatcherBecomesCurrentAndTheOfficersRotate) {
  // The imposed name takes effect on opening, without any action in the box. The box keeps its
  // order, with an unknown name added at the end, while the saved data has the imposed dispatcher
  // in front.
  const struct {
    std::string imposed;
    std::vector<std::string> items;
    std::string current;
  } cases[] = {{"Новиков", {"D1", "D2", "Новиков"}, "Новиков"},  // added last in the box, first in the data
               {"D2", {"D1", "D2"}, "D2"}};
  for (const auto& c : cases) {
    temp_.Write("relief.dat", fileBytes_);
    Shown shown;
    Run(DialogData(c.imposed), 0, [&](wl::TWindow& d) { shown = Look(d); }, dutyroll::kIdReliefOk);
    EXPECT_EQ(shown.boxText, c.current) << c.imposed;
    EXPECT_EQ(shown.boxItems, c.items) << c.imposed;
    // One rotation of A, B: imposing a dispatcher other than the current D1 counts as a change of
    // shift.
    EXPECT_EQ(shown.officers[0], "B") << c.imposed;
    CDutyShiftData saved = Data();
    saved.Load(true);
    EXPECT_EQ(saved.dispatchers.Front().name, c.current) << c.imposed;
  }
}

TEST_F(ReliefTest, ADutyFileThatCannotBeWrittenIsShownAndNotReportedAsSaved) {
  std::vector<std::string> boxes;
  // Records the text and answers the message box itself, so the test does not wait for an
  // operator.
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& b) {
    boxes.push_back(b.text);
    return wl::IDOK;
  });
  // Loaded while the settings still name the good file. Switching the settings afterwards makes
  // saving fail and leaves loading untouched.
  CDutyShiftData data = DialogData();
  temp_.Write("gone.ini", "[Файлы]\r\nRelief=" + (temp_ / "no-such-folder" / "relief.dat").string() + "\r\n");
  data.SetSettingsPath(temp_ / "gone.ini");
  // OK is clicked, yet the result must be IDCANCEL, so that a caller does not take the shift for
  // saved.
  EXPECT_EQ(Run(std::move(data), 0, [](wl::TWindow&) {}, dutyroll::kIdReliefOk), wl::IDCANCEL);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(plat::FromUtf8(boxes[0]), dutyroll::kDutyFileSaveFailed);
}


// The officers of a station of the saved duty file, first first.
std::vector<std::string> SavedOfficers(const CDutyShiftData& saved, int32_t esr) {
  // A station that is not in the data gives an empty list, the same as a station without officers.
  std::vector<std::string> names;
  if (const CDutyStation* s = saved.FindStation(esr))
    for (const CDutyPerson& p : s->officers.Entries()) names.push_back(p.name);
  return names;
}

// Casts the pointer, not a reference, so a missing editor gives null where the other lookups would
// throw. The tests use that null to see that the editor has gone.
wl::TComboBox* Editor(wl::TWindow& d) {
  return dynamic_cast<wl::TComboBox*>(wl::testing::FindControl(d, dutyroll::kIdInPlaceCombo));
}

// Chooses an item of a combo box as a click in its list does.
void ChooseIn(wl::TComboBox& box, int index) {
  // The notification goes to the box's own parent, whichever window that is, because this helper
  // also serves the editor placed over a list cell.
  box.SetSelIndex(index);
  wl::SendMessage(box.GetParent()->GetHandle(), wl::WM_COMMAND,
                  wl::MakeWParam(static_cast<uint16_t>(box.GetId()), wl::CBN_SELCHANGE),
                  static_cast<wl::LPARAM>(box.GetHandle()));
}

wl::TListView& Stations(wl::TWindow& d) {
  return dynamic_cast<wl::TListView&>(*wl::testing::FindControl(d, dutyroll::kIdStationList));
}

// Ends an edit as the editor loses the focus to the OK button.
void LeaveEditor(wl::TWindow& d) {
  // Moving the focus away ends the edit; pumping lets the resulting messages be handled before the
  // caller reads the cell.
  wl::testing::FindControl(d, dutyroll::kIdReliefOk)->SetFocus();
  wl::testing::Pump();
  wl::testing::Pump();
}

// The change-or-add question of the officer editor, over the relief dialog.
class ChangeOrAddTest : public ReliefTest {};

// Opens the editor over the officer cell of station 1000 for each case, edits, leaves it and
// presses OK. In each case the officer shown in the cell must also be the first one saved.
TEST_F(ChangeOrAddTest, TheOfficerEditorOfAClickedCellKeepsWhatTheLevelAllows) {
  // What is done in the editor of station 1000 (officers A, B), the answer
  // to the change-or-add question, the cell shown after and the officers saved.
  const struct {
    // Choosing or typing the known name B moves it to the front without a duplicate. A new name
    // typed with nothing chosen is added in front with no question asked.
    const char* what;
    int32_t right;
    std::function<void(wl::TWindow&, wl::TComboBox&)> act;
    int answer;  // button of the question, 0: none expected
    std::string cell;
    std::vector<std::string> saved;
  } cases[] = {
      {"level 0 chooses B", 0, [](wl::TWindow&, wl::TComboBox& e) { ChooseIn(e, 1); }, 0, "B", {"B", "A"}},
      {"level 0 leaves without choosing", 0, [](wl::TWindow&, wl::TComboBox&) {}, 0, "A", {"A", "B"}},
      {"level 1 types a new name", 1,
       [](wl::TWindow& d, wl::TComboBox&) { wl::testing::TypeText(d, dutyroll::kIdInPlaceCombo, plat::ToUtf8("Жуков")); }, 0,
       "Жуков", {"Жуков", "A", "B"}},
      {"level 1 types a known name", 1,
       [](wl::TWindow& d, wl::TComboBox&) { wl::testing::TypeText(d, dutyroll::kIdInPlaceCombo, "B"); }, 0, "B",
       {"B", "A"}},
      {"level 1 chooses B and edits it, Изменить", 1,
       [](wl::TWindow&, wl::TComboBox& e) {
         // Choosing B first and then altering its text is what raises the question. With
         // "Изменить" the new name replaces B, so the list is Bb, A.
         ChooseIn(e, 1);
         e.SetText("Bb");
       },
       dutyroll::kIdChange, "Bb", {"Bb", "A"}},
      {"level 1 chooses B and edits it, Добавить", 1,
       [](wl::TWindow&, wl::TComboBox& e) {
         // With "Добавить" B is kept and the new name goes before it: Bb, B, A.
         ChooseIn(e, 1);
         e.SetText("Bb");
       },
       dutyroll::kIdAdd, "Bb", {"Bb", "B", "A"}},
      {"level 1 chooses B and edits it, Отмена", 1,
       [](wl::TWindow&, wl::TComboBox& e) {
         // Cancelling the question drops the edited text but not the choice made before it, so B
         // ends up in front.
         ChooseIn(e, 1);
         e.SetText("Bb");
       },
       wl::IDCANCEL, "B", {"B", "A"}},
  };
  for (const auto& c : cases) {
    temp_.Write("relief.dat", fileBytes_);
    std::vector<std::string> questions;
    std::vector<std::string> items;
    std::string cell;
    bool editorGone = false;
    // Run's hook acts once and would leave the question unanswered. This one is called for both
    // windows and tells them apart by caption, the question being opened while the relief dialog
    // is still running.
    wl::testing::SetModalHook([&](wl::TWindow& d) {
      const std::string caption = plat::FromUtf8(wl::testing::TextOf(d));
      if (caption == "Изменить или Создать ?") {
        questions.push_back(caption);
        wl::testing::Click(d, c.answer);
        return;
      }
      if (caption != "Регистрация дежурной смены") return;
      // Row 0 is station 1000 and column 1 holds its officer.
      ASSERT_TRUE(wl::testing::ClickListCell(Stations(d), 0, 1)) << c.what;
      wl::testing::Pump();
      wl::TComboBox* e = Editor(d);
      ASSERT_NE(e, nullptr) << c.what << ": no editor over the clicked cell";
      // Level 0 gets a pure drop-down list, so no name can be typed; other levels get an editable
      // box.
      EXPECT_EQ((e->Attr.Style & 3) == wl::CBS_DROPDOWN, c.right != 0) << c.what;
      // Read before `act` changes anything, so A, B is expected in every case.
      for (int i = 0; i < e->GetCount(); ++i) items.push_back(e->GetString(i));
      if (c.right == 0) {
        EXPECT_EQ(e->GetSelIndex(), 0) << c.what << ": the cell's officer is chosen";
      }
      c.act(d, *e);
      LeaveEditor(d);
      // Read after the editor is left, as the edit is taken at that moment, and before OK closes
      // the dialog.
      cell = plat::FromUtf8(Stations(d).GetItemText(0, 1));
      editorGone = Editor(d) == nullptr;
      wl::testing::Click(d, dutyroll::kIdReliefOk);
    });
    CReliefDlg dialog(DialogData(), c.right, &module_);
    EXPECT_EQ(dialog.Execute(), wl::IDOK) << c.what;
    EXPECT_EQ(items, (std::vector<std::string>{"A", "B"})) << c.what;
    // A case with answer 0 must raise no question, the others exactly one.
    EXPECT_EQ(questions.size(), c.answer ? 1u : 0u) << c.what;
    EXPECT_EQ(cell, c.cell) << c.what;
    EXPECT_TRUE(editorGone) << c.what;
    CDutyShiftData saved = Data();
    saved.Load(true);
    EXPECT_EQ(SavedOfficers(saved, 1000), c.saved) << c.what;
  }
}

// Covers the keyboard route into the editor, and a station whose officer list is empty to begin
// with.
TEST_F(ReliefTest, InsertStartsTheEditorAndANameTypedForAStationWithoutOfficerIsAdded) {
  std::string cell;
  // The placeholder is cleared only once the editor has been found, so an empty result proves that
  // the editor was opened and offered no names.
  std::vector<std::string> items{"none"};
  Run(DialogData(), 1,
      [&](wl::TWindow& d) {
        wl::TListView& list = Stations(d);
        list.SetSelectedIndex(1);  // Озёрная, no officer
        list.SetFocus();
        // The key is queued and not handled at once, so messages must be pumped before the editor
        // can be looked up.
        wl::testing::QueueKey(list, wl::VK_INSERT);
        wl::testing::Pump();
        wl::TComboBox* e = Editor(d);
        ASSERT_NE(e, nullptr) << "Insert started no editor";
        items.clear();
        for (int i = 0; i < e->GetCount(); ++i) items.push_back(e->GetString(i));
        wl::testing::TypeText(d, dutyroll::kIdInPlaceCombo, plat::ToUtf8("Орлов"));
        // Enter ends the edit: the focus goes back to the list.
        wl::testing::QueueKey(*e, wl::VK_RETURN);
        wl::testing::Pump();
        wl::testing::Pump();
        // Read inside the callback, while the list still exists.
        cell = plat::FromUtf8(list.GetItemText(1, 1));
      },
      dutyroll::kIdReliefOk);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(cell, "Орлов");
  CDutyShiftData saved = Data();
  saved.Load(true);
  EXPECT_EQ(SavedOfficers(saved, 2000), (std::vector<std::string>{"Орлов"}));
}

TEST_F(ReliefTest, DelInAnOpenListRemovesANameOnlyAtALevelOtherThanZero) {
  // The dispatcher box: Del on D1 in the open list.
  for (const int32_t right : {0, 1}) {
    // The pass at level 1 deletes and saves, so each pass starts from the original file.
    temp_.Write("relief.dat", fileBytes_);
    Shown shown;
    Run(DialogData(), right,
        [&](wl::TWindow& d) {
          auto& box = dynamic_cast<wl::TComboBox&>(*wl::testing::FindControl(d, dutyroll::kIdDispatcherBox));
          box.SetFocus();
          wl::testing::Pump();
          box.ShowDropDown(true);
          wl::testing::Pump();
          // Del must reach an open list for this test to mean anything, so that is asserted before
          // the key is queued.
          ASSERT_TRUE(box.GetDroppedState());
          wl::testing::QueueKey(box, wl::VK_DELETE);
          wl::testing::Pump();
          box.ShowDropDown(false);
          wl::testing::Pump();
          shown = Look(d);
        },
        dutyroll::kIdReliefOk);
    CDutyShiftData saved = Data();
    saved.Load(true);
    std::vector<std::string> names;
    for (const CDutyPerson& p : saved.dispatchers.Entries()) names.push_back(p.name);
    if (right == 0) {
      EXPECT_EQ(shown.boxItems, (std::vector<std::string>{"D1", "D2"}));
      EXPECT_EQ(names, (std::vector<std::string>{"D1", "D2"}));
    } else {
      // With D1 removed, D2 moves up to the front and so becomes the current dispatcher in the
      // file.
      EXPECT_EQ(shown.boxItems, (std::vector<std::string>{"D2"}));
      EXPECT_EQ(names, (std::vector<std::string>{"D2"}));
    }
  }
  // The officer editor: Del on A in its open list at level 1.
  temp_.Write("relief.dat", fileBytes_);
  std::vector<std::string> items;
  Run(DialogData(), 1,
      [&](wl::TWindow& d) {
        ASSERT_TRUE(wl::testing::ClickListCell(Stations(d), 0, 1));
        wl::testing::Pump();
        wl::TComboBox* e = Editor(d);
        ASSERT_NE(e, nullptr);
        e->ShowDropDown(true);
        wl::testing::Pump();
        wl::testing::QueueKey(*e, wl::VK_DELETE);
        wl::testing::Pump();
        // Read while the editor is still open; the Escape below ends it.
        for (int i = 0; i < e->GetCount(); ++i) items.push_back(e->GetString(i));
        e->ShowDropDown(false);
        // Escape ends the edit but does not bring back the deleted name: the file is expected to
        // hold B alone.
        wl::testing::QueueKey(*e, wl::VK_ESCAPE);
        wl::testing::Pump();
        wl::testing::Pump();
      },
      dutyroll::kIdReliefOk);
  EXPECT_EQ(items, (std::vector<std::string>{"B"}));
  CDutyShiftData saved = Data();
  saved.Load(true);
  EXPECT_EQ(SavedOfficers(saved, 1000), (std::vector<std::string>{"B"}));
}

// Enter in the closed dispatcher box acts as a step to the next usable control. With dispatchers
// that is the station list; without them the list is disabled, so the focus goes on to the OK
// button.
TEST_F(ReliefTest, EnterInTheClosedBoxMovesTheFocusOnInsteadOfClosingTheDialog) {
  for (const bool withDispatcher : {true, false}) {
    CDutyShiftData data = DialogData();
    if (!withDispatcher) data.dispatchers = {};
    // Stays -1 if neither of the two controls has the focus, which fails the comparison in both
    // passes.
    int focused = -1;
    bool stillOpen = false;
    Run(std::move(data), 1,
        [&](wl::TWindow& d) {
          auto& box = dynamic_cast<wl::TComboBox&>(*wl::testing::FindControl(d, dutyroll::kIdDispatcherBox));
          box.SetFocus();
          wl::testing::Pump();
          wl::testing::QueueKey(box, wl::VK_RETURN);
          wl::testing::Pump();
          // Recorded before Run clicks Cancel, which closes the dialog in any case.
          stillOpen = d.IsWindow() && d.IsWindowVisible();
          for (const int id : {dutyroll::kIdStationList, dutyroll::kIdReliefOk})
            if (wl::testing::HasFocus(*wl::testing::FindControl(d, id))) focused = id;
        },
        wl::IDCANCEL);
    EXPECT_TRUE(stillOpen) << withDispatcher;
    EXPECT_EQ(focused, withDispatcher ? dutyroll::kIdStationList : dutyroll::kIdReliefOk) << withDispatcher;
  }
}

}  // namespace
