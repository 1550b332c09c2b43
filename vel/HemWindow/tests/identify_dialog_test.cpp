// The train identification dialog on a thread of the executed graph: what
// it shows, its caption, the stepping of the out-of-gauge digits, its
// refusals and what OK stores.
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "HemWindow/IdentifyDialog.h"
#include "hem_support.h"
#include "platform/codepage.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "wl/scrollbar.h"
#include "wl/updown.h"

namespace {

namespace wt = wl::testing;

// Drives the identification dialog against threads bound into the global graph and checks both the
// stored thread and the dialog's answer. Bound puts a one-event thread into the graph and hands
// back its ThId, which the dialog is opened on. Run then installs a modal hook, so the test's own
// code types and clicks while Execute is still blocking. The graph, the box log and the hooks are
// shared state, so SetUp and TearDown reset the hooks and the log round each test.
class IdentifyDialogTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    LoadLanguage(25);
    wt::BoxLog().clear();
    wt::SetMessageBoxHook([](const wt::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    wt::SetModalHook(nullptr);
    wt::SetMessageBoxHook(nullptr);
    HemGameTest::TearDown();
  }
  // The ThId is read from the thread as the graph holds it after Add, not from the local one built
  // here.
  static uint16_t Bound(int32_t number, const char* index, int32_t unit) {
    HemEvent e = Event(ha_STOP, 1000, 100);
    HemThread t = Thread(&e, 1, number);
    std::snprintf(t.ident.index, sizeof t.ident.index, "%s", index);
    t.PeDBA = unit;
    const int32_t i = HEM_global().vReal.Add(t);
    return HEM_global().vReal.At(i)->ThId;
  }
  // Runs the dialog; `act` sees it open (once).
  int Run(TIdentifyDialog& dialog, std::function<void(wl::TWindow&)> act) {
    // The hook can be called again while the dialog is open; without this flag a second call would
    // type and click everything again.
    bool done = false;
    wt::SetModalHook([&](wl::TWindow& w) {
      if (done || !w.IsWindow()) return;
      done = true;
      act(w);
    });
    return dialog.Execute();
  }
  static void Type(wl::TWindow& w, int id, const std::string& text) {
    auto* e = dynamic_cast<wl::TEdit*>(wt::FindControl(w, id));
    ASSERT_NE(e, nullptr) << id;
    e->SetText(text.c_str());
  }
  // A click on an unchecked check box.
  static void Check(wl::TWindow& w, int id) {
    auto* c = dynamic_cast<wl::TCheckBox*>(wt::FindControl(w, id));
    ASSERT_NE(c, nullptr) << id;
    // A click toggles the box, so one already ticked would be cleared by it; hence the state is
    // checked before and after.
    ASSERT_EQ(c->GetCheck(), 0u) << id;
    ASSERT_TRUE(wt::Click(w, id)) << id;
    ASSERT_EQ(c->GetCheck(), 1u) << id;
  }
  static std::string Caption(wl::TWindow& w) { return plat::ToUtf8(w.GetCaption()); }
};

TEST_F(IdentifyDialogTest, TheCaptionFollowsWhatIsTypedAndOkStoresIt) {
  const uint16_t id = Bound(0, "", 5);
  TIdentifyDialog dialog(nullptr, &HEM_global(), id, 1, kDialogTrainIdentify);
  std::string caption;
  const int answer = Run(dialog, [&](wl::TWindow& w) {
    Type(w, 775, "2001");
    Type(w, 777, "1234");
    // Two digits are enough for the middle group: the caption shows 56 as typed, while the stored
    // index pads it to 056.
    Type(w, 101, "56");
    Type(w, 102, "7890");
    Check(w, 106);
    Check(w, 109);
    // The typed 3, 2 and 0 become the first three places of the stored 3208; the closing 8 is
    // typed nowhere and comes with box 120.
    Type(w, 118, "3");
    Type(w, 117, "2");
    Type(w, 114, "0");
    Check(w, 120);
    // The caption has to be read before the click on 901, which ends the dialog.
    caption = Caption(w);
    EXPECT_TRUE(wt::Click(w, 901));
  });
  EXPECT_EQ(answer, kIdentifyStored);
  EXPECT_EQ(caption, plat::ToUtf8("№2001ДН3208 1234-56-7890"));
  const HemThread* t = HEM_global().vReal.FindById(id);
  EXPECT_EQ(t->ident.numberTrain, 2001);
  EXPECT_STREQ(t->ident.index, "1234 056 7890");
  EXPECT_STREQ(t->ident.Negabarit, "3208");
  // Comparing the four low bits as a whole also fails if a mark that was not ticked gets stored.
  EXPECT_EQ(t->ident.QZD & 0x0F, PE_Inf_Long | PE_Inf_Negab);
}

TEST_F(IdentifyDialogTest, RefusalsKeepTheDialogOpenAndChangeNothing) {
  // This thread holds the number and index that the first case repeats; its unit, 7, differs from
  // the 5 of the thread under test, and the pair is still refused.
  Bound(2001, "1234 056 7890", 7);
  const uint16_t id = Bound(0, "", 5);
  // Changing the last index digit, 7890 to 7891, is enough to lift the duplicate refusal. An
  // all-zero index is refused with mode 1 and accepted with mode 0, which picks the other
  // constructor.
  const struct {
    int mode;
    const char* number;
    const char* index[3];
    uint32_t refusal;  // 0: stored
  } cases[] = {
      {1, "2001", {"1234", "056", "7890"}, kTextIdentifyDuplicate},
      {1, "2001", {"1234", "056", "7891"}, 0},
      {1, "3001", {"0000", "000", "0000"}, kTextIdentifyNoIndex},
      {0, "3001", {"0000", "000", "0000"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    wt::BoxLog().clear();
    // A stored case leaves its number on the same thread, so it goes back to 0 before the next
    // one; the index needs no reset because all three groups are typed anew.
    HEM_global().vReal.FindById(id)->ident.numberTrain = 0;
    std::unique_ptr<TIdentifyDialog> dialog =
        c.mode == 0 ? std::make_unique<TIdentifyDialog>(nullptr, id, &HEM_global())
                    : std::make_unique<TIdentifyDialog>(nullptr, &HEM_global(), id, 1, kDialogTrainIdentify);
    const int answer = Run(*dialog, [&](wl::TWindow& w) {
      Type(w, 775, c.number);
      for (int i = 0; i < 3; ++i) Type(w, (int[]){777, 101, 102}[i], c.index[i]);
      wt::Click(w, 901);
      // A window that outlives OK means a refusal; it must be cancelled here or Execute would not
      // return.
      if (w.IsWindow()) {
        EXPECT_EQ(HEM_global().vReal.FindById(id)->ident.numberTrain, 0) << "nothing is stored before OK passes";
        wt::Click(w, 902);
      }
    });
    if (c.refusal) {
      EXPECT_EQ(answer, kIdentifyCancelled);
      ASSERT_EQ(wt::BoxLog().size(), 1u);
      EXPECT_EQ(wt::BoxLog()[0].text, plat::ToUtf8(ResourceText(c.refusal).narrow));
      EXPECT_EQ(HEM_global().vReal.FindById(id)->ident.numberTrain, 0);
    } else {
      EXPECT_EQ(answer, kIdentifyStored);
      EXPECT_TRUE(wt::BoxLog().empty());
      EXPECT_EQ(HEM_global().vReal.FindById(id)->ident.numberTrain, std::atoi(c.number));
    }
  }
}

TEST_F(IdentifyDialogTest, ASmallNumberStoresNoMarksAndOpensWithThemDisabled) {
  const uint16_t id = Bound(650, "", 5);
  TIdentifyDialog dialog(nullptr, &HEM_global(), id, 1, kDialogTrainIdentify);
  bool enabled[4] = {};
  const int answer = Run(dialog, [&](wl::TWindow& w) {
    // The state is taken before anything is typed, so it shows what the number 650 alone gives at
    // opening.
    for (int i = 0; i < 4; ++i) enabled[i] = wt::FindControl(w, 106 + i)->IsWindowEnabled();
    Type(w, 777, "1111");
    // Box 106 is the one mark left enabled, and ticking it still must not reach the stored marks
    // for this number.
    Check(w, 106);
    wt::Click(w, 901);
  });
  EXPECT_EQ(answer, kIdentifyStored);
  EXPECT_TRUE(enabled[0]);
  EXPECT_FALSE(enabled[1] || enabled[2] || enabled[3]);
  EXPECT_EQ(HEM_global().vReal.FindById(id)->ident.QZD & 0x0F, 0);
}

TEST_F(IdentifyDialogTest, TheFirstDigitStepsToThreeThenEight) {
  const uint16_t id = Bound(2001, "", 5);
  // The thread starts with the out-of-gauge mark and the digits 0000, so the stepping begins from
  // a known 0; the five bytes copied include the terminator.
  HEM_global().vReal.FindById(id)->ident.QZD = PE_Inf_Negab;
  std::memcpy(HEM_global().vReal.FindById(id)->ident.Negabarit, "0000", 5);
  TIdentifyDialog dialog(nullptr, &HEM_global(), id, 1, kDialogTrainIdentify);
  std::string seen;
  Run(dialog, [&](wl::TWindow& w) {
    auto* up = dynamic_cast<wl::TUpDown*>(wt::FindControl(w, 115));
    ASSERT_NE(up, nullptr);
    const auto step = [&](int by) {
      const int to = up->GetPos() + by;
      // The message carries the wanted position in the high word and the thumb-position code 4 in
      // the low word, as a Windows up-down sends it to its parent.
      w.SendMessage(wl::WM_VSCROLL, static_cast<wl::WPARAM>(uint32_t(uint16_t(to)) << 16 | 4),
                    static_cast<wl::LPARAM>(up->GetHandle()));
      seen += wt::TextOf(*wt::FindControl(w, 114));
    };
    // Read after each step, the digit goes 1, 2, 3, then jumps to 8, stays at 8 on the fifth step
    // up, and comes back down to 3 and 2.
    for (int by : {1, 1, 1, 1, 1, -1, -1}) step(by);
    wt::Click(w, 902);
  });
  EXPECT_EQ(seen, "1238832");
}

}  // namespace
