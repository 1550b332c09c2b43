// The order dialog with its real controls: a fresh dialog, the template
// tree and its codes, the field colours, a chosen station, issuing and
// cancelling, the confirmed time, the journal, the printout with its
// preview, and the settings dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "Dspr/DispPrik.h"
#include "Dspr/DsprOrders.h"
#include "frame/ModelHooks.h"
#include "frame/Placement.h"
#include "order_time.h"
#include "platform/codepage.h"
#include "platform/keyboard.h"
#include "platform/registry.h"
#include "qzlib/GameClock.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/colorpopup.h"
#include "wl/filedialog.h"
#include "wl/lang.h"
#include "wl/langpack.h"
#include "wl/msgbox.h"
#include "wl/printer.h"
#include "wl/testing.h"

namespace fs = std::filesystem;
namespace wt = wl::testing;

namespace {

// The first line becomes the tree's root, each line with an asterisk an entry, and the lines
// between braces the text of the entry above them. The tree so holds three items, and the second
// entry has no text, which gives it the other icon. The codes %ч and %м stand for the hour and the
// minute.
constexpr char kTemplates[] =
    "Приказы\r\n"
    "*Закрытие пути\r\n"
    "{\r\n"
    "Закрыть путь <номер ?> в %ч:%м!\r\n"
    "}\r\n"
    "*Без текста\r\n";

// Control texts and message boxes are compared in UTF-8, while the editor's text and the stored
// orders are compared in the code page's own bytes. This conversion serves the first kind and
// makes failure messages readable.
std::string Utf8(const std::string& cp1251) { return plat::ToUtf8(cp1251); }
// A text without a narrow string comes back as "", since a std::string must not be built from a
// null pointer.
std::string Text(uint32_t id) { return ResourceText(id).narrow ? ResourceText(id).narrow : ""; }

// Each test gets its own configuration and temporary folder, and so starts without an orders file.
// The tests drive the dialog from inside its modal loop through Run, then read the orders and
// settings files once it has closed.
class OrderDialogTest : public GameClockTest {
 protected:
  void SetUp() override {
    GameClockTest::SetUp();
    LoadLanguage(25);
    // The registry value comes before WriteSettings, so that the settings folder already points
    // into the temporary folder when the settings are saved.
    plat::RegKey key;
    ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Paths", key), plat::RegOk);
    ASSERT_EQ(key.SetString(kDsprSettingsFolderValue, dir_.path().string()), plat::RegOk);
    templates_ = dir_.Write("orders.txt", kTemplates);
    WriteSettings(templates_);
    // Templates are freed here and again in TearDown, so that a tree is built from this test's
    // file and not from templates left by another test.
    FreeOrderTemplates();
    wt::BoxLog().clear();
    // The hook looks at boxAnswer_ anew for each box, so a test can change the answer while its
    // dialog is running. With no answer set, boxes are closed with OK.
    wt::SetMessageBoxHook([this](const wt::BoxRecord& box) { return boxAnswer_ ? boxAnswer_(box) : wl::IDOK; });
    // At 10:59 one minute more gives 11:00, so the hour field has to change together with the
    // minute.
    GameClock::Instance().Set(GameTime(2025, 4, 3, 10, 59), 0);
  }
  // The box hook holds this fixture's address and the printer source may lead to a printer the
  // test owned, so both are taken out before the fixture goes.
  void TearDown() override {
    wt::SetModalHook(nullptr);
    wt::SetMessageBoxHook(nullptr);
    SetOrderPrinterSource(nullptr);
    SetDialogPlacementStore({});
    FreeOrderTemplates();
  }

  // Writes complete settings that point at this test's folder. A test that needs another next
  // number calls it again before Run, which replaces what SetUp saved.
  void WriteSettings(const std::string& templatePath, int32_t nextNumber = 1) {
    DsprSettings s = DefaultDsprSettings("");
    std::strncpy(s.templatePath, templatePath.c_str(), sizeof s.templatePath - 1);
    // The folder ends with a slash, so the orders file lies directly in it, at the path Orders()
    // gives.
    const std::string folder = dir_.path().string() + "/";
    std::strncpy(s.ordersFolder, folder.c_str(), sizeof s.ordersFolder - 1);
    s.nextNumber = nextNumber;
    ASSERT_TRUE(SaveDsprSettings(s));
  }

  fs::path Orders() const { return dir_ / "gdspr.gpr"; }

