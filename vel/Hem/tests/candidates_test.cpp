// The identification candidates of an executed thread: the station flags
// of [автоидентификация], the scores against the normative threads and the
// ranked list merged with the ASOUP threads.
#include <cstring>
#include <string>
#include <vector>

#include "qzlib/Packed.h"
#include "Hem/HemCandidates.h"
#include "hem_support.h"
#include "qzlib/GameClock.h"

namespace {

constexpr time_t kDay0 = 1725235200;  // 02.09.2024 00:00
constexpr time_t H(int h, int m) { return kDay0 + h * 3600 + m * 60; }
constexpr int32_t kA = 10100, kB = 10200, kC = 10300, kD = 10400;

class CandidatesTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    GameClock::Instance().Set(H(8, 0), 0);
  }
  // The axis of stations A, B, C, D with the given flags and settings.
  void Axis(const std::string& keys, int stations = 3, int minutes = 4) {
    UseSettings("[автоидентификация]\r\nинтервал=" + std::to_string(minutes) +
                "\r\nстанцийДляАвтоидентификацияПоНормативке=" + std::to_string(stations) + "\r\n" + keys);
    THemGlobal& g = HEM_global();
    g.stationRows.clear();
    for (int32_t code : {kA, kB, kC, kD}) {
      HemStationRow row;
      row.FirstESR = code;
      g.stationRows.push_back(row);
    }
    HemAutoIdentSettings(g);
  }
  // A normative thread of `number` from (kind, time, station) events.
  static uint16_t Norm(int32_t number, std::vector<HemEvent> events) {
    HemThread t;
    t.Init(0, static_cast<int32_t>(events.size()), events.data());
    t.ident.numberTrain = number;
    t.flags_data = TF_NORM;
    const int32_t i = HEM_global().vNorm.Add(t);
    return HEM_global().vNorm.At(i)->ThId;
  }
  static uint16_t Real(std::vector<HemEvent> events, int32_t number = 0, Vect_thread* v = nullptr) {
    HemThread t = Thread(events.data(), static_cast<int32_t>(events.size()), number);
    t.PeDBA = 5;
    Vect_thread& into = v ? *v : HEM_global().vReal;
    const int32_t i = into.Add(t);
    return into.At(i)->ThId;
  }
  static std::vector<HemIdentCandidate> Candidates(uint16_t id, int capacity = 8) {
    std::vector<HemIdentCandidate> out(static_cast<size_t>(capacity));
    out.resize(static_cast<size_t>(HemIdentCandidates(HEM_global(), id, out.data(), capacity)));
    return out;
  }
  static std::string Index(const HemIdentCandidate& c) { return std::string(c.ident.index, strnlen(c.ident.index, 14)); }
};

TEST_F(CandidatesTest, StationFlagsReadEvenOddOrBoth) {
  const struct {
    const char* value;
    int flags;
  } cases[] = {{"чет", 2}, {"нечет", 1}, {"чет нечет", 3}, {"нечет,чет", 3}, {" чет\tнечет ", 3},
               {"чет нечет чет", -1}, {"чет другое", -1}, {"", -1}, {",", -1}};
  for (const auto& c : cases) EXPECT_EQ(HemParseAutoIdentFlags(c.value), c.flags) << c.value;
  Axis("10100=чет нечет\r\n10200=нечет\r\n10300=чет нечет чет\r\n");
  EXPECT_EQ(HemAutoIdentFlags(kA), 3);
  EXPECT_EQ(HemAutoIdentFlags(kB), 1);
  EXPECT_EQ(HemAutoIdentFlags(kC), 0);
  EXPECT_EQ(HemAutoIdentFlags(kD), 0);
  EXPECT_NE(SeriousErr().find("Неверный формат в разделе [автоидентификация] строка \"чет нечет чет\""),
            std::string::npos)
      << SeriousErr();
  EXPECT_EQ(HemAutoIdentTolerance(), 240);
}

TEST_F(CandidatesTest, ANormativeTrainFollowedCloselyIsTheFirstCandidate) {
  Axis("10100=чет нечет\r\n10200=чет нечет\r\n10300=чет\r\n");
  Norm(2, {Event(ha_STOP, H(10, 0), kA), Event(ha_START, H(10, 5), kA), Event(ha_THROUGH, H(10, 30), kB),
           Event(ha_THROUGH, H(11, 0), kC)});
  // Another train far off in time, and an odd one at the even-only station.
  Norm(4, {Event(ha_THROUGH, H(14, 0), kA), Event(ha_THROUGH, H(14, 30), kB), Event(ha_THROUGH, H(15, 0), kC)});
  const uint16_t id = Real({Event(ha_STOP, H(10, 1), kA), Event(ha_START, H(10, 6), kA),
                            Event(ha_THROUGH, H(10, 32), kB), Event(ha_THROUGH, H(11, 1), kC)});
  const std::vector<HemIdentCandidate> list = Candidates(id);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].ident.numberTrain, 2);
  EXPECT_EQ(list[0].ident.type_pe, 13);
  // The first passage by its departure with the normative dwell (60 s each
  // way), 120 s each way at B, 60 s each way at C: (120 + 240 + 120) / 3.
  EXPECT_EQ(qz::Value(list[0].score), 160);
  EXPECT_STREQ(list[0].text, "Нормативка на поезд №2");
  EXPECT_EQ(Index(list[0]), "0000-02-0002");
}

