// The object reference of the sample's first station: the text the model
// gives of an object (its state in words by state bits and type, a
// switch's lines, the units on a track and the yard it leads into, the
// debug header and dump) and the dialog that a reference click opens.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Info/ReferenceTexts.h"
#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/NeighbourServices.h"
#include "Simulate/TimedCommandQueue.h"
#include "StationWindow/ObjectReference.h"
#include "StationWindow/UnitReference.h"
#include "Tu/DepotDialog.h"
#include "Uart/Telesignals.h"
#include "Uart/TsTable.h"
#include "interlocking/ElementAccess.h"
#include "movement/Yards.h"
#include "platform/codepage.h"
#include "qzlib/QZ_TrustMem.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "station_window_fixture.h"

namespace {

using recstore::DbAddr;

class ObjectReferenceTest : public StationWindowFixture {
 protected:
  // The lesson's locomotive depot on Березино's dead end 7П, and the
  // simulation parameters of the loading pass.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StationWindowFixture::SetUp());
    InitSimulationParameters(false, false);
    ASSERT_TRUE(LoadDepotLine("d:1,ТЧ-Березино,2,2,30,7П"));
  }
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    ClearLocomotiveYards();
    StationWindowFixture::TearDown();
  }
  static std::string A(const std::string& base) { return base + '\x01'; }
  static std::string Text(uint32_t id) { return ResourceText(id).narrow; }
  static DbAddr Object(const std::string& name) {
    const DbAddr at = FindObjectByName(A(name));
    EXPECT_NE(at, 0u) << name;
    return at;
  }
  // The object's record with other state bits and type, written back to
  // the store; its state byte set.
  static DbAddr Retyped(const std::string& name, int bits, int type, uint8_t state) {
    recstore::ObjRec image{};
    const DbAddr at = FindObjectByName(A(name), &image);
    EXPECT_NE(at, 0u) << name;
    image.HARD_BITS = static_cast<char>(bits);
    image.OBJTYPE = static_cast<char>(type);
    EXPECT_EQ(recstore::SetCurrentRecord(at), recstore::kOk);
    EXPECT_EQ(recstore::WriteRecord(&image, sizeof image, recstore::OBJ_REC), recstore::kOk);
    ModelMemory::Instance().LiveView()[static_cast<size_t>(image.HARD_POS)] = state;
    return at;
  }
  static DbAddr PlaceUnit(DbAddr section, int32_t number, const char* index = "") {
    recstore::PeRec u{};
    u.TIP_PE = 0;
    u.NOMER_PE = number;
    std::copy(index, index + std::strlen(index), u.INDEX_PE);
    u.G_PE = u.H_PE = section;
    u.VBAD_PE = -1;
    EXPECT_EQ(recstore::CreateRecord(u), recstore::kOk);
    DbAddr a = 0;
    recstore::GetCurrentRecord(&a);
    return a;
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
      lines.push_back(text.substr(from, end - from));
    return lines;
  }
  static bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }
};

// The state line by the pair of state bits and type, with the Russian
// interface's wide text the same lines as the 8-bit one (without its end
// marker).
TEST_F(ObjectReferenceTest, TheStateLineFollowsTheStateBitsAndTheType) {
  const struct Case {
    const char* name;
    int bits, type;
    uint8_t state;
    uint32_t expected;
  } cases[] = {
      {"4СП", 2, 3, 130, kTextRefFreeLockedInRoute}, {"4СП", 2, 3, 131, kTextRefStateUnknown},
      {"4СП", 2, 3, 1, kTextRefOccupied},            {"4СП", 2, 3, 2, kTextRefCutFree},
      {"Ч", 1, 6, 129, kTextRefOpenInvitation},      {"Ч", 1, 7, 129, kTextRefStateUnknown},
      {"Ч", 2, 7, 0, kTextRefOpenInvitation},        {"Ч", 1, 8, 129, kTextRefOpen},
      {"1", 2, 2, 4, kTextRefSwitchControlled},      {"1", 2, 2, 5, kTextRefSwitchNoControl},
      {"1", 2, 2, 6, kTextRefSwitchThrowing},
  };
  for (const Case& c : cases) {
    const DbAddr at = Retyped(c.name, c.bits, c.type, c.state);
    const ObjectInfo info = ObjectInfoText(at, at);
    ASSERT_FALSE(info.narrow.empty());
    EXPECT_EQ(info.narrow.back(), '\r');
    EXPECT_TRUE(Has(info.narrow, Text(c.expected))) << c.name << " " << int(c.state) << ":\n" << info.narrow;
    EXPECT_EQ(info.wide, plat::ToUtf16(info.narrow.substr(0, info.narrow.size() - 1))) << c.name;
    EXPECT_EQ(Lines(info.narrow).at(0), StationShortRecord(1)) << "the station line first";
    // Only a switch in control has a position line.
    const bool position = c.type == 2 && (c.state & 3) == 0;
    EXPECT_EQ(Has(info.narrow, Text(kTextRefSwitchPosition)), position) << c.name << " " << int(c.state);
  }
}