  // Runs the order dialog; `act` runs inside its loop and then the dialog
  // is closed.
  void Run(const std::function<void(DispPrik&)>& act) {
    // Doubles as a flag: it is set before act runs, so a further call of the hook returns early
    // and act runs once for each Run. After the loop the pointer is compared with null but not
    // followed, as the dialog is closed by then.
    DispPrik* dialog = nullptr;
    wt::SetModalHook([&](wl::TWindow& w) {
      auto* d = dynamic_cast<DispPrik*>(&w);
      if (!d || !w.IsWindow() || dialog) return;
      dialog = d;
      // Messages still waiting from the opening are handled first, so act finds the dialog
      // settled.
      wt::Pump();
      act(*d);
      // act may have put its own hook in place of this one, so what follows it uses the local d
      // and none of the captures. Destroying the dialog ends the modal loop and lets RunDispPrik
      // return.
      d->Destroy(wl::IDCANCEL);
    });
    RunDispPrik(nullptr);
    wt::SetModalHook(nullptr);
    // A failed ASSERT leaves Run but not the test that called it, so the test's later checks still
    // run.
    ASSERT_NE(dialog, nullptr) << "the order dialog ran its loop";
  }

  // Chooses the tree's first order (item 1).
  static void ChooseFirstOrder(DispPrik& d) {
    TTreeMenu& tree = *d.Tree();
    const wl::HTREEITEM first = tree.GetChild(tree.GetRoot());
    // Zero means the root has no child, as when the templates were not read.
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(wt::ClickTreeItem(tree, first));
    wt::Pump();
  }

  static void SetField(DispPrik& d, int id, const char* text) {
    auto* edit = dynamic_cast<wl::TEdit*>(wt::FindControl(d, id));
    ASSERT_NE(edit, nullptr) << id;
    edit->SetText(text);
  }

  static void PickNumber(DispPrik& d, int32_t number) {
    // Rows count from 0 and numbers from 1, so number 12 is row 11. The dialog follows the
    // picker's top row once the messages are pumped.
    d.NumberPicker()->SetTopIndex(number - 1);
    wt::Pump();
  }

  // The confirmation dialog answers with `typed` (none: it is cancelled).
  void ConfirmWith(const std::function<void(wl::TWindow&)>& act) {
    // The hook replaces the one of Run and stays until the next SetModalHook, hence the copy of
    // act. Other modal windows are passed over. act has to lead to the confirmation closing, or
    // CmIssue would stay in its loop.
    wt::SetModalHook([act](wl::TWindow& w) {
      if (dynamic_cast<TDsprTimeConfirmation*>(&w) && w.IsWindow()) act(w);
    });
  }