// A normative train 2 through A, B, C and a thread that follows it, at B
// at `atB`, with the station flags of `keys`: no match.
class NoMatchTest : public CandidatesTest {
 protected:
  void ExpectNoMatch(const std::string& keys, time_t atB) {
    Axis(keys);
    const uint16_t norm = Norm(2, {Event(ha_THROUGH, H(10, 0), kA), Event(ha_THROUGH, H(10, 30), kB),
                                   Event(ha_THROUGH, H(11, 0), kC)});
    const uint16_t id =
        Real({Event(ha_THROUGH, H(10, 0), kA), Event(ha_THROUGH, atB, kB), Event(ha_THROUGH, H(11, 0), kC)});
    HemIdentCandidate score{};
    score.ident.numberTrain = 2;
    HemNormScore(HEM_global(), HemThreadPassages(*HEM_global().vReal.FindById(id)),
                 HemThreadPassages(*HEM_global().vNorm.FindById(norm)), score);
    EXPECT_EQ(qz::Value(score.score), kNoMatchScore);
    EXPECT_TRUE(Candidates(id).empty());
  }
};

TEST_F(NoMatchTest, TwoFlaggedStationsWhereThreeAreNeeded) {
  ExpectNoMatch("10100=чет нечет\r\n10200=чет нечет\r\n", H(10, 30));
}
TEST_F(NoMatchTest, OneDeviationOfTheToleranceAndASecond) {
  ExpectNoMatch("10100=чет нечет\r\n10200=чет нечет\r\n10300=чет нечет\r\n", H(10, 34) + 1);
}
TEST_F(NoMatchTest, StationsFlaggedForTheOtherParity) {
  ExpectNoMatch("10100=нечет\r\n10200=нечет\r\n10300=нечет\r\n", H(10, 30));
}

TEST_F(CandidatesTest, ASkippedShownStationEndsTheComparison) {
  Axis("10100=чет нечет\r\n10300=чет нечет\r\n10400=чет нечет\r\n", 2);
  const uint16_t norm = Norm(2, {Event(ha_THROUGH, H(10, 0), kA), Event(ha_THROUGH, H(10, 30), kB),
                                 Event(ha_THROUGH, H(11, 0), kC)});
  HemIdentCandidate c{};
  c.ident.numberTrain = 2;
  // The thread runs A, C, D: it never passes B, which the graph shows.
  const uint16_t skipped =
      Real({Event(ha_THROUGH, H(10, 0), kA), Event(ha_THROUGH, H(11, 0), kC), Event(ha_THROUGH, H(11, 30), kD)});
  HemNormScore(HEM_global(), HemThreadPassages(*HEM_global().vReal.FindById(skipped)),
               HemThreadPassages(*HEM_global().vNorm.FindById(norm)), c);
  EXPECT_EQ(qz::Value(c.score), kNoMatchScore);
  const uint16_t through =
      Real({Event(ha_THROUGH, H(10, 0), kA), Event(ha_THROUGH, H(10, 30), kB), Event(ha_THROUGH, H(11, 0), kC)});
  HemNormScore(HEM_global(), HemThreadPassages(*HEM_global().vReal.FindById(through)),
               HemThreadPassages(*HEM_global().vNorm.FindById(norm)), c);
  EXPECT_EQ(qz::Value(c.score), 0);
}

TEST_F(CandidatesTest, AnIndexWithOtherCharactersIsKept) {
  Axis("10100=чет нечет\r\n10200=чет нечет\r\n", 2);
  for (const char* index : {"", "0000 000 0000", "-- 0", "1234 056 7890"}) {
    SCOPED_TRACE(index);
    HemIdentCandidate c{};
    c.ident.numberTrain = 2002;
    std::strncpy(c.ident.index, index, sizeof c.ident.index - 1);
    std::vector<HemEvent> ev{Event(ha_START, H(10, 0), kA), Event(ha_THROUGH, H(10, 30), kB)};
    HemThread t = Thread(ev.data(), 2);
    HemNormScore(HEM_global(), HemThreadPassages(t), HemThreadPassages(t), c);
    EXPECT_EQ(qz::Value(c.score), 0);
    EXPECT_EQ(Index(c), std::strpbrk(index, "123456789") ? std::string(index) : std::string("0000-02-2002"));
  }
}

