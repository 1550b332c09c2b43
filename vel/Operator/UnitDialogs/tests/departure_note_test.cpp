// The departure note over the sample model: one note per unit, the
// movement's request through procedure 88, its text, and a place this
// workstation does not show.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Net/ModelInterface.h"
#include "Operator/DepartureNote.h"
#include "Simulate/SimulationClock.h"
#include "Lgk/StationPairTable.h"
#include "movement/Waiting.h"
#include "placed_units.h"
#include "qzlib/Exchange.h"
#include "sample_model.h"
#include "testsupport/support.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

// Opens departure notes for units placed on a fresh copy of the sample model and looks for them
// among the toolkit's top-level windows. Each test sets its exchange mode, places a unit and
// builds a request from that unit's record address and a section. The request goes in directly
// through OpenDepartureNote, or as a waiting record through RequestDepartureNote, after which
// messages are pumped before the result is checked. TearDown closes the notes while the model is
// still loaded, then closes the store and empties the station table.
class DepartureNoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    SimSecond() = 40000;
    ClearWaitingLists();
    LoadLanguage(25);
    wl::EnsureToolkit();
  }
  void TearDown() override {
    CloseNotes();
    ClearWaitingLists();
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    // dir_ is destroyed only after TearDown returns, so the working directory must not lie inside
    // it by then.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  static void CloseNotes() {
    for (wl::TWindow* w : wl::TopLevelWindows())
      if (auto* note = dynamic_cast<TapprNote*>(w)) note->Destroy();
    for (int i = 0; i < 3; ++i) wl::testing::Pump();
  }
  // Matches by the unit's record address, as RequestFor stores it, not by a train number such as
  // 2001; null when no such note is open.
  static TapprNote* NoteOf(int32_t unit) {
    for (wl::TWindow* w : wl::TopLevelWindows())
      if (auto* note = dynamic_cast<TapprNote*>(w); note != nullptr && note->Request().unit == unit) return note;
    return nullptr;
  }
  // 40000 repeats the simulated second set in SetUp.
  static DepartureRequest RequestFor(const Unit& u, const std::string& section) {
    return DepartureRequest{static_cast<int32_t>(u.at), static_cast<int32_t>(Section(section)), -1, 40000, 0, 0};
  }
  testsupport::TempFolder dir_{"departure-note"};
};

TEST_F(DepartureNoteTest, DepartureNoteOpensOncePerUnitWithItsText) {
  SetExchangeMode(Exchange::Local);
  const Unit u = Place(2001, 0, 50, 3);
  const DepartureRequest request = RequestFor(u, "Н2П");
  ASSERT_TRUE(OpenDepartureNote(request));
  TapprNote* note = NoteOf(request.unit);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->Text().rfind("Поезд №2001 <", 0), 0u) << note->Text();
  EXPECT_NE(note->Text().find("> готов к отправлению на "), std::string::npos) << note->Text();
  EXPECT_FALSE(OpenDepartureNote(request)) << "a second request while the note is open";
  note->Destroy();
  wl::testing::Pump();
  EXPECT_FALSE(DepartureNoteOpen(request.unit));
  EXPECT_TRUE(OpenDepartureNote(request)) << "closed: the next request opens it again";
}

TEST_F(DepartureNoteTest, DepartureNoteComesFromTheMovementsRequestThroughProcedure88) {
  SetExchangeMode(Exchange::Local);
  const Unit u = Place(2003, 0, 50, 3);
  const DepartureRequest request = RequestFor(u, "Н2П");
  char bytes[sizeof request];
  std::memcpy(bytes, &request, sizeof bytes);
  // Another code is not this routine's; the request is 21 bytes exactly.
  EXPECT_EQ(rpcresetObjectRecord(20, bytes), 0);
  EXPECT_FALSE(ReadDepartureRequest(bytes, 20));
  // The buffer holds 21 bytes, so a length of 22 has to be turned down before anything is copied.
  EXPECT_FALSE(ReadDepartureRequest(bytes, 22));
  EXPECT_FALSE(DepartureNoteOpen(request.unit));
  WaitingRecord record{};
  // The bytes are taken over as they are: both types must agree in layout, and WaitingRecord must
  // not be larger than the request.
  std::memcpy(&record, &request, sizeof record);
  RequestDepartureNote(record);
  wl::testing::Pump();
  EXPECT_TRUE(DepartureNoteOpen(request.unit));
  // A record without an object asks for nothing.
  CloseNotes();
  // The first note is closed by now, so one found below could only come from this second call.
  record.section = 0;
  RequestDepartureNote(record);
  wl::testing::Pump();
  EXPECT_FALSE(DepartureNoteOpen(request.unit));
}

TEST_F(DepartureNoteTest, DepartureNoteOfAPlaceThisPupilDoesNotViewOpensNothing) {
  // A pupil without rights on any station: the place index holds none.
  SetExchangeMode(Exchange::Pupil);
  const Unit u = Place(2005, 0, 50, 3);
  EXPECT_FALSE(OpenDepartureNote(RequestFor(u, "Н2П")));
  EXPECT_EQ(StationPairTable::Instance().Size(), 0u);
  EXPECT_EQ(NoteOf(static_cast<int32_t>(u.at)), nullptr);
}

}  // namespace