  testsupport::ScopedConfigFolder config_;
  testsupport::TempFolder dir_{"vel-order-dialog"};
  std::string templates_;
  // Empty means OK for every box.
  std::function<int(const wt::BoxRecord&)> boxAnswer_;
};

TEST_F(OrderDialogTest, AFreshDialogShowsNumberOneTheTimeAMinuteAheadAndDisabledButtons) {
  Run([](DispPrik& d) {
    EXPECT_EQ(wt::TextOf(*wt::FindControl(d, DispPrik::kNumber)), Utf8("№ 1"));
    const std::pair<int, const char*> fields[] = {{DispPrik::kHour, "11"}, {DispPrik::kMinute, "00"},
                                                  {DispPrik::kDay, "03"},  {DispPrik::kMonth, "04"},
                                                  {DispPrik::kYear, "25"}};
    for (const auto& [id, text] : fields) EXPECT_EQ(wt::TextOf(*wt::FindControl(d, id)), text) << id;
    // No template is chosen yet, so there is nothing to issue or preview, and no order is stored
    // that could be cancelled.
    for (const int id : {DispPrik::kIssue, DispPrik::kPreview, DispPrik::kPaneSwitch, DispPrik::kCancelLast})
      EXPECT_FALSE(wt::FindControl(d, id)->IsWindowEnabled()) << id;
    EXPECT_TRUE(d.Editor()->GetText().empty());
    EXPECT_TRUE(d.Tree()->IsWindowVisible());
    EXPECT_FALSE(d.StationList()->IsWindowVisible());
    // The tree: the root and two titles, icons 5, 7/8 and 6.
    TTreeMenu& tree = *d.Tree();
    EXPECT_EQ(tree.GetCount(), 3);
    // The first entry has a text between braces and shows the text icons; its sibling has none and
    // shows the title icon.
    const wl::HTREEITEM first = tree.GetChild(tree.GetRoot());
    wl::TVITEM item;
    item.hItem = first;
    ASSERT_TRUE(tree.GetItem(item));
    EXPECT_EQ(item.iImage, TTreeMenu::kTextIcon);
    EXPECT_EQ(item.iSelectedImage, TTreeMenu::kTextSelectedIcon);
    item.hItem = tree.GetNextSibling(first);
    ASSERT_TRUE(tree.GetItem(item));
    EXPECT_EQ(item.iImage, TTreeMenu::kTitleIcon);
    item.hItem = tree.GetRoot();
    ASSERT_TRUE(tree.GetItem(item));
    EXPECT_EQ(item.iImage, TTreeMenu::kRootIcon);
    EXPECT_EQ(tree.TemplateText(tree.GetRoot()), nullptr);
    // The four icons are the pack's own (not its cursors of the same ids).
    const wl::TImageList* images = tree.GetImageList();
    ASSERT_NE(images, nullptr);
    ASSERT_EQ(images->GetImageCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(images->IsEmptyImage(i)) << "icon " << i + 5;
    const wl::TLangPack* pack = LanguageModule()->Pack();
    ASSERT_NE(pack, nullptr);
    // Id 6 names both an icon and a picture in the pack, and the two must lead to different files.
    EXPECT_NE(pack->IconPath(6), pack->PicturePath(6));
  });
}

TEST_F(OrderDialogTest, AChosenTemplateFillsItsCodesAndColoursItsFields) {
  Run([](DispPrik& d) {
    ChooseFirstOrder(d);
    // Searching backwards from position 0 can match at the very start alone, so a result of 0
    // means "begins with". The exclamation mark that ends the template's line is not in the
    // editor's text.
    const std::string text = d.Editor()->GetText();
    // 10:59 and a minute: the hour code 11, the minute code 00.
    EXPECT_EQ(text.rfind("Закрыть путь <номер ?> в 11:00\r\n", 0), 0u) << Utf8(text);
    EXPECT_NE(text.find("Передал ДНЦ "), std::string::npos) << "the suffix after the template";
    const DsprSettings& s = DsprSettingsInstance();
    // One letter is one byte here, so string offsets serve as editor positions: the bracket is at
    // 13, the field's first letter at 14, the mark at 20 and the closing bracket at 21.
    const int bracket = static_cast<int>(text.find('<'));
    EXPECT_EQ(d.Editor()->GetCharFormatAt(bracket).color, s.bracketColor);
    EXPECT_EQ(d.Editor()->GetCharFormatAt(bracket + 1).color, s.fieldColor);
    EXPECT_EQ(d.Editor()->GetCharFormatAt(static_cast<int>(text.find('?'))).color, s.markColor);
    EXPECT_EQ(d.Editor()->GetCharFormatAt(static_cast<int>(text.find('>'))).color, s.bracketColor);
    EXPECT_EQ(d.Editor()->GetCharFormatAt(0).color, s.textColor);
    for (const int id : {DispPrik::kIssue, DispPrik::kPreview, DispPrik::kPaneSwitch, DispPrik::kNumberPicker})
      EXPECT_TRUE(wt::FindControl(d, id)->IsWindowEnabled()) << id;

    // A double click on black text does nothing; on the field's word it
    // deletes the word.
    wl::TRichEdit& editor = *d.Editor();
    // Position 2 lies in the first word, outside the brackets, where the text must stay as it is.
    ASSERT_TRUE(wt::DoubleClickRichEdit(editor, 2));
    EXPECT_EQ(editor.GetText(), text);
    // Two past the bracket is the second letter of the field's word. The word goes, while its
    // space, the mark and the brackets stay, leaving "< ?>".
    ASSERT_TRUE(wt::DoubleClickRichEdit(editor, bracket + 2));
    EXPECT_EQ(editor.GetText().rfind("Закрыть путь < ?>", 0), 0u) << Utf8(editor.GetText());

    // Tab, Insert and Shift with a key go nowhere.
    const std::string before = editor.GetText();
    // From an empty selection at the start, Shift with the right arrow would normally select one
    // character, so equal ends prove that the key was swallowed.
    editor.SetSelection(0, 0);
    EXPECT_TRUE(wt::PressRichEditKey(editor, wl::VK_TAB, false));
    EXPECT_TRUE(wt::PressRichEditKey(editor, 0x27, true));
    int start = -1, end = -1;
    editor.GetSelection(start, end);
    EXPECT_EQ(start, end) << "Shift with an arrow selects nothing";
    EXPECT_EQ(editor.GetText(), before);
  });
}

TEST_F(OrderDialogTest, AChosenStationGoesInFrontOfTheMarksInTheFieldColour) {
  Run([](DispPrik& d) {
    ChooseFirstOrder(d);
    // The station is put into the list by hand, and StationChosen is called directly to do what a
    // choice in the list leads to.
    d.StationList()->InsertString("Березино", 0);
    d.StationList()->SetSelIndex(0);
    d.StationChosen();
    const std::string text = d.Editor()->GetText();
    EXPECT_EQ(text.rfind("Закрыть путь <номер Березино ?>", 0), 0u) << Utf8(text);
    const DsprSettings& s = DsprSettingsInstance();
    // The name begins at 20 and has eight letters, so name + 8 is the space inserted with it, at
    // 28, and the mark moves from 20 to 29.
    const int name = static_cast<int>(text.find("Березино"));
    EXPECT_EQ(d.Editor()->GetCharFormatAt(name).color, s.fieldColor);
    EXPECT_EQ(d.Editor()->GetCharFormatAt(name + 8).color, s.fieldColor) << "its space";
    EXPECT_EQ(d.Editor()->GetCharFormatAt(static_cast<int>(text.find('?'))).color, s.markColor);

    // The pane switch shows the list; it goes back to the tree.
    d.CmPaneSwitch();
    EXPECT_TRUE(d.StationListShown());
    EXPECT_EQ(wt::TextOf(*wt::FindControl(d, DispPrik::kPaneCaption)), Utf8(Text(kTextOrderStationsPane)));
    d.CmPaneSwitch();
    EXPECT_FALSE(d.StationListShown());
    EXPECT_TRUE(d.Tree()->IsWindowVisible());
  });
}

TEST_F(OrderDialogTest, IssuingStoresTheHeadingAndTheTextAndAdvancesTheNumber) {
  const int year = 25;
  Run([&](DispPrik& d) {
    ChooseFirstOrder(d);
    // The values have no leading zeros, yet the stored heading must read 09:05 03.04.25. They also
    // differ from the clock and from the 11:00 in the text, so each time can be told from the
    // others below.
    const std::pair<int, const char*> fields[] = {{DispPrik::kHour, "9"}, {DispPrik::kMinute, "5"},
                                                  {DispPrik::kDay, "3"},  {DispPrik::kMonth, "4"},
                                                  {DispPrik::kYear, "25"}};
    for (const auto& [id, text] : fields) SetField(d, id, text);
    PickNumber(d, 12);
    EXPECT_EQ(wt::TextOf(*wt::FindControl(d, DispPrik::kNumber)), Utf8("№ 12")) << "the picker's top row";

    // A cancelled confirmation stores nothing and keeps the number.
    ConfirmWith([](wl::TWindow& w) { EXPECT_TRUE(wt::Click(w, wl::IDCANCEL)); });
    d.CmIssue();
    EXPECT_FALSE(fs::exists(Orders()));
    EXPECT_EQ(d.PickedNumber(), 12);

    ConfirmWith([](wl::TWindow& w) {
      // The confirmation opens with the clock's time, 10:59, and not with the order's time of
      // 09:05. The typed 09:07 then replaces it.
      EXPECT_EQ(wt::TextOf(*wt::FindControl(w, 101)), "10:59");
      auto* edit = dynamic_cast<wl::TEdit*>(wt::FindControl(w, 101));
      edit->SetText("09:07");
      EXPECT_TRUE(wt::Click(w, wl::IDOK));
    });
    d.CmIssue();
    EXPECT_EQ(d.PickedNumber(), 13);
    EXPECT_TRUE(wt::FindControl(d, DispPrik::kCancelLast)->IsWindowEnabled());
  });
  // Read back after the dialog has closed, so the checks see what is on the disk.
  const std::optional<DsprOrderRecord> last = ReadLastOrder(Orders());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->number, 12);
  // The record's time comes from the typed fields, while its confirmed time is kept apart as text.
  EXPECT_EQ(last->time, GameTime(2000 + year, 4, 3, 9, 5));
  EXPECT_STREQ(last->confirmTime, "09:07");
  const std::string text = OrderText(*last);
  // The text still says 11:00, because the codes were filled when the template was chosen and
  // later changes to the fields leave them alone. Dropping the brackets and the mark from "<номер
  // ?>" keeps its inner space, hence the two spaces before "в".
  EXPECT_EQ(text.rfind("09:05 03.04.25  № 12\r\nЗакрыть путь номер  в 11:00\r\n", 0), 0u) << Utf8(text);
  EXPECT_EQ(text.find_first_of("<>?"), std::string::npos);
  // The author is compared with the first 48 characters of the substitute text.
  EXPECT_EQ(OrderAuthor(*last), Text(kTextOrderNoDispatcher).substr(0, 48)) << "no duty-shift component";
  // Loading into fresh defaults shows that the advanced number was saved and not just shown in the
  // picker.
  DsprSettings saved = DefaultDsprSettings("");
  LoadDsprSettings(saved, "");
  EXPECT_EQ(saved.nextNumber, 13);
}

TEST_F(OrderDialogTest, TheKeysDownAndEnterIssueTheFirstOrder) {
  bool confirmed = false;
  Run([&](DispPrik& d) {
    // The hook must be in place before Enter is handled, since the confirmation opens while the
    // messages are being pumped. Its own Enter is queued and is taken by the confirmation's loop.
    ConfirmWith([&](wl::TWindow& w) {
      confirmed = true;
      wt::QueueKey(*wt::FindControl(w, 101), wl::VK_RETURN);
    });
    // Down moves from the root to the first order, and this alone fills the editor, without a
    // click.
    wt::QueueKey(*d.Tree(), 0x28);  // Down
    wt::Pump();
    EXPECT_FALSE(d.Editor()->GetText().empty()) << "the first order shows";
    wt::QueueKey(*d.Tree(), wl::VK_RETURN);
    wt::Pump();
    wt::Pump();
  });
  EXPECT_TRUE(confirmed);
  ASSERT_TRUE(ReadLastOrder(Orders()));
}

TEST_F(OrderDialogTest, FieldsOutsideTheirRangesShowTheirBoxAndStoreNothing) {
  struct Case {
    int id;
    const char* text;
    uint32_t box;
  } const cases[] = {{DispPrik::kHour, "24", kTextOrderBadTime},
                     {DispPrik::kMinute, "60", kTextOrderBadTime},
                     {DispPrik::kDay, "32", kTextOrderBadDate}};
  Run([&](DispPrik& d) {
    ChooseFirstOrder(d);
    // No confirmation may open for refused fields. Should one open, it is recorded as a failure
    // and closed, so that the test does not hang in its loop.
    ConfirmWith([](wl::TWindow& w) { ADD_FAILURE() << "no confirmation for refused fields"; w.Destroy(wl::IDCANCEL); });
    for (const Case& c : cases) {
      // Good values are put back before each case. Otherwise the hour 24 of the first case would
      // still stand when the minute 60 is tried, and the box and focus could belong to the wrong
      // field.
      d.ShowOrderTime(GameTime(2025, 4, 3, 9, 5));
      SetField(d, c.id, c.text);
      wt::BoxLog().clear();
      d.CmIssue();
      ASSERT_EQ(wt::BoxLog().size(), 1u) << c.text;
      EXPECT_EQ(wt::BoxLog()[0].text, Utf8(Text(c.box))) << c.text;
      EXPECT_EQ(wt::BoxLog()[0].caption, Utf8(Text(kTextOrderDateCaption)));
      // The refused field has the focus with its whole text selected.
      auto* field = dynamic_cast<wl::TEdit*>(wt::FindControl(d, c.id));
      wt::Pump();
      EXPECT_TRUE(wt::HasFocus(*field)) << c.text;
      int start = -1, end = -1;
      field->GetSelection(start, end);
      EXPECT_EQ(start, 0) << c.text;
      // Each of the typed texts has two characters, so 0 to 2 is the whole field.
      EXPECT_EQ(end, 2) << c.text;
    }
  });
  EXPECT_FALSE(fs::exists(Orders()));
}

TEST_F(OrderDialogTest, AFailedStoreIsReportedAndKeepsTheNumber) {
  // The orders folder is a file: the orders file cannot be made.
  dir_.Write("blocked", "x");
  DsprSettings s = DefaultDsprSettings("");
  std::strncpy(s.templatePath, templates_.c_str(), sizeof s.templatePath - 1);
  // With a plain file in the folder's place, any path below it is impossible to create, whatever
  // rights the test runs with.
  const std::string folder = (dir_ / "blocked").string() + "/";
  std::strncpy(s.ordersFolder, folder.c_str(), sizeof s.ordersFolder - 1);
  ASSERT_TRUE(SaveDsprSettings(s));
  Run([&](DispPrik& d) {
    ChooseFirstOrder(d);
    d.ShowOrderTime(GameTime(2025, 4, 3, 9, 5));
    ConfirmWith([](wl::TWindow& w) { EXPECT_TRUE(wt::Click(w, wl::IDOK)); });
    wt::BoxLog().clear();
    d.CmIssue();
    ASSERT_EQ(wt::BoxLog().size(), 1u);
    // The box must name the path, so that the user can see which folder is at fault.
    EXPECT_NE(wt::BoxLog()[0].text.find("blocked"), std::string::npos) << wt::BoxLog()[0].text;
    EXPECT_EQ(d.PickedNumber(), 1);
    EXPECT_FALSE(wt::FindControl(d, DispPrik::kCancelLast)->IsWindowEnabled());
  });
}

TEST_F(OrderDialogTest, AfterNumber998TheNumbersBeginAgainAt1) {
  // 998 is the highest number: the settings dialog refuses 999, and issuing 998 leads on to 1,
  // both in the picker and in the saved settings.
  WriteSettings(templates_, 998);
  Run([&](DispPrik& d) {
    EXPECT_EQ(d.PickedNumber(), 998);
    ChooseFirstOrder(d);
    d.ShowOrderTime(GameTime(2025, 4, 3, 9, 5));
    ConfirmWith([](wl::TWindow& w) { EXPECT_TRUE(wt::Click(w, wl::IDOK)); });
    d.CmIssue();
    EXPECT_EQ(d.PickedNumber(), 1);
  });
  EXPECT_EQ(ReadLastOrder(Orders())->number, 998);
  DsprSettings saved = DefaultDsprSettings("");
  LoadDsprSettings(saved, "");
  EXPECT_EQ(saved.nextNumber, 1);
}

TEST_F(OrderDialogTest, CancellingTheLastOrderMarksItAndDisablesTheButtonUntilTheNextOrder) {
  // The order is stored before the dialog opens, so the cancel button is enabled from the start
  // without anything being issued.
  ASSERT_TRUE(AppendOrder(Orders(), GameTime(2025, 4, 3, 9, 0), "09:01", 4, "Иванов", "Открыть путь"));
  Run([&](DispPrik& d) {
    ASSERT_TRUE(wt::FindControl(d, DispPrik::kCancelLast)->IsWindowEnabled());
    // The first answer is No, which must leave the record untouched; the same command is then
    // repeated with Yes.
    boxAnswer_ = [](const wt::BoxRecord&) { return wl::IDNO; };
    d.CmCancelLast();
    EXPECT_EQ(ReadLastOrder(Orders())->cancelled, 0) << "No keeps the order";
    boxAnswer_ = [](const wt::BoxRecord&) { return wl::IDYES; };
    d.CmCancelLast();
    EXPECT_FALSE(wt::FindControl(d, DispPrik::kCancelLast)->IsWindowEnabled());
    ChooseFirstOrder(d);
    d.ShowOrderTime(GameTime(2025, 4, 3, 9, 5));
    ConfirmWith([](wl::TWindow& w) { EXPECT_TRUE(wt::Click(w, wl::IDOK)); });
    d.CmIssue();
    EXPECT_TRUE(wt::FindControl(d, DispPrik::kCancelLast)->IsWindowEnabled()) << "the next order";
  });
  const std::vector<DsprOrderRecord> all = QueryOrders(Orders(), 1, 0, 0, 0, "");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].cancelled, 1);
  // Cancelling keeps the order in the file and adds the note behind its text.
  EXPECT_EQ(OrderText(all[0]), "Открыть путь" + Text(kTextOrderCancelledNote));
  // The newest order decides: the second one is not cancelled, although the first one is.
  EXPECT_TRUE(LastOrderOpen());
}