TEST_F(CandidatesTest, AsoupThreadsRankedWithTheBestOfEachNumberFirst) {
  Axis("10100=чет нечет\r\n10200=чет нечет\r\n", 2);
  THemGlobal& g = HEM_global();
  HemEvent at = Event(ha_THROUGH, H(10, 30), kB, 1);
  at.Waynum = 2;
  const uint16_t id = Real({Event(ha_THROUGH, H(10, 0), kA, 1), Event(ha_MOVE, H(10, 10), kA, kB), at});
  // ASOUP threads of train 2001 from A onto B: one 5 minutes off, one 10,
  // and train 3001 two minutes off on the swapped park and way.
  const auto asoup = [&](int32_t number, time_t when, int32_t park, int32_t way) {
    HemEvent span = Event(ha_MOVE, when - 600, kB, kA);
    HemEvent station = Event(ha_THROUGH, when, kB, park);
    station.Waynum = way;
    Real({span, station}, number, &g.vASOUP);
  };
  asoup(2001, H(10, 40), 1, 2);
  asoup(2001, H(10, 35), 1, 2);
  asoup(3001, H(10, 32), 2, 1);
  Norm(2, {Event(ha_THROUGH, H(10, 1), kA), Event(ha_THROUGH, H(10, 30), kB)});
  const std::vector<HemIdentCandidate> list = Candidates(id);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].ident.numberTrain, 2);
  EXPECT_EQ(qz::Value(list[0].score), 60);
  EXPECT_EQ(list[1].ident.numberTrain, 2001);
  EXPECT_EQ(qz::Value(list[1].score), 300);
  EXPECT_EQ(list[2].ident.numberTrain, 3001);
  EXPECT_EQ(qz::Value(list[2].score), 120 + 600);
  EXPECT_NE(std::string(list[1].text).find("2001"), std::string::npos) << list[1].text;
  // The capacity cuts the merged list.
  EXPECT_EQ(Candidates(id, 2).size(), 2u);
  EXPECT_TRUE(Candidates(0xFFF0).empty());
}

}  // namespace

// The normative binding at the end of an identification pass: a numberless
// thread that followed normative train 2 through three flagged stations
// takes its number; one of too few stations, one already numbered and one
// whose last station lies before the look-back do not; the switch off binds
// nothing.
TEST_F(CandidatesTest, NormativeBindingTakesOnlyRecentNumberlessThreadsOfEnoughStations) {
  Axis("10100=чет нечет\r\n10200=чет нечет\r\n10300=чет нечет\r\n");
  const std::vector<HemEvent> norm = {Event(ha_THROUGH, H(10, 0), kA), Event(ha_THROUGH, H(10, 30), kB),
                                      Event(ha_THROUGH, H(11, 0), kC)};
  struct Case {
    const char* what;
    std::vector<HemEvent> events;
    int32_t number;
    bool switchOn;
    bool bound;
  };
  const Case cases[] = {
      {"follows it through three stations", norm, 0, true, true},
      {"the switch is off", norm, 0, false, false},
      {"two stations only", {norm[0], norm[1]}, 0, true, false},
      {"numbered already", norm, 5, true, false},
  };
  for (const Case& c : cases) {
    HEM_global().vNorm.Clear(true);
    HEM_global().vReal.Clear(true);
    GameClock::Instance().Set(H(11, 1), 0);
    const uint16_t n = Norm(2, norm);
    const uint16_t id = Real(c.events, c.number);
    if (c.switchOn) HEM_global().options |= kHemNormativeBinding;
    else HEM_global().options &= ~kHemNormativeBinding;
    HemNormativeBindingPass(HEM_global(), 120);
    const HemThread* t = HEM_global().vReal.FindById(id);
    EXPECT_EQ(t->ident.numberTrain, c.bound ? 2 : c.number) << c.what;
    EXPECT_EQ(HEM_global().vNorm.FindById(n)->idBinded, c.bound ? id : 0) << c.what;
  }
  // The last station event lies more than two minutes back.
  HEM_global().vNorm.Clear(true);
  HEM_global().vReal.Clear(true);
  GameClock::Instance().Set(H(11, 3), 0);
  Norm(2, norm);
  const uint16_t old = Real(norm);
  HEM_global().options |= kHemNormativeBinding;
  HemNormativeBindingPass(HEM_global(), 120);
  EXPECT_EQ(HEM_global().vReal.FindById(old)->ident.numberTrain, 0);
  // Without a look-back any time will do, and a bound normative thread is
  // not offered again.
  HemNormativeBindingPass(HEM_global(), 0);
  EXPECT_EQ(HEM_global().vReal.FindById(old)->ident.numberTrain, 2);
  const uint16_t second = Real(norm);
  HemNormativeBindingPass(HEM_global(), 0);
  EXPECT_EQ(HEM_global().vReal.FindById(second)->ident.numberTrain, 0);
  HEM_global().options &= ~kHemNormativeBinding;
}
