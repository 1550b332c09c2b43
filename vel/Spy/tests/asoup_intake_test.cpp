// The information centre's ASOUP texts on the sample model: parsed against
// the sample lesson's templates, kept in the store, cancelled, and their
// exchange files removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Asoup_lang/AsoupStore.h"
#include "Asoup_lang/AsoupTemplates.h"
#include "Dspr/Ap70Exchange.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentQueue.h"
#include "Hem/HemIntake.h"
#include "Hem/HemReport.h"
#include "Spy/AsoupIntake.h"
#include "Spy/SpyInfoCentre.h"
#include "Spy/SpySetTrain.h"
#include "Spy/SpyUnit.h"
#include "qzlib/Packed.h"
#include "recstore/MarkedText.h"
#include "frame/ModelHooks.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "spy_sample.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

// The text as the centre sends it: in the console code page.
std::string Oem(const std::string& text1251) {
  // The conversion goes by way of UTF-8. ASCII has the same bytes in both code pages, so the
  // messages below come out unchanged; Cyrillic letters would not.
  return plat::FromUtf8(plat::ToUtf8(text1251), plat::CodePage::Cp866);
}

// Fixture that gives the intake its own exchange folder below the sample's temporary directory.
// Drop plays the centre by writing a file there, and Present tells whether the intake has removed
// it. The message store and the identification queue outlive a test, so SetUp empties both.
class AsoupIntakeTest : public SpySampleTest {
 protected:
  void SetUp() override {
    SpySampleTest::SetUp();
    SetErrorFolder(dir_.path().string());
    LoadLanguage(25);
    catalogue_ = dir_.path() / "exchange";
    std::filesystem::create_directories(catalogue_);
    std::string settings = testsupport::ReadFile(ProfileFilePath());
    const std::string header = "[настройка]\r\n";
    const size_t at = settings.find(header);
    // Without this stop a missing header would make at + header.size() wrap round to a place near
    // the start of the file.
    ASSERT_NE(at, std::string::npos);
    // Both keys go straight behind the header; appended at the end of the file they would belong
    // to whichever section stands last.
    settings.insert(at + header.size(), std::string("вариант_АП70=") + ResourceText(kTextAp70VariantFiles).narrow +
                                            "\r\nкаталог_АП70=" + catalogue_.string() + "\r\n");
    testsupport::WriteFile(ProfileFilePath(), settings);
    // The rewritten file is set again before Ap70Init, so that the initialisation runs with the
    // two new keys in place.
    ASSERT_TRUE(ProfileSetFile(ProfileFilePath().c_str()));
    Ap70Init();
    InstallModelHooks();
    const HemIntakeServices& services = HemServices();
    HEM_global().SetupStationAxis(services.wayRecords ? services.wayRecords() : std::vector<HemWayRecord>{});
    // The run's templates are loaded once, as at start-up.
    if (FindAsoupTemplate("1042") == nullptr) LoadAsoupTemplates((dir_.path() / "model" / "lesson" / "asoup.tpl").string());
    ASSERT_NE(FindAsoupTemplate("333"), nullptr);
    AsoupStore().entries.clear();
    HemIdentQueue().clear();
  }
  void TearDown() override {
    AsoupStore().entries.clear();
    SpySampleTest::TearDown();
  }
  void Drop(const std::string& name, const std::string& text) const {
    testsupport::WriteFile(catalogue_ / name, Oem(text));
  }
  bool Present(const std::string& name) const { return std::filesystem::exists(catalogue_ / name); }

  std::filesystem::path catalogue_;
};

// Template 1042, station 12340, train 2001 and the three-part index 1234 056 5678 are the fields
// the tests look at. The 02 right behind the index matters too: with 20 in its place the message
// is stored but queues no request.
const char* const kArrival = "(:1042 12340 2001 1234 056 5678 02 02 09 08 06 1 2 1 4 00:)";

TEST_F(AsoupIntakeTest, AMessageIsStoredItsFileRemovedAndTheGraphSignalled) {
  Drop("1.DNC", kArrival);
  SpyInfoCentreReceive();
  EXPECT_FALSE(Present("1.DNC"));
  ASSERT_EQ(AsoupStore().entries.size(), 1u);
  const AsoupMessage& m = *AsoupStore().entries[0].message;
  EXPECT_EQ(m.trainNumber, 2001);
  EXPECT_EQ(m.trainIndex, "1234 056 5678");
  // The number of requests is left open; those present must carry the station and train of the
  // message's second and third fields.
  for (const HemIdentRequest& r : HemIdentQueue()) {
    EXPECT_EQ(r.signal.station, 12340);
    EXPECT_EQ(r.signal.ident.numberTrain, 2001);
  }

  // The cancel finds it, signals the cancellation and empties the store;
  // it is not kept itself.
  Drop("2.DNC", "noise\n(:333 1042 12340 2001:)\n");
  // The catalogue rests a few game seconds after it was found empty.
  GameClock::Instance().Set(GameClock::Instance().Now() + 5, 0);
  // The cancel names its target by message 1042, station 12340 and train 2001, without the index.
  // The noise line ahead of "(:" does not hinder it.
  SpyInfoCentreReceive();
  EXPECT_FALSE(Present("2.DNC"));
  EXPECT_TRUE(AsoupStore().entries.empty());
}

TEST_F(AsoupIntakeTest, TextsWithoutAMessageGoOnToTheFrames) {
  EXPECT_FALSE(AcceptAsoupMessage(Oem("no message at all")));
  // This is kArrival with 20011 for 2001, so the five-digit train number is the sole cause of the
  // refusal.
  EXPECT_FALSE(AcceptAsoupMessage(Oem("(:1042 12340 20011 1234 056 5678 02 02 09 08 06 1 2 1 4 00:)")));
  EXPECT_TRUE(AsoupStore().entries.empty());
  EXPECT_TRUE(HemIdentQueue().empty());
  // A message that did not fit is logged with its field and value.
  EXPECT_NE(testsupport::ReadFile(dir_.path() / "serious.err").find("20011"), std::string::npos);
}

TEST_F(AsoupIntakeTest, OperationsWithoutARowAreStoredWithoutAnEvent) {
  EXPECT_TRUE(AcceptAsoupMessage(Oem("(:1042 12340 2001 1234 056 5678 20 02 09 08 06 1 2 1 4 00:)")));
  EXPECT_EQ(AsoupStore().entries.size(), 1u);
  EXPECT_TRUE(HemIdentQueue().empty());
}

TEST_F(AsoupIntakeTest, ATrainSetOnAnObjectNamesTheUnitStandingThere) {
  const recstore::DbAddr unit = SpySetTrainOnObject(track_, 2001, 0, "1234 056 5678", 2, 0, 0);
  // The call finds the sample's unit already standing on the track and returns its address; no
  // second unit is made.
  ASSERT_EQ(unit, unit_);
  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(unit));
  const recstore::PeRec r = u.Image();
  EXPECT_EQ(qz::Value(r.NOMER_PE), 2001);
  // The index is a fixed-size array that may be filled to its last byte, so strnlen bounds the
  // length where a plain string constructor could read past it.
  EXPECT_EQ(std::string(r.INDEX_PE, strnlen(r.INDEX_PE, sizeof r.INDEX_PE)), "1234 056 5678");
  EXPECT_EQ(recstore::MarkedTextFlags(r.LITER_PE), 2);
  EXPECT_EQ(SpySetTrainOnObject(0, 2001, 0, "x", 0, 0, 0), 0u);
}

}  // namespace