TEST_F(OrderDialogTest, TheConfirmationTakesTwoDigitsAColonAndTwoDigits) {
  struct Case {
    // The shape alone counts, not the range, so 99:99 is taken. A dot for the colon or a missing
    // digit is refused with one box.
    const char* typed;
    bool taken;
  } const cases[] = {{"99:99", true}, {"09:30", true}, {"0930", false}, {"09.30", false}, {"09:3", false}};
  for (const Case& c : cases) {
    wt::BoxLog().clear();
    std::string confirmed;
    int answer = 0;
    wt::SetModalHook([&](wl::TWindow& w) {
      if (!w.IsWindow()) return;
      dynamic_cast<wl::TEdit*>(wt::FindControl(w, 101))->SetText(c.typed);
      EXPECT_TRUE(wt::Click(w, wl::IDOK));
      // After a refusal the confirmation is still open and has to be cancelled, or Execute would
      // not return. Its confirmed text is then empty.
      if (w.IsWindow()) EXPECT_TRUE(wt::Click(w, wl::IDCANCEL));
    });
    TDsprTimeConfirmation dialog(nullptr);
    answer = dialog.Execute();
    confirmed = dialog.Confirmed();
    EXPECT_EQ(answer == wl::IDOK, c.taken) << c.typed;
    EXPECT_EQ(confirmed, c.taken ? c.typed : "") << c.typed;
    EXPECT_EQ(wt::BoxLog().size(), c.taken ? 0u : 1u) << c.typed;
  }
  // The edit's own check is looser than the one behind OK: it lets unfinished text and a dot
  // through while typing, but no letters.
  EXPECT_TRUE(TDsprTimeEdit::Accepted("09:3."));
  EXPECT_FALSE(TDsprTimeEdit::Accepted("9a"));
}

