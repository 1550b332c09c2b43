// Edit validators: the typing check, the check when the dialog closes, and
// the range validator's box in the program's language.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test_support.h"
#include "testsupport/support.h"
#include "wl/dialog.h"
#include "wl/msgbox.h"
#include "wl/rangevalidatorrus.h"

namespace {

using namespace wl;
using wltest::U8;

constexpr const char8_t* kPack = u8R"(<?xml version="1.0" encoding="UTF-8"?>
<langpack language="1049">
  <dialog id="300" caption="Число" font="DejaVu Sans" size="8" x="0" y="0" width="160" height="60" style="popup caption">
    <control id="101" class="edit" x="4" y="4" width="60" height="12" text="" style="tabstop"/>
    <control id="1" class="button" x="4" y="30" width="40" height="14" text="OK" style="defpush tabstop"/>
    <control id="2" class="button" x="50" y="30" width="40" height="14" text="Отмена" style="push tabstop"/>
  </dialog>
</langpack>
)";

class NumberDialog : public TDialog {
 public:
  explicit NumberDialog(TModule* m) : TDialog(nullptr, TResId(300), m), edit(new TEdit(this, 101, 0, m)) {}
  TEdit* edit;  // the dialog deletes it
};

class ValidatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wltest::UsePacks(wltest::RealPacks());
    module_ = std::make_unique<TModule>("number", folder_.Write("number.xml", U8(kPack)), false);
    ASSERT_TRUE(module_->IsLoaded());
    wt::BoxLog().clear();
    wt::BeepLog().clear();
    wt::SetMessageBoxHook([](const wt::BoxRecord&) { return IDOK; });
  }
  void TearDown() override {
    wt::SetMessageBoxHook(nullptr);
    SetLanguageByName("русский");
  }

  // Types `text` into a fresh dialog's edit under `validator` and presses
  // OK; true when the dialog closed.
  bool TypeAndPressOk(TValidator* validator, const std::string& textUtf8, std::string* shown = nullptr) {
    NumberDialog d(module_.get());
    d.edit->SetValidator(validator);
    EXPECT_TRUE(d.Create());
    d.edit->SetTextUtf8(textUtf8);
    EXPECT_TRUE(wt::Click(d, IDOK));
    wt::Pump();
    if (shown) *shown = d.IsWindow() ? wt::TextOf(*d.edit) : std::string();
    const bool closed = !d.IsWindow();
    if (!closed) {
      editHandle_ = d.edit->GetHandle();
      d.Destroy(IDCANCEL);
    }
    return closed;
  }

  testsupport::TempFolder folder_{"vel-wl-validator"};
  std::unique_ptr<TModule> module_;
  THandle editHandle_ = kNoHandle;
};

