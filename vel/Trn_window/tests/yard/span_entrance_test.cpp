// The span entrance message on the sample polygon: which units and signals
// give a record and its text, the section that keys a message, the message
// shown where the model runs, the one a peer's block brings, and the
// registry that keeps a second one of the same key from showing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Net/MsgBlocks.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/Signals.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Trn_window/SpanEntrance.h"
#include "interlocking/SpanEntranceRegistry.h"
#include "platform/codepage.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/mdi.h"
#include "wl/testing.h"
#include "sample_fixture.h"
#include "qzlib/Packed.h"

namespace {

// The station expected wherever a record or message finds one, both through the signal and through
// the approach section with the station's section ahead.
constexpr int32_t kBerezino = 12340;

// Object names are looked up here with a trailing byte of value 1, so the signal is found as "Ч"
// followed by that byte.
std::string A(const std::string& base) { return base + '\x01'; }

// The check is not fatal because gtest's fatal assertions cannot be used in a function that
// returns a value; an unknown name is reported and gives 0.
recstore::DbAddr Element(const std::string& name) {
  const recstore::DbAddr at = FindObjectRecordByName(name);
  EXPECT_NE(at, 0u) << name;
  return at;
}

std::string Pack(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  // A string must not be built from a null pointer, so a missing resource gives an empty text.
  return text ? text : "";
}

// Sets up the sample store, the main window and a closed signal for each test. Units are written
// straight into the store by Make, and the messages are found again among the frame's children.
class SpanEntrance : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
    LoadLanguage(25);
    SetExchangeMode(Exchange::Local);
    GameClock::Instance().Set(36000, 0);
    ASSERT_TRUE(frame_.Create());
    app_.SetMainWindow(&frame_);
    InstallSpanEntranceMessages();
    // The store and the object table are loaded above, before any name is looked up.
    signal_ = Element(A("Ч"));
    approach_ = Element(A("Ч3П"));
    station_ = Element(A("4СП"));
    SetSignal(false);
  }
  void TearDown() override {
    // The keys of open messages are kept in a registry outside this fixture. Destroying a message
    // removes its key, so the next test can show the same one again.
    for (CSpanEntranceMsgDlg* m : Messages()) m->Destroy();
    Pump();
    app_.SetMainWindow(nullptr);
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    SampleFixture::TearDown();
  }
  static void Pump() {
    for (int i = 0; i < 5; ++i) wl::testing::Pump();
  }
  void SetSignal(bool open) {
    const o_sema signal{o_base(signal_)};
    // The position is used as an index below; a negative one turned into size_t would point far
    // outside the live memory.
    ASSERT_GT(qz::Value(signal.HARD_POS), 0);
    ModelMemory::Instance().Live()[static_cast<size_t>(signal.HARD_POS)] =
        static_cast<uint8_t>(signal.OpenStateCode(open));
    // Read back through the signal's own test, so the code just written is known to mean open or
    // closed to the code that asks.
    ASSERT_EQ(o_signal(signal_).IsOpen(), open);
  }
  // The defaults describe a unit that stands and has traction; a case overrides just what it is
  // about.
  struct Unit {
    int32_t number = 2001;
    int kind = 0;
    int32_t features = 4;
    int32_t start = 0, speed = 0, acceleration = 0;
    recstore::DbAddr head = 0, ahead = 0;
  };
  static recstore::DbAddr Make(const Unit& u) {
    recstore::PeRec pe{};
    pe.NOMER_PE = u.number;
    pe.TIP_PE = static_cast<char>(u.kind);
    pe.FEATURES = u.features;
    pe.T_BEG = u.start;
    pe.V_BEG = u.speed;
    pe.SPEEDING_UP_ACC = u.acceleration;
    // Both fields get the same section, so the unit lies within one section.
    pe.G_PE = pe.H_PE = u.head;
    pe.SG_PE = u.ahead;
    EXPECT_EQ(recstore::CreateRecord(pe), recstore::kOk);
    recstore::DbAddr at = 0;
    // The new record is the current one right after it is created, so its address is read before
    // any other store call can move that position.
    recstore::GetCurrentRecord(&at);
    return at;
  }
  // The result is a separate list, so a caller may destroy the messages while going through it.
  std::vector<CSpanEntranceMsgDlg*> Messages() {
    std::vector<CSpanEntranceMsgDlg*> out;
    for (wl::TWindow* child : frame_.Children())
      if (auto* m = dynamic_cast<CSpanEntranceMsgDlg*>(child); m && m->IsWindow()) out.push_back(m);
    return out;
  }
  static std::string ShownText(CSpanEntranceMsgDlg& m) {
    // Control 102 holds the message's text; it must exist, since the result is dereferenced
    // unchecked.
    return plat::FromUtf8(wl::testing::TextOf(*wl::testing::FindControl(m, 102)));
  }
  std::string SignalText(int32_t number) const {
    std::string name, station;
    o_base(signal_).NameAndStation(&name, &station);
    char text[512];
    // The expected text comes from the same resource template as the message. The temporary string
    // that Pack returns lives until the call ends, so its pointer stays valid.
    std::snprintf(text, sizeof text, Pack(kTextSpanEntranceSignal).c_str(), number, name.c_str(), station.c_str());
    return text;
  }
  std::string StationText(int32_t number, int32_t code) const {
    char text[512];
    std::snprintf(text, sizeof text, Pack(kTextSpanEntranceStation).c_str(), number, StationDisplayName(code).c_str());
    return text;
  }

  wl::TApplication app_{"vel"};
  wl::TWindow frame_{nullptr, "main"};
  recstore::DbAddr signal_ = 0, approach_ = 0, station_ = 0;
};

