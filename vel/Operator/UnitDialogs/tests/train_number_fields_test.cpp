// The train number fields' base dialog on the sample model, offscreen: the
// fields read into and shown from the train number record, and the check
// of a new number against the units of the record store.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Trn_window/ChangePeNumDlg.h"
#include "placed_units.h"
#include "platform/codepage.h"
#include "sample_model.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

// The dialog under test, made without a parent on the kDialogTrainIdentify resource; its template
// has to hold the number field and the edits 777, 101 and 102, which every test here reaches by
// id.
class NumberFields : public CChangePeNumDlg {
 public:
  NumberFields() : CChangePeNumDlg(nullptr, wl::TResId(kDialogTrainIdentify)) {}
};

class TrainNumberFieldsTest : public ::testing::Test {
 protected:
  // dialog_ is constructed with the fixture, before any model is loaded; only its window is made
  // here, last, once model, language and toolkit are up.
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    LoadLanguage(25);
    wl::EnsureToolkit();
    wl::testing::BoxLog().clear();
    // Every message box is answered with OK at once, so a refusal by CheckTrainNumber does not
    // wait for an operator and can be read from BoxLog afterwards.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
    ASSERT_TRUE(dialog_.Create());
  }
  // The window goes first, while the record store is still open. The working directory is changed
  // last, so that the process does not stand inside dir_ when the fixture's members are destroyed.
  void TearDown() override {
    if (dialog_.IsWindow()) dialog_.Destroy(wl::IDCANCEL);
    wl::testing::Pump();
    wl::testing::SetMessageBoxHook(nullptr);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  // The id must name an edit of dialog_, since the reference is taken straight from the cast.
  wl::TEdit& Field(int id) { return *dynamic_cast<wl::TEdit*>(wl::testing::FindControl(dialog_, id)); }
  void Fill(const char* number, const char* a, const char* b, const char* c) {
    Field(CChangePeNumDlg::kNumberField).SetText(number);
    Field(777).SetText(a);
    Field(101).SetText(b);
    Field(102).SetText(c);
  }
  // Joins the four texts in the order Fill sets them; an empty field leaves its bars side by side,
  // so four empty fields give "|||".
  std::string Fields() {
    return Field(CChangePeNumDlg::kNumberField).GetText() + "|" + Field(777).GetText() + "|" + Field(101).GetText() +
           "|" + Field(102).GetText();
  }

  testsupport::TempFolder dir_{"train-number-fields"};
  NumberFields dialog_;
};

TEST_F(TrainNumberFieldsTest, TheFieldsReadIntoTheRecord) {
  struct Case {
    const char *number, *a, *b, *c;
    int32_t readNumber;
    const char* index;
  } cases[] = {
      {"2001", "12", "3", "45", 2001, "0012 003 0045"},
      {"", "", "", "", 0, "0000 000 0000"},
      {"7", "1234", "567", "8901", 7, "1234 567 8901"},
      {"x", "ab", "", "9", 0, "0000 000 0009"},
  };
  // The index parts are padded with zeros to 4, 3 and 4 digits and joined by blanks: 12, 3 and 45
  // give "0012 003 0045". A field that is empty or holds no digits reads as 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Fill(c.number, c.a, c.b, c.c);
    const TrainNumberRecord r = dialog_.ReadTrainRecord();
    EXPECT_EQ(r.number, c.readNumber);
    // The length is bounded by the array, so a record without a terminator fails the comparison
    // instead of being read past its end.
    EXPECT_EQ(std::string(r.index, strnlen(r.index, sizeof r.index)), c.index);
    EXPECT_EQ(r.index[sizeof r.index - 1], '\0');
  }
}

TEST_F(TrainNumberFieldsTest, TheRecordShowsInTheFieldsAsFarAsItsSeparatorsGo) {
  struct Case {
    int32_t number;
    const char* index;
    bool zeroFill;
    const char* shown;  // number|777|101|102, over fields emptied first
  } cases[] = {
      {2001, "1234 567 8901", false, "2001|1234|567|8901"},
      {2001, "1234-567-8901", false, "2001|1234|567|8901"},
      {2001, "1234-567 8901", false, "2001|1234|567|8901"},
      {2001, "12345678901", false, "2001|||"},
      {0, "1234 567", true, "|1234||"},
      {0, "", true, "|0000|000|0000"},
      {0, "", false, "|||"},
      // Longer parts are cut to what the fields hold.
      {5, "123456-78901-2", false, "5|1234|789|2"},
      {5, "1-2-345678", false, "5|1|2|3456"},
      {5, "a b c", false, "5|a|b|c"},
  };
  // "1234 567" has a single separator, so only 1234 is shown, and zeroFill does not fill the other
  // two fields. With an empty index zeroFill gives 0000, 000 and 0000. The number 0 leaves its
  // field empty either way.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Fill("", "", "", "");
    TrainNumberRecord r;
    CChangePeNumDlg::InitTrainRecord(r, c.number, c.index);
    dialog_.ShowTrainRecord(r, c.zeroFill);
    EXPECT_EQ(Fields(), c.shown);
  }
  // The record keeps at most 14 characters of a longer index.
  TrainNumberRecord r;
  // The first 14 characters are the 13 of the index and the blank after it, hence the trailing
  // blank expected below.
  CChangePeNumDlg::InitTrainRecord(r, 1, "1234 567 8901 and more");
  EXPECT_EQ(std::string(r.index), "1234 567 8901 ");
  CChangePeNumDlg::InitTrainRecord(r, 1, nullptr);
  EXPECT_EQ(std::string(r.index), "");
}

// A number a unit of the store carries is taken; 0 is refused only where a
// number is required; either refusal shows its box with the caption 12821.
TEST_F(TrainNumberFieldsTest, ATakenOrMissingNumberIsRefusedWithItsBox) {
  // This unit is what makes 2001 a taken number; 2002 stays free.
  Place(2001, 0, 500, 1);
  struct Case {
    const char* number;
    bool required;
    bool refused;
    uint32_t text;
  } cases[] = {
      {"2001", false, true, kTextTrainNumberTaken}, {"2002", true, false, 0},
      {"", true, true, kTextTrainNumberWrong},     {"0", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // Cleared for each case, so that the count of one box below belongs to this case alone.
    wl::testing::BoxLog().clear();
    Fill(c.number, "1", "2", "3");
    EXPECT_EQ(dialog_.CheckTrainNumber(c.required), c.refused);
    if (!c.refused) {
      EXPECT_TRUE(wl::testing::BoxLog().empty());
      continue;
    }
    ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
    EXPECT_EQ(wl::testing::BoxLog()[0].text, plat::ToUtf8(ResourceText(c.text).narrow));
    EXPECT_EQ(wl::testing::BoxLog()[0].caption, plat::ToUtf8(ResourceText(kTextTrainNumberCaption).narrow));
    EXPECT_EQ(wl::testing::BoxLog()[0].type, 0x40040u);
  }
  // Read-only stays on through both loops: the fields still report enabled after
  // EnableFields(true), so the two states are independent.
  dialog_.SetFieldsReadOnly(true);
  dialog_.EnableFields(false);
  for (int id : {CChangePeNumDlg::kNumberField, 777, 101, 102}) EXPECT_FALSE(Field(id).IsWindowEnabled()) << id;
  dialog_.EnableFields(true);
  for (int id : {CChangePeNumDlg::kNumberField, 777, 101, 102}) EXPECT_TRUE(Field(id).IsWindowEnabled()) << id;
}

}  // namespace