TEST_F(ValidatorTest, ARefusedNumberShowsTheRangeInAnErrorBoxOwnedByTheEdit) {
  struct Case {
    const char* language;  // the interface language's name (1251)
    const char* message;   // the validator's own format (interface code page), or none
    long min, max;
    const char8_t* typed;
    const char8_t* text;  // the box shown
    const char8_t* caption;
  };
  const Case cases[] = {
      {"русский", nullptr, 1, 10, u8"11", u8"Введите целое число в диапазоне от 1 до 10.", u8"Ошибка в композиции станций"},
      {"русский", nullptr, -5, 5, u8"", u8"Введите целое число в диапазоне от -5 до 5.", u8"Ошибка в композиции станций"},
      {"латышский", nullptr, 0, 59, u8"60", u8"Ievadiet veselu skaitli diapazonā no 0 līdz 59.", u8"Kļūda staciju kompozīcijā"},
      {"русский", "Пикет от %d до %d", 0, 9, u8"10", u8"Пикет от 0 до 9", u8"Ошибка в композиции станций"},
      {"русский", "Путь не больше %2$d", 1, 2, u8"3", u8"Путь не больше %2$d", u8"Ошибка в композиции станций"},
      {"русский", "Нет такого пути: %s", 1, 2, u8"3", u8"Нет такого пути: %s", u8"Ошибка в композиции станций"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(reinterpret_cast<const char*>(c.text));
    SetLanguageByName(c.language);
    wt::BoxLog().clear();
    wt::BeepLog().clear();
    std::string left;
    EXPECT_FALSE(TypeAndPressOk(new TRangeValidatorRus(c.min, c.max, c.message), U8(c.typed), &left));
    EXPECT_EQ(left, U8(c.typed)) << "the refused text stays in the edit";
    ASSERT_EQ(wt::BoxLog().size(), 1u);
    const wt::BoxRecord& box = wt::BoxLog()[0];
    EXPECT_EQ(box.text, U8(c.text));
    EXPECT_EQ(box.caption, U8(c.caption));
    EXPECT_EQ(box.type, unsigned(MB_OK | MB_ICONERROR | MB_TOPMOST));
    EXPECT_EQ(box.owner, editHandle_);
    EXPECT_EQ(wt::BeepLog(), std::vector<unsigned>{MB_OK});
  }
}

TEST_F(ValidatorTest, ANumberWithinTheRangeClosesTheDialogWithoutABox) {
  for (const char8_t* typed : {u8"1", u8"10", u8"+7"}) {
    EXPECT_TRUE(TypeAndPressOk(new TRangeValidatorRus(1, 10), U8(typed))) << reinterpret_cast<const char*>(typed);
    EXPECT_TRUE(TypeAndPressOk(new TRangeValidatorRus(1, 10, "Не то"), U8(typed)));
  }
  EXPECT_TRUE(wt::BoxLog().empty());
  EXPECT_TRUE(wt::BeepLog().empty());
}

TEST_F(ValidatorTest, AnEditWithoutAValidatorOrDisabledIsNotChecked) {
  EXPECT_TRUE(TypeAndPressOk(nullptr, "abc"));
  NumberDialog d(module_.get());
  d.edit->SetValidator(new TRangeValidatorRus(1, 10));
  ASSERT_TRUE(d.Create());
  d.edit->EnableWindow(false);
  EXPECT_TRUE(wt::Click(d, IDOK));
  EXPECT_FALSE(d.IsWindow());
  EXPECT_TRUE(wt::BoxLog().empty());
}

TEST_F(ValidatorTest, ALongMessageIsCutTo199Characters) {
  // "%d..%d " and 243 letters: the kept format is 199 characters, and the
  // bounds make the filled text longer, so it is cut again at 199.
  std::string message = "%d..%d ";
  message.append(250 - message.size(), '\xFF');  // 'я' in 1251
  TRangeValidatorRus v(100, 999, message.c_str());
  EXPECT_EQ(std::string(v.Message()), message.substr(0, 199));
  v.Error(nullptr);
  ASSERT_EQ(wt::BoxLog().size(), 1u);
  std::string expected = "100..999 ";
  for (size_t i = expected.size(); i < 199; ++i) expected += U8(u8"я");
  EXPECT_EQ(wt::BoxLog()[0].text, expected);
  EXPECT_EQ(wt::BoxLog()[0].owner, kNoHandle);
}

TEST(RangeValidator, TypedAndCompleteTexts) {
  struct Case {
    long min, max;
    const char* text;
    bool input, valid;
  };
  const Case cases[] = {
      {0, 99, "", true, false},
      {0, 99, "42", true, true},
      {0, 99, "+42", true, true},
      {0, 99, "100", true, false},
      {0, 99, "-1", false, false},
      {-10, 10, "-10", true, true},
      {-10, 10, "-11", true, false},
      {-10, 10, "5-", true, false},
      {0, 99, "4 2", false, false},
      {0, 99, "4a", false, false},
      {0, 99, "99999999999999999999999", true, false},
      {-99, 99, "-99999999999999999999999", true, false},
  };
  for (const Case& c : cases) {
    TRangeValidator v(c.min, c.max);
    EXPECT_EQ(v.IsValidInput(c.text), c.input) << c.text;
    EXPECT_EQ(v.IsValid(c.text), c.valid) << c.text;
  }
}

TEST_F(ValidatorTest, TypingRefusesWhatCanNeverBeANumberOfTheRange) {
  NumberDialog d(module_.get());
  d.edit->SetValidator(new TRangeValidatorRus(0, 99));
  ASSERT_TRUE(d.Create());
  EXPECT_TRUE(wt::TypeText(d, 101, "4"));
  EXPECT_TRUE(wt::TypeText(d, 101, "x"));
  EXPECT_TRUE(wt::TypeText(d, 101, "-"));
  EXPECT_TRUE(wt::TypeText(d, 101, "2"));
  EXPECT_EQ(wt::TextOf(*d.edit), "42");
  // A validator set on a shown edit takes over the typing check, and none
  // lifts it.
  d.edit->SetValidator(new TRangeValidatorRus(-9, 9));
  EXPECT_TRUE(wt::TypeText(d, 101, "-"));
  EXPECT_EQ(wt::TextOf(*d.edit), "42-");
  d.edit->SetValidator(nullptr);
  EXPECT_TRUE(wt::TypeText(d, 101, "x"));
  EXPECT_EQ(wt::TextOf(*d.edit), "42-x");
}

}  // namespace
