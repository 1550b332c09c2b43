// What the choice of a faulty object offers at the sample's stations: their
// objects with the key of the lesson's fault on Березино's 4СП, and the
// search of a typed part of a name.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "qzlib/Packed.h"
#include "Lgk/FaultObjectChoice.h"
#include "Lgk/JournalDU46.h"
#include "Lgk/StationPairTable.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "Se/o_base.h"
#include "platform/codepage.h"
#include "recstore/engine.h"
#include "sample_fault_fixture.h"

namespace {

// Names in the sample are CP1251 bytes, so they pass through here before going into a failure
// message or being compared with UTF-8 text.
std::string U(const std::string& cp1251) { return plat::ToUtf8(cp1251); }

TEST(SelectFaultObjSearch, APartIsFoundInAnyLetterCase) {
  constexpr size_t npos = std::string_view::npos;
  // Offsets count CP1251 bytes, one per letter: "бв" in "АБВ" is at 1. Ё has its own rows because
  // its code lies outside the unbroken А-Я run, so a fold by range alone would miss it. An empty
  // part matches at 0, and a part longer than the text gives npos.
  struct Case {
    const char* text;
    const char* part;
    size_t at;
  } cases[] = {
      {"4СП", "сп", 1},   {"4СП", "СП", 1}, {"4сп", "СП", 1}, {"Ёлка", "ёл", 0},   {"ёлка", "ЁЛК", 0},
      {"Н1П", "н1п", 0},  {"abc", "B", 1},  {"abc", "", 0},   {"abc", "x", npos}, {"СП", "4СП", npos},
      {"ЯЮЭ", "яюэ", 0},  {"АБВ", "бв", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U(c.text) + " / " + U(c.part));
    EXPECT_EQ(FindTextIgnoringCase(c.text, c.part), c.at);
  }
}

TEST_F(SampleFaultTest, SelectFaultObjOffersAStationsObjectsWithTheirFaults) {
  StepTo(kFaultSecond + 2);  // the fault has started on its object
  for (const int32_t station : {1, 2}) {
    SCOPED_TRACE(station);
    const std::vector<FaultPlaceRecord> objects = StationFaultObjects(station);
    ASSERT_FALSE(objects.empty());
    // Keyed by name, so a repeated name would keep only its last value; uniqueness is therefore
    // checked by address in the set below.
    std::map<std::string, int32_t> faults;
    std::set<int32_t> addresses;
    for (const FaultPlaceRecord& r : objects) {
      EXPECT_TRUE(addresses.insert(qz::Value(r.object)).second) << "an object twice: " << U(r.objectName);
      faults[r.objectName] = r.value;
      const o_base o(static_cast<recstore::DbAddr>(r.object));
      EXPECT_EQ(o.StationNumber(), station) << U(r.objectName);
      const int kind = static_cast<uint8_t>(o.OBJ_NATURE);
      EXPECT_TRUE(kind == 1 || kind == 2 || kind == 4) << U(r.objectName) << " of kind " << kind;
    }
    // Presence is asserted before the values are read: operator[] inserts 0 for a missing name,
    // which would pass for a sound object.
    if (station == 1) {
      // Sections, switches and signals; not the lamps (kind 8).
      ASSERT_TRUE(faults.count("4СП") && faults.count("1") && faults.count("Н1") && faults.count("Н1П"));
      EXPECT_EQ(faults["4СП"], fault_);
      EXPECT_EQ(faults["1"], 0);
      EXPECT_EQ(faults.count("ОН"), 0u);
    } else {
      ASSERT_TRUE(faults.count("ПБП") && faults.count("1СП"));
      EXPECT_EQ(faults["1СП"], 0);
    }
  }
  // A station number the sample does not have gives an empty list.
  EXPECT_TRUE(StationFaultObjects(99).empty());
}


// The dialog over the sample: typed parts, an exact name, a span, a sound
// object and the faulty 4СП, which opens the DU-46 journal.
class SelectFaultObjDialogTest : public SampleFaultTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleFaultTest::SetUp());
    LoadLanguage(25);
    InstallDU46Journal();
    // The hook answers each box with OK and keeps it for the test. It captures this fixture, so
    // TearDown has to remove it.
    wl::testing::SetMessageBoxHook([this](const wl::testing::BoxRecord& box) {
      boxes_.push_back(box);
      return wl::IDOK;
    });
    wl::testing::Pump();
    // Anything shown during set-up is dropped, so a test counts only its own boxes.
    boxes_.clear();
  }
  void TearDown() override {
    // The dialogs go first and the pump handles what their closing posted while the hook can still
    // answer a box; only then are the hook and the base fixture taken down.
    if (CSelectFaultObjDlg* d = OpenSelectFaultObjDialog()) d->Destroy();
    if (JournalDU46_Dialog* j = JournalDU46_Dialog::OpenJournal()) j->Destroy();
    wl::testing::Pump();
    wl::testing::SetMessageBoxHook(nullptr);
    SampleFaultTest::TearDown();
  }
  // Compares the bytes exactly and returns the first match, or -1 when there is none.
  static int ItemOf(wl::TComboBox& box, const std::string& text) {
    for (int i = 0; i < box.GetCount(); ++i)
      if (box.GetString(i) == text) return i;
    return -1;
  }
  // Selects the item and then calls the handler directly. A failed ASSERT leaves only this helper,
  // so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  static void Choose(CSelectFaultObjDlg& d, const std::string& place) {
    const int at = ItemOf(d.Places(), place);
    ASSERT_GE(at, 0) << U(place);
    d.Places().SetSelIndex(at);
    d.PlaceChosen();
  }
  static void Type(CSelectFaultObjDlg& d, const std::string& text) {
    d.Objects().SetText(text.c_str());
    d.NameTyped();
  }
  std::vector<wl::testing::BoxRecord> boxes_;
};

