// A thread's identification changing: the text the dispatch centre gets,
// the layout window told of the sums, the train data of the
// identification dialog and the train notices.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "Hem/HemSums.h"
#include "hem_support.h"
#include "qzlib/Packed.h"
#include "wl/testing.h"
#include "wl/window.h"

namespace {

constexpr time_t kT = 1725256800;

HemTrainIdent Ident(int32_t number, const char* index = "") {
  HemTrainIdent i{};
  i.numberTrain = number;
  std::memcpy(i.index, index, strnlen(index, sizeof i.index - 1));
  return i;
}

// A window that counts the sums messages it gets.
class SumsListener : public wl::TWindow {
 public:
  SumsListener() : wl::TWindow(nullptr, "") {}
  int heard = 0;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM w, wl::LPARAM l) override {
    if (msg == kHemSumsRecomputed) ++heard;
    return wl::TWindow::WindowProc(msg, w, l);
  }
};

class HemIdentityTest : public HemGameTest {
 protected:
  uint16_t AddUnitThread(int32_t pe, int32_t number, uint32_t lastKind, uint32_t flags = 0) {
    HemThread shell;
    shell.PeDBA = pe;
    shell.ident = Ident(number, "1234 567 8901");
    shell.flags_data = flags;
    Vect_thread& v = HEM_global().vReal;
    const int32_t i = v.AddRaw(shell, false);
    HemEvent first = Event(ha_FORMED, kT, 12340), last = Event(lastKind, kT + 60, 12340, lastKind == ha_MOVE ? 12350 : 0);
    const std::vector<HemEvent> events = {first, last};
    v.LoadEvents(i, std::span<const HemEvent>(events), 2);
    return v.At(i)->ThId;
  }
  HemThread& Thread(uint16_t id) { return *HEM_global().vReal.At(HEM_global().vReal.IndexOf(id)); }
};

TEST_F(HemIdentityTest, TheNumberChangeTextNamesTheOldAndTheNewTrain) {
  HemThread t;
  t.ThId = 42;
  struct Case {
    HemTrainIdent from, to;
    const char* text;
  } cases[] = {
      {Ident(2001, "1234 567 8901"), Ident(15, "0001 002 0003"),
       "numberTrainOld=2001\r\nindexTrainOld=1234 567 8901\r\nnumberTrain=0015\r\nindexTrain=0001 002 0003\r\n"},
      {Ident(2001, "1234 567 8901"), Ident(0, "1234 567 8901"),
       "numberTrainOld=2001\r\nindexTrainOld=1234 567 8901\r\nnumberTrain=100042\r\nindexTrain=0000_000_0000\r\n"},
      {Ident(0), Ident(2, "%s%n"),
       "numberTrainOld=100042\r\nindexTrainOld=0000_000_0000\r\nnumberTrain=0002\r\nindexTrain=%s%n\r\n"},
  };
  for (const Case& c : cases) {
    t.ident = c.from;
    EXPECT_EQ(HemNumberChangeText(t, c.to), c.text);
  }
}

TEST_F(HemIdentityTest, TheLayoutWindowHearsOfSumsWhenANumberChanges) {
  SumsListener layout;
  ASSERT_TRUE(layout.Create());
  THemGlobal& g = HEM_global();
  g.layoutWindow = &layout;
  HemThread t;
  HemSetIdentification(t, Ident(2001), 5, g);
  HemSetIdentification(t, Ident(2001, "1234 567 8901"), 5, g);  // the number stays: nothing to tell
  wl::testing::Pump();
  EXPECT_EQ(layout.heard, 1);
  HemRecalcAllSums(g, kT);
  wl::testing::Pump();
  EXPECT_EQ(layout.heard, 2);
  // Without its window the layout hears nothing, and nothing fails.
  layout.Destroy();
  HemSetIdentification(t, Ident(3001), 5, g);
  g.layoutWindow = nullptr;
  HemSetIdentification(t, Ident(3002), 5, g);
  wl::testing::Pump();
  EXPECT_EQ(layout.heard, 2);
}

TEST_F(HemIdentityTest, TrainDataAndNoticesGoOnlyToAUnitsThreadThatMayHaveThem) {
  const uint16_t unit = AddUnitThread(5, 2001, ha_STOP);
  const uint16_t station = AddUnitThread(0x7D010101, 0, ha_STOP);
  const uint16_t dropped = AddUnitThread(6, 3001, ha_STOP, TF_DROPPED);

  EXPECT_TRUE(HemSetUnitTrainData(HEM_global(), unit, 2002, 4, "0001 002 00034567", "12345"));
  const HemTrainIdent& i = Thread(unit).ident;
  EXPECT_EQ(qz::Value(i.numberTrain), 2002);
  EXPECT_EQ(i.type_pe, 4);
  EXPECT_EQ(std::string(i.index), "0001 002 0003");  // 13 characters
  EXPECT_EQ(std::string(i.Negabarit, strnlen(i.Negabarit, sizeof i.Negabarit)), "1234");
  EXPECT_TRUE(Thread(unit).flags_data & TF_INDEX_CHANGED);
  // Without an index or code given the thread keeps neither from before:
  // they come from the unit's record, which this game has not.
  EXPECT_FALSE(HemSetUnitTrainData(HEM_global(), station, 10, 4, nullptr, nullptr));
  EXPECT_FALSE(HemSetUnitTrainData(HEM_global(), 0, 10, 4, nullptr, nullptr));
  EXPECT_EQ(qz::Value(Thread(station).ident.numberTrain), 0);

  // A notice of a train neither dropped nor flagged sets its train data.
  EXPECT_TRUE(HemTrainNotice(1, "0005 006 0007", unit, 2003, false));
  EXPECT_EQ(qz::Value(Thread(unit).ident.numberTrain), 2003);
  EXPECT_EQ(std::string(Thread(unit).ident.index), "0005 006 0007");
  // A dropped train with the flag: nothing at all.
  EXPECT_FALSE(HemTrainNotice(1, "x", dropped, 7, true));
  EXPECT_EQ(qz::Value(Thread(dropped).ident.numberTrain), 3001);
  EXPECT_FALSE(HemTrainNotice(1, "x", uint16_t(dropped + 100), 7, false));
}

}  // namespace