TEST_F(OrderDialogTest, TheJournalListsItsEntriesAndARangeBackwardsStaysInTheQuery) {
  // Both orders, at 09:00 and 09:30, lie within the shift of 08:00 to 20:00 that the query offers
  // at 10:59.
  ASSERT_TRUE(AppendOrder(Orders(), GameTime(2025, 4, 3, 9, 0), "09:01", 4, "Иванов", "Первый"));
  ASSERT_TRUE(AppendOrder(Orders(), GameTime(2025, 4, 3, 9, 30), "09:31", 5, "Петров", "Второй"));
  Run([&](DispPrik& d) {
    // The query: a range backwards is refused and the dialog stays; then
    // the default shift (08:00 .. 20:00) is listed.
    int errors = 0;
    wt::SetModalHook([&](wl::TWindow& w) {
      auto* q = dynamic_cast<gdspr*>(&w);
      if (!q || !w.IsWindow()) return;
      auto* from = dynamic_cast<wl::TDateTimePicker*>(wt::FindControl(w, 101));
      SYSTEMTIME start{}, end{};
      from->GetTime(start);
      dynamic_cast<wl::TDateTimePicker*>(wt::FindControl(w, 102))->GetTime(end);
      EXPECT_EQ(start.wHour, 8);
      EXPECT_EQ(end.wHour, 20);
      // The third value is the weekday, so this is 3 April, 21:00, one hour after the end of the
      // range.
      from->SetTime(SYSTEMTIME{2025, 4, 0, 3, 21, 0, 0, 0});
      wt::BoxLog().clear();
      EXPECT_TRUE(wt::Click(w, 111));
      errors = static_cast<int>(wt::BoxLog().size());
      EXPECT_TRUE(w.IsWindow());
      // The start goes back to 08:00, so the second click is accepted and closes the query, and
      // CmJournal can return.
      from->SetTime(start);
      EXPECT_TRUE(wt::Click(w, 111));
    });
    d.CmJournal();
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(d.JournalMode());
    const std::string text = d.Editor()->GetText();
    const std::string dashes(30, '-');
    size_t count = 0;
    // The search moves on by one character, so a run of 31 dashes would count twice. A count of 2
    // means two entries, each with a rule of exactly 30 dashes.
    for (size_t at = text.find(dashes); at != std::string::npos; at = text.find(dashes, at + 1)) ++count;
    EXPECT_EQ(count, 2u) << Utf8(text);
    EXPECT_LT(text.find("Первый"), text.find("Второй"));
    for (const int id : {DispPrik::kIssue, DispPrik::kPreview, DispPrik::kPaneSwitch})
      EXPECT_FALSE(wt::FindControl(d, id)->IsWindowEnabled()) << id;
  });
}