// A switch lists its flags and of its pending timed commands only the
// kinds the reference names (a crank throw, not a route's cancel).
TEST_F(ObjectReferenceTest, ASwitchListsItsFlagsAndTheCommandsItNames) {
  recstore::ObjRec image{};
  const DbAddr sw = FindObjectByName(A("1"), &image);
  ASSERT_NE(sw, 0u);
  ObjectFlagWord(static_cast<uint16_t>(image.HARD_POS)) = 3;
  TimedCommandQueue::Instance().AddAfter(60, TimedCommandKind::ThrowPlusByCrank, static_cast<int32_t>(sw), 1);
  TimedCommandQueue::Instance().AddAfter(60, TimedCommandKind::RouteCancelTrain, static_cast<int32_t>(sw), 1);
  const std::string text = ObjectInfoText(sw, sw).narrow;
  for (const uint32_t id : {kTextRefSwitchLocked, kTextRefSwitchClamped, kTextRefPendingCrankPlus})
    EXPECT_TRUE(Has(text, Text(id))) << id << ":\n" << text;
  EXPECT_FALSE(Has(text, Text(kTextRefPendingCrankMinus))) << text;
  TimedCommandQueue::Instance().Clear();
}

// With debugging on, the record under the pointer gets a header of its own
// when it is not the object's current record, and the object's station
// its code; the dump goes into the 8-bit text only.
TEST_F(ObjectReferenceTest, DebugNamesTheRecordUnderThePointerAndDumpsTheObject) {
  ProfileWriteString("настройка", "отладка", "да");
  const DbAddr track = Object("4СП"), other = Object("IП");
  // A telesignal of subscriber 1 bound to the track's state index.
  TsTable& table = UartTs().Open(1);
  ASSERT_TRUE(table.AddInterval(8, 9));
  for (TsInterval& i : table.intervals)
    if (i.Contains(8)) i.Binding(8)->object = static_cast<uint16_t>(o_base(track).HARD_POS);
  const ObjectInfo self = ObjectInfoText(track, track);
  UartTsReset();
  EXPECT_TRUE(Has(self.narrow, " \nИмпульсы (ish) в виде <trakt> :\n")) << self.narrow;
  const std::string code = " (" + std::to_string(StationCodeByIndex(1)) + ")";
  EXPECT_FALSE(Has(self.narrow, Text(kTextRefHitHeader))) << self.narrow;
  EXPECT_FALSE(Has(self.narrow, code)) << self.narrow;
  EXPECT_TRUE(Has(self.narrow, "HARD_POS    " + std::to_string(o_base(track).HARD_POS) + "\n")) << self.narrow;
  EXPECT_TRUE(Has(self.narrow, "obj_in_route=")) << self.narrow;
  EXPECT_TRUE(Has(self.narrow, "ExtArmFlag=")) << self.narrow;
  EXPECT_EQ(self.wide.find(u"HARD_POS"), std::u16string::npos) << "the dump is in the 8-bit text only";

  const ObjectInfo hit = ObjectInfoText(track, other);
  EXPECT_EQ(hit.narrow.find(Text(kTextRefHitHeader)), 0u) << hit.narrow;
  EXPECT_TRUE(Has(hit.narrow, StationShortRecord(1) + code + "\n")) << hit.narrow;
  ProfileWriteString("настройка", "отладка", "нет");
  EXPECT_FALSE(Has(ObjectInfoText(track, other).narrow, Text(kTextRefHitHeader))) << "no header without debugging";
}