TEST_F(SelectFaultObjDialogTest, SelectFaultObjFindsTypedPartsAndOpensTheJournalOfAFaultyObject) {
  StepTo(kFaultSecond + 2);
  CSelectFaultObjDlg* d = OpenSelectFaultObjDlg(nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(OpenSelectFaultObjDlg(nullptr), d) << "one instance";
  ASSERT_GT(d->Places().GetCount(), 1);
  EXPECT_TRUE(d->Places().IsWindowEnabled());
  ASSERT_NO_FATAL_FAILURE(Choose(*d, "Березино"));
  EXPECT_TRUE(d->Objects().IsWindowEnabled());
  Type(*d, "сп");
  ASSERT_GT(d->Objects().GetCount(), 1);
  for (int i = 0; i < d->Objects().GetCount(); ++i)
    EXPECT_NE(FindTextIgnoringCase(d->Objects().GetString(i), "СП"), std::string_view::npos)
        << U(d->Objects().GetString(i));
  EXPECT_TRUE(d->Objects().GetDroppedState()) << "several match: the list opens";
  EXPECT_LT(d->Objects().GetSelIndex(), 0);
  d->Objects().ShowDropDown(false);

  // A sound object: the box explains it and the dialog stays.
  Type(*d, "1");
  // Н1 contains "1" as well, yet the whole name wins and is selected; a part such as "сп" left the
  // selection below 0.
  const int sound = d->Objects().GetSelIndex();
  ASSERT_GE(sound, 0) << "the exact name is selected";
  EXPECT_EQ(d->Objects().GetString(sound), "1");
  d->CmOk();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find(U("Объект исправен.")), std::string::npos) << boxes_[0].text;
  EXPECT_EQ(OpenSelectFaultObjDialog(), d);

  Type(*d, "4сп");
  ASSERT_GE(d->Objects().GetSelIndex(), 0);
  // The info text is searched with the raw CP1251 name, while the box text above needed U().
  EXPECT_NE(d->InfoText().find("4СП"), std::string::npos);
  d->CmOk();
  // The pump lets the closing finish before the dialog is looked for.
  wl::testing::Pump();
  EXPECT_EQ(OpenSelectFaultObjDialog(), nullptr) << "a faulty object closes the choice";
  ASSERT_NE(JournalDU46_Dialog::OpenJournal(), nullptr);
  EXPECT_EQ(JournalDU46_Dialog::OpenJournal()->Fault(), fault_);
}

TEST_F(SelectFaultObjDialogTest, SelectFaultObjLeavesTheObjectsEmptyForASpan) {
  CSelectFaultObjDlg* d = OpenSelectFaultObjDlg(nullptr);
  ASSERT_NE(d, nullptr);
  int span = -1;
  for (int i = 0; i < d->Places().GetCount() && span < 0; ++i) {
    // Item data, not the list position, is the index into the pair table; an item whose record
    // cannot be read is skipped.
    StationNamePairRecord r;
    if (StationPairTable::Instance().At(static_cast<int>(d->Places().GetItemData(i)), r) && r.IsSpan()) span = i;
  }
  ASSERT_GE(span, 0) << "the sample has a span";
  // Choosing a station first fills and enables the objects, so the checks below show that the span
  // clears them rather than that they began empty.
  ASSERT_NO_FATAL_FAILURE(Choose(*d, "Березино"));
  d->Places().SetSelIndex(span);
  d->PlaceChosen();
  EXPECT_EQ(d->Objects().GetCount(), 0);
  EXPECT_FALSE(d->Objects().IsWindowEnabled());
  EXPECT_FALSE(d->GetDlgItem(wl::IDOK)->IsWindowEnabled());
  EXPECT_TRUE(d->InfoText().empty());
}

}  // namespace