TEST_F(OrderDialogTest, ThePreviewShowsPageOneOfTheEnlargedPrintoutInPlaceOfTheDialog) {
  testsupport::TempFolder out("vel-order-print");
  // The printer source's lambda captures nothing, so it reaches the printer through a static
  // pointer. The owner is declared outside Run and so outlives the dialog that prints with it.
  static wl::TPrinter* s_printer = nullptr;
  std::unique_ptr<wl::TPrinter> printer;
  Run([&](DispPrik& d) {
    // The printer is made once the toolkit is up.
    printer = wl::TPrinter::ToFile((out / "preview.pdf").string(), false);
    s_printer = printer.get();
    SetOrderPrinterSource([] { return s_printer; });
    ChooseFirstOrder(d);
    bool seen = false;
    wt::SetModalHook([&](wl::TWindow& w) {
      auto* preview = dynamic_cast<TDSPRPreviewWin*>(&w);
      if (!preview || !w.IsWindow()) return;
      seen = true;
      EXPECT_FALSE(d.IsWindowVisible()) << "the preview stands in place of the dialog";
      EXPECT_EQ(w.GetCaption(), Text(kTextOrderPreviewCaption));
      ASSERT_NE(preview->Page(), nullptr);
      EXPECT_EQ(preview->Page()->PageNumber(), 1);
      EXPECT_GT(wl::PrintingCount(), 0);
      // The close is posted, not carried out inside the hook, so the preview handles it in its own
      // loop and CmPreview returns.
      w.PostMessage(wl::WM_CLOSE);
    });
    d.CmPreview();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(d.IsWindowVisible());
  });
}