// A unit counts when it has traction (features 4) or is of kind 9, and when it stands. Start 100
// with speed 10 is moving, but speed 10 and acceleration 5 with start 0 still count as standing.
// An open signal refuses the record. Without a signal the record is kept even where no station can
// be found.
TEST_F(SpanEntrance, OnlyAStandingUnitBeforeAClosedSignalOrTheStationGivesARecord) {
  struct Case {
    const char* what;
    Unit unit;
    bool withSignal;
    bool signalOpen;
    // A refused record has no unit, signal or station, and its text is empty.
    bool kept;
    int32_t station;
    bool signalText;
  };
  const Unit standing{2001, 0, 4, 0, 0, 0, 0, 0};
  const Case cases[] = {
      {"traction, standing, closed signal", standing, true, false, true, kBerezino, true},
      {"kind 9 without traction", {2001, 9, 0}, true, false, true, kBerezino, true},
      {"no traction", {2001, 0, 0}, true, false, false, 0, false},
      {"started with a speed", {2001, 0, 4, 100, 10, 0}, true, false, false, 0, false},
      {"started with an acceleration", {2001, 0, 4, 100, 0, 5}, true, false, false, 0, false},
      {"a speed but no start", {2001, 0, 4, 0, 10, 5}, true, false, true, kBerezino, true},
      {"the signal open", standing, true, true, false, 0, false},
      {"no signal, at the end of the approach", {2001, 0, 4, 0, 0, 0, approach_, station_}, false, false, true,
       kBerezino, false},
      {"no signal, not on an approach", {2001, 0, 4, 0, 0, 0, station_, approach_}, false, false, true, 0, false},
      {"no signal, nothing ahead", {2001, 0, 4, 0, 0, 0, approach_, 0}, false, false, true, 0, false},
  };
  for (const Case& c : cases) {
    // The record looks at the signal when it is built, so the state has to be set first.
    SetSignal(c.signalOpen);
    const recstore::DbAddr unit = Make(c.unit);
    const SpanEntranceRecord record(unit, c.withSignal ? signal_ : 0);
    EXPECT_EQ(record.unit, c.kept ? unit : 0u) << c.what;
    EXPECT_EQ(qz::Value(record.station), qz::Value(c.station)) << c.what;
    EXPECT_EQ(record.signal != 0, c.kept && c.withSignal) << c.what;
    if (!c.kept) {
      EXPECT_EQ(record.Text(), "") << c.what;
    } else if (c.signalText) {
      EXPECT_EQ(record.Text(), SignalText(2001)) << c.what;
    } else {
      EXPECT_EQ(record.Text(), StationText(2001, c.station)) << c.what;
    }
  }
  // With a missing template the expected and the shown text could both be empty and still agree,
  // so the templates are checked on their own.
  EXPECT_FALSE(Pack(kTextSpanEntranceSignal).empty());
  EXPECT_FALSE(Pack(kTextSpanEntranceStation).empty());
}

TEST_F(SpanEntrance, TheNumberShownHasBit20Cleared) {
  // Bit 20 is 0x100000, or 1048576: the stored number is 1050577 and 2001 is shown.
  const recstore::DbAddr unit = Make({2001 | 0x100000, 0, 4, 0, 0, 0, approach_, station_});
  const SpanEntranceRecord record(unit, 0);
  EXPECT_EQ(record.UnitNumber(), 2001);
  EXPECT_EQ(record.Text(), StationText(2001, kBerezino));
  EXPECT_EQ(record.KeySection(), approach_);
}