// A track lists the units standing on it, with the index or else the hidden
// reference, then its length lines; the depot's dead end adds its yard.
TEST_F(ObjectReferenceTest, ATrackListsItsUnitsAndTheYardItLeadsInto) {
  const DbAddr depot = Object("7П");
  const DbAddr indexed = PlaceUnit(depot, 2001, "1234 567 8901");
  const DbAddr bare = PlaceUnit(depot, 2003);
  const std::string text = ObjectInfoText(depot, depot).narrow;
  EXPECT_TRUE(Has(text, Text(kTextRefUnitsHeader))) << text;
  EXPECT_TRUE(Has(text, " <1234-567-8901>\n")) << text;
  EXPECT_FALSE(Has(text, HiddenReference(indexed))) << text;
  EXPECT_TRUE(Has(text, HiddenReference(bare) + "\n")) << text;
  const int32_t length = o_base(depot).EXTENT_WAY;
  EXPECT_TRUE(Has(text, Text(kTextRefTrackLength) + std::to_string(length) + "\n")) << text;
  const int32_t wagons = static_cast<int32_t>(static_cast<float>(length) / 15.0f);
  EXPECT_TRUE(Has(text, Text(kTextRefTrackWagons) + std::to_string(wagons) + "\n")) << "in wagons of 15 m: " << text;
  EXPECT_TRUE(Has(text, Text(kTextInfoDepot) + "\n")) << text;

  // The lines that name the units take the unit reference's road.
  UnitLineReference ref;
  size_t shown = 0;
  for (const std::string& line : Lines(text)) {
    if (!UnitReferenceOfLine(line, ref)) continue;
    ++shown;
    if (ref.marker == "@") EXPECT_EQ(ref.unit, static_cast<int32_t>(bare)) << line;
    else EXPECT_EQ(ref.unit, 2001) << line;
  }
  EXPECT_EQ(shown, 2u) << text;

  // Of 21 units the first 20 are listed; as an approach section the track
  // adds no yard.
  for (int32_t n = 0; n < 19; ++n) PlaceUnit(depot, 3100 + n);
  size_t listed = 0;
  for (const std::string& line : Lines(ObjectInfoText(depot, depot).narrow))
    if (UnitReferenceOfLine(line, ref)) ++listed;
  EXPECT_EQ(listed, 20u);
  const DbAddr approach = Retyped("7П", 2, 1, 0);
  EXPECT_FALSE(Has(ObjectInfoText(approach, approach).narrow, Text(kTextInfoDepot))) << "an approach lists no yard";
}

// The lines a double click is offered: a hidden reference opens its unit by
// address even when the visible part has a number; a number of 0, a line
// without "№" and a state line open nothing; a reference that names no
// unit record is passed over for the number.
TEST_F(ObjectReferenceTest, AUnitLineNamesItsUnitByReferenceOrNumber) {
  const DbAddr unit = PlaceUnit(Object("IП"), 2001);
  const std::string train = Text(kTextKindTrain);
  const struct Case {
    std::string line;
    bool names;
    int32_t unit;
    std::string marker;
  } cases[] = {
      {train + " №2001 <0001-020-0002>", true, 2001, "0001-020-0002"},
      {train + " №2001" + HiddenReference(unit), true, static_cast<int32_t>(unit), "@"},
      {train + " №0", false, 0, ""},
      {train + " 2001", false, 0, ""},
      {train + " №" + Text(kTextUnitUnnumbered) + " 4000012", true, 0x4000012, "@"},
      {train + " №12" + HiddenReference(0x00000777), true, 12, ""},
      {Text(kTextRefFree), false, 0, ""},
      {StationShortRecord(1), false, 0, ""},
  };
  for (const Case& c : cases) {
    UnitLineReference ref;
    EXPECT_EQ(UnitReferenceOfLine(c.line, ref), c.names) << c.line;
    if (!c.names) continue;
    EXPECT_EQ(ref.unit, c.unit) << c.line;
    EXPECT_EQ(ref.marker, c.marker) << c.line;
  }
}

// A wagon in the unit's set.
static void AddWagon(DbAddr unit, int32_t number) {
  recstore::WagRec w{};
  w.NOMER_WAG = number;
  w.NETTO_WAG = 60;
  ASSERT_EQ(recstore::CreateRecord(w), recstore::kOk);
  DbAddr wagon = 0;
  recstore::GetCurrentRecord(&wagon);
  ASSERT_EQ(recstore::SetCurrentOwner(recstore::WL_SET, unit), recstore::kOk);
  ASSERT_EQ(recstore::SetCurrentRecord(wagon), recstore::kOk);
  ASSERT_EQ(recstore::Connect(recstore::WL_SET), recstore::kOk);
}

static std::string BlockText(HeapBlock block) {
  if (block == nullptr) return "<none>";
  int32_t size = 0;
  const char* data = static_cast<const char*>(HeapBlockData(block, &size));
  std::string text(data, static_cast<size_t>(size));
  HeapFreeBlock(block);
  return text;
}

