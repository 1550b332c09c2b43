#pragma once
// The sample polygon's model, the Russian pack and a local road, as a
// simulating workstation has them when its operator enters a warning; the
// dialogs run modally and a test acts inside them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "../../../NetGame/ModelInterface/tests/sample_model.h"
#include "Dspr/SpanTable.h"
#include "Dspr/WarningRecord.h"
#include "Dspr/Warnings.h"
#include "WarningInput/WarningDialogs.h"
#include "WarningInput/WarningEntry.h"
#include "engine/CommandRoad.h"
#include "platform/codepage.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "Se/o_base.h"
#include "testsupport/support.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace wt = wl::testing;

// The game's clock in these tests: 10:00 of the twentieth day.
inline constexpr int32_t kWarnTestTime = 20 * 86400 + 36000;

class WarnGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    // The sample exports the graph to the dispatch centre, and with its
    // folder set the dialogs open with empty speeds; the tests that want
    // that set it themselves.
    ProfileDeleteKey("пути", "ПередачаГИД_ЕЦДУ");
    LoadLanguage(25);
    GameClock::Instance().Set(kWarnTestTime, 0);
    InstallWarningEntry();
    GameCommandRoad() = CommandRoad(RoadMode::LocalModel, nullptr);
    wt::BoxLog().clear();
    wt::SetMessageBoxHook([this](const wt::BoxRecord& box) { return boxAnswer_ ? boxAnswer_(box) : wl::IDOK; });
  }
  void TearDown() override {
    wt::SetModalHook(nullptr);
    wt::SetMessageBoxHook(nullptr);
    ClearWarningsTable();
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  // The train index of every unit record these tests store.
  static constexpr char kUnitRecordIndex[15] = "1234 567 8901";
  // A unit's record in the store (no train placed), its address.
  static uint32_t UnitRecord(int32_t number) {
    recstore::PeRec pe{};
    pe.NOMER_PE = number;
    pe.VBAD_PE = -1;
    std::memcpy(pe.INDEX_PE, kUnitRecordIndex, sizeof pe.INDEX_PE);
    EXPECT_EQ(recstore::CreateRecord(pe), 0);
    recstore::DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    return at;
  }
  // A 40 km/h warning on train `number`, whose unit record is at `unit`,
  // from the tests' time to `end`.
  static WarningRecord TrainWarning(uint32_t unit, int32_t number, int32_t end) {
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.DistanceFrom = static_cast<int32_t>(unit);
    r.DistanceTo = number;
    r.Way = -1;
    std::memcpy(r.IndexPE, kUnitRecordIndex, 13);
    r.Vpas = r.Vgr = r.Vels = 40;
    r.TimeStart = kWarnTestTime;
    r.TimeEnd = end;
    return r;
  }
  // Acts in the first modal window that opens (later ones are left to
  // `nested`, or closed with IDCANCEL).
  void OnModal(std::function<void(wl::TWindow&)> act, std::function<void(wl::TWindow&)> nested = {}) {
    modals_ = 0;
    wt::SetModalHook([this, act, nested](wl::TWindow& w) {
      if (!w.IsWindow()) return;
      ++modals_;
      if (modals_ == 1) act(w);
      else if (nested) nested(w);
      if (w.IsWindow()) w.SendMessage(wl::WM_COMMAND, wl::IDCANCEL, 0);
    });
  }
  static uint32_t Object(const std::string& name) { return o_base(name + '\x01', true).Address(); }
  static std::string Text(wl::TWindow& w, int id) {
    wl::TWindow* c = wt::FindControl(w, id);
    return c != nullptr ? wt::TextOf(*c) : std::string("<none>");
  }
  static bool Enabled(wl::TWindow& w, int id) {
    wl::TWindow* c = wt::FindControl(w, id);
    return c != nullptr && c->IsWindowEnabled();
  }
  static bool Checked(wl::TWindow& w, int id) {
    auto* c = dynamic_cast<wl::TCheckBox*>(wt::FindControl(w, id));
    return c != nullptr && c->GetCheck() == wl::TCheckBox::BF_CHECKED;
  }
  static std::string Utf8(uint32_t id) { return plat::ToUtf8(ResourceText(id).narrow); }
  GameSlots game_;
  testsupport::TempFolder dir_{"warn-input"};
  std::function<int(const wt::BoxRecord&)> boxAnswer_;
  int modals_ = 0;
};