// What the settings test does inside the settings dialog.
void SettingsActions(DispPrik& d, NastrDispPrik& n, const std::string& other) {
  wl::TWindow& w = n;
  // The default colour for the field button gives red back.
  auto* field = dynamic_cast<wl::ColorButton*>(wt::FindControl(w, 105));
  // The colour popup opens inside this call and is answered by the test's modal hook, which asks
  // for the default colour. Both the dialog's working copy and the button must then show red.
  n.CmFieldColor();
  EXPECT_EQ(n.Copy().fieldColor, wl::Rgb(255, 0, 0));
  EXPECT_EQ(field->GetBkColor(), wl::Rgb(255, 0, 0));

  // The file dialog is answered with the other template file, but the choice takes effect on
  // saving: the tree keeps its three items through the refused attempts below.
  wt::SetFileDialogHook([other](const wt::FileDialogRecord&) { return std::optional<std::string>(other); });
  n.CmTemplateFile();
  wt::SetFileDialogHook(nullptr);
  // Accepted numbers run from 1 to 998, so an empty field, 0 and 999 are each refused with one
  // box.
  for (const char* typed : {"", "0", "999"}) {
    dynamic_cast<wl::TEdit*>(wt::FindControl(w, 111))->SetText(typed);
    wt::BoxLog().clear();
    EXPECT_TRUE(wt::Click(w, 119));
    EXPECT_EQ(wt::BoxLog().size(), 1u) << typed;
    EXPECT_EQ(d.Tree()->GetCount(), 3) << "nothing saved for " << typed;
  }
  dynamic_cast<wl::TEdit*>(wt::FindControl(w, 111))->SetText("15");
  EXPECT_TRUE(wt::Click(w, 119));
  EXPECT_TRUE(w.IsWindow()) << "the settings stay open";
  // The new file gives a root and three titles, and the open order dialog shows them without being
  // restarted.
  EXPECT_EQ(d.Tree()->GetCount(), 4) << "the new templates at once";
  EXPECT_EQ(d.PickedNumber(), 15);
  EXPECT_TRUE(wt::Click(w, wl::IDCANCEL));
}