TEST_F(SpanEntrance, TheKeySectionOfARecord) {
  const recstore::DbAddr unit = Make({2001, 0, 4, 0, 0, 0, approach_, station_});
  // The sample may give no master for this signal; the table then expects the signal's own record
  // as the key.
  const recstore::DbAddr master = o_base(signal_).Find();
  struct Case {
    const char* what;
    uint32_t record;
    uint32_t key;
  } const cases[] = {
      {"none", 0, 0},
      {"a unit: its head section", unit, approach_},
      {"a station object: its state's master", signal_, master != 0 ? master : signal_},
      {"an address the store does not hold", 0x7FFFFF00u, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RollingUnitRecordFind(c.record), c.key) << c.what;
}

TEST_F(SpanEntrance, WhereTheModelRunsTheMessageShowsOncePerKeyWhileItIsOpen) {
  const recstore::DbAddr unit = Make({2001, 0, 4, 0, 0, 0, approach_, station_});
  const SpanEntranceRecord record(unit, signal_);
  ASSERT_NE(record.unit, 0u);
  OpenSpanEntranceNotice(record);
  Pump();
  std::vector<CSpanEntranceMsgDlg*> shown = Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(ShownText(*shown[0]), record.Text());
  EXPECT_EQ(shown[0]->StationCode(), kBerezino);
  EXPECT_EQ(shown[0]->KeySection(), approach_);
  // The key is the pair of the unit's number and its head section.
  EXPECT_TRUE(SpanEntranceRegistered(2001, approach_));

  OpenSpanEntranceNotice(record);
  Pump();
  EXPECT_EQ(Messages().size(), 1u) << "the key is shown already";

  // Control 104 closes the message.
  ASSERT_TRUE(wl::testing::Click(*shown[0], 104));
  Pump();
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(SpanEntranceRegistered(2001, approach_)) << "closed, the key goes";
  OpenSpanEntranceNotice(record);
  Pump();
  EXPECT_EQ(Messages().size(), 1u);

  // The one message counted below is the one reopened just above.
  OpenSpanEntranceNotice(SpanEntranceRecord());
  Pump();
  EXPECT_EQ(Messages().size(), 1u) << "an empty record shows nothing";
}

TEST_F(SpanEntrance, OnTheServerTheMessageTravelsAsABlockAndComesBackWhereNoWorkstationTakesIt) {
  SetExchangeMode(Exchange::Server);
  // The number goes out with bit 20 set and must still be 2001 in the message that comes back.
  const recstore::DbAddr unit = Make({2001 | 0x100000, 0, 4, 0, 0, 0, approach_, station_});
  const SpanEntranceRecord record(unit, signal_);
  OpenSpanEntranceNotice(record);
  Pump();
  const std::vector<CSpanEntranceMsgDlg*> shown = Messages();
  ASSERT_EQ(shown.size(), 1u) << "no pupil holds the station: the server shows it itself";
  EXPECT_EQ(ShownText(*shown[0]), record.Text());
  EXPECT_EQ(shown[0]->UnitNumber(), 2001);
  EXPECT_EQ(shown[0]->KeySection(), approach_);
  EXPECT_EQ(shown[0]->StationCode(), kBerezino);
}

TEST_F(SpanEntrance, APeersBlockIsTakenWithinBounds) {
  struct Case {
    const char* what;
    int32_t unit;
    int32_t object;
    std::string text;
    int32_t number;
    uint32_t key;
    int32_t station;
    std::string shown;
  };
  // Longer than the 1024 characters a message keeps, so only the first 1024 of these are shown.
  const std::string longText(3000, 'x');
  const Case cases[] = {
      {"a section of the store", 2002 | 0x100000, static_cast<int32_t>(approach_), "Вход", 2002, approach_,
       o_base(approach_).StationCode(), "Вход"},
      {"an object the store does not hold", 2003, 0x7FFFFF00, "Вход", 2003, 0, 0, "Вход"},
      {"a unit's record is no key", 2004, static_cast<int32_t>(Make({2004})), "Вход", 2004, 0, 0, "Вход"},
      {"a long text is cut", 2005, 0, longText, 2005, 0, 0, longText.substr(0, 1024)},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> packed = CPeObjMsgBlock(c.unit, c.object, c.text).Pack();
    // The packed bytes are handed over as a peer's would be, so the unpacking is tested along with
    // the display.
    ShowPackedBlock(packed.data(), packed.size());
    Pump();
    std::vector<CSpanEntranceMsgDlg*> shown = Messages();
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_EQ(shown[0]->UnitNumber(), c.number) << c.what;
    EXPECT_EQ(shown[0]->KeySection(), c.key) << c.what;
    EXPECT_EQ(shown[0]->StationCode(), qz::Value(c.station)) << c.what;
    EXPECT_EQ(ShownText(*shown[0]), c.shown) << c.what;
    // A second block of the same key while the first is open shows nothing.
    ShowPackedBlock(packed.data(), packed.size());
    Pump();
    EXPECT_EQ(Messages().size(), 1u) << c.what;
    // Each case needs an empty screen, as it expects exactly one message. Destroying the window
    // directly, without its button, must free the key as well.
    shown[0]->Destroy();
    Pump();
    EXPECT_FALSE(SpanEntranceRegistered(c.number, c.key)) << c.what;
  }
}

}  // namespace