// The unit reference by number or, with the marker "@", by address: the
// kind line, the speed line, the consist, the end marker; an unknown unit
// says so, and a marker over 13 characters gives nothing.
TEST_F(ObjectReferenceTest, TheUnitReferenceDescribesTheUnit) {
  const DbAddr track = Object("IП");
  const DbAddr train = PlaceUnit(track, 2001, "1234 567 8901");
  AddWagon(train, 51234567);
  recstore::PeRec kind5{};
  kind5.TIP_PE = 5;
  kind5.NOMER_PE = 0;
  kind5.G_PE = kind5.H_PE = track;
  kind5.VBAD_PE = -1;
  ASSERT_EQ(recstore::CreateRecord(kind5), recstore::kOk);
  DbAddr unnumbered = 0;
  recstore::GetCurrentRecord(&unnumbered);
  // The simulation's procedure 25 knows a unit by its members.
  AddWagon(unnumbered, 51234568);

  const std::string byNumber = BlockText(UnitReferenceText(2001, 0, ""));
  const std::vector<std::string> lines = Lines(byNumber);
  ASSERT_GE(lines.size(), 4u) << byNumber;
  EXPECT_EQ(lines[0], Text(kTextUnitRefTrain) + " 2001 <1234-567-8901>");
  EXPECT_TRUE(Has(byNumber, Text(kTextUnitRefConsist) + "  0  51234567\n")) << byNumber;
  EXPECT_EQ(byNumber.substr(byNumber.size() - 2), "\n\r");
  EXPECT_EQ(BlockText(UnitReferenceText(static_cast<int32_t>(train), 3, " @ ")), byNumber) << "the same unit by address";

  const std::string bare = BlockText(UnitReferenceText(static_cast<int32_t>(unnumbered), 1, "@"));
  EXPECT_EQ(Lines(bare).at(0), Text(kTextUnitRefOther) + " " + Text(kTextUnitUnnumbered)) << "no number, no index";
  EXPECT_TRUE(Has(bare, Text(kTextUnitRefConsist) + "  0  51234568\n")) << bare;
  EXPECT_EQ(BlockText(UnitReferenceText(4242, 0, "")), Text(kTextUnitRefNotFound) + "\n\r");
  EXPECT_EQ(BlockText(UnitReferenceText(2001, 14, "12345678901234")), "<none>");
}

// The reference of a unit line opens the reference lines window, with
// debugging in a simulation; the window speaks the unit's number and stops
// when it closes. Without debugging a simulation shows nothing.
TEST_F(ObjectReferenceTest, AUnitLineOpensTheUnitsReference) {
  static std::vector<int> said;
  static int stops = 0;
  said.clear();
  stops = 0;
  SetReferenceVoice({[](int n) { said.push_back(n); }, [] { ++stops; }});
  const DbAddr train = PlaceUnit(Object("IП"), 2001);
  AddWagon(train, 51234567);
  const std::string caption = plat::ToUtf8("Подвижная единица");
  ShowUnitReference(window_, static_cast<int32_t>(train), "@");
  wl::testing::Pump();
  EXPECT_EQ(wl::testing::FindTopLevel(caption), nullptr) << "a simulation without debugging";

  ProfileWriteString("настройка", "отладка", "да");
  ShowUnitReference(window_, static_cast<int32_t>(train), "@");
  wl::testing::Pump();
  auto* shown = dynamic_cast<ZPoluPolnSpPe*>(wl::testing::FindTopLevel(caption));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->List()->GetString(0), Text(kTextUnitRefTrain) + " 2001 <>");
  EXPECT_EQ(said, (std::vector<int>{2001}));
  shown->CloseWindow(2);
  wl::testing::Pump();
  EXPECT_EQ(stops, 1);
  ProfileWriteString("настройка", "отладка", "нет");
  SetReferenceVoice({});
}

// The dialog lists the text of the object; a double click on the depot line
// opens the depot dialog, on the station line nothing.
TEST_F(ObjectReferenceTest, TheDialogListsTheTextAndOpensTheDepot) {
  const DbAddr depot = Object("7П");
  SprEcObject* dialog = ShowSprEcObject(window_, depot, depot);
  ASSERT_NE(dialog, nullptr);
  wl::testing::Pump();
  wl::TListBox& list = *dialog->List();
  const std::vector<std::string> lines = Lines(ObjectInfoText(depot, depot).narrow);
  ASSERT_GT(list.GetCount(), 3);
  EXPECT_EQ(list.GetString(0), lines[0]);
  int depotLine = -1;
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetString(i) == Text(kTextInfoDepot)) depotLine = i;
  ASSERT_GE(depotLine, 0);

  std::vector<std::string> opened;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (!w.IsWindow()) return;
    auto* shown = dynamic_cast<CDepo*>(&w);
    opened.push_back(shown != nullptr ? shown->DepotName() : "other");
    w.CloseWindow(2);
  });
  const auto doubleClick = [&](int row) {
    list.SetSelIndex(row);
    dialog->SendMessage(wl::WM_COMMAND, wl::MakeWParam(kObjectReferenceList, wl::LBN_DBLCLK),
                        static_cast<wl::LPARAM>(list.GetHandle()));
    wl::testing::Pump();
  };
  doubleClick(0);
  EXPECT_TRUE(opened.empty());
  doubleClick(depotLine);
  EXPECT_EQ(opened, (std::vector<std::string>{"ТЧ-Березино"})) << "the depot of the object";
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