TEST_F(OrderDialogTest, SavingTheSettingsReloadsTheTreeAndANumberOutsideItsRangeIsRefused) {
  // One entry more than the usual templates, so the item count tells which file the tree was built
  // from: 3 before saving, 4 after.
  const std::string other = dir_.Write("other.txt", "Другие\r\n*Один\r\n{\r\nТекст\r\n}\r\n*Два\r\n*Три\r\n");
  Run([&](DispPrik& d) {
    EXPECT_EQ(d.Tree()->GetCount(), 3);
    // One hook for both modal windows: replacing a hook from inside it
    // would end the running one.
    wl::TWindow* settings = nullptr;
    wt::SetModalHook([&](wl::TWindow& p) {
      if (!dynamic_cast<wl::TColorChoicePopup*>(&p) || !p.IsWindow() || !settings) {
        if (dynamic_cast<NastrDispPrik*>(&p) && p.IsWindow()) {
          // Set before SettingsActions, because that opens the colour popup, which enters this
          // same hook again and needs the window to send its messages to.
          settings = &p;
          SettingsActions(d, *dynamic_cast<NastrDispPrik*>(&p), other);
        }
        return;
      }
      // A previewed colour is not a choice: the field colour must end up red and not stay at 1, 2,
      // 3.
      settings->SendMessage(wl::kColorPopupPreview, wl::Rgb(1, 2, 3), 0);
      settings->SendMessage(wl::kColorPopupChosen, wl::TColorChoicePopup::kDefaultColor, 0);
      settings->SendMessage(wl::kColorPopupChosen, 0x80000001u, 0);  // ignored
      p.Destroy(0);
    });
    d.CmSettings();
  });
  // The settings dialog was closed with Cancel after saving, and what was saved must still be
  // there.
  DsprSettings saved = DefaultDsprSettings("");
  LoadDsprSettings(saved, "");
  EXPECT_EQ(saved.nextNumber, 15);
  EXPECT_EQ(saved.fieldColor, wl::Rgb(255, 0, 0));
  EXPECT_STREQ(saved.templatePath, other.c_str());
}

}  // namespace

// The dialog opens on the rectangle of the program's position store, keeps
// the one it is closed on there, and switches the keyboard to Russian.
TEST_F(OrderDialogTest, TheDialogOpensWhereItWasLeftAndSwitchesTheKeyboardToRussian) {
  InstallDialogPlacementStore();
  const std::string name = Text(kTextOrderDialogPlacement);
  ASSERT_FALSE(name.empty());
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::CurrentUser, DialogPosition::kKey, key), plat::RegOk);
  // The stored rectangle is seeded by hand, so the first opening is checked apart from the
  // dialog's own saving, which the second opening covers.
  ASSERT_EQ(key.SetValue(name, plat::RegValue{plat::RegType::None, DialogPosition::FormatRect(wl::TRect(40, 50, 840, 650))}),
            plat::RegOk);
  plat::RegKey preload;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::CurrentUser, "Keyboard Layout\\Preload", preload), plat::RegOk);
  // The preload list holds US English first and Russian second, so the Russian layout is there to
  // switch to.
  ASSERT_EQ(preload.SetString("1", "00000409"), plat::RegOk);
  ASSERT_EQ(preload.SetString("2", "00000419"), plat::RegOk);
  // The active layout outlasts this test, so it is kept here and put back at the end. Starting
  // from English makes the switch to Russian visible.
  const uint32_t layoutBefore = plat::ActiveKeyboardLayout();
  ASSERT_TRUE(plat::ActivateKeyboardLayout(0x409));

  Run([](DispPrik& d) {
    EXPECT_EQ(d.GetWindowRect(), wl::TRect(40, 50, 840, 650));
    EXPECT_EQ(plat::ActiveKeyboardLayout(), kOrderKeyboardLayout);
    d.MoveWindow(wl::TRect(60, 70, 900, 700));
    wt::Pump();
  });
  EXPECT_EQ(DialogPosition(name.c_str()).GetRect(), wl::TRect(60, 70, 900, 700));
  Run([](DispPrik& d) { EXPECT_EQ(d.GetWindowRect(), wl::TRect(60, 70, 900, 700)); });

  plat::ActivateKeyboardLayout(layoutBefore != 0 ? layoutBefore : 0x409);
}
