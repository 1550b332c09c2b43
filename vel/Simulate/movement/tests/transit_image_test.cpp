// The layout transit image on the sample with a physical layout: the
// rolling units and the switches of one run carried to the next, and the
// images that are not taken (other version or composition, a number that is
// not one, no layout).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Layout/LayoutModel.h"
#include "Layout/LayoutRegistry.h"
#include "Se/ModelMemory.h"
#include "Se/SimulationServices.h"
#include "movement/TransitImage.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "track_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(TransitBase64, EncodesWithoutTrailingZerosAndLineBreaks) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string text;
  };
  const Case cases[] = {
      {{}, ""},
      {{0, 0, 0}, ""},
      {{'f'}, "Zg=="},
      {{'f', 'o'}, "Zm8="},
      {{'f', 'o', 'o'}, "Zm9v"},
      {{'f', 'o', 'o', 0, 0}, "Zm9v"},
      {{0, 'f'}, "AGY="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TransitBase64(c.bytes), c.text);
    std::vector<uint8_t> trimmed = c.bytes;
    while (!trimmed.empty() && trimmed.back() == 0) trimmed.pop_back();
    EXPECT_EQ(TransitUnBase64(c.text), trimmed);
  }
  // 58 bytes make 80 characters: a CR LF after the 76th, none at the end.
  const std::vector<uint8_t> long_(58, 0xAB);
  const std::string text = TransitBase64(long_);
  ASSERT_EQ(text.size(), 82u);
  EXPECT_EQ(text.substr(76, 2), "\r\n");
  EXPECT_EQ(TransitUnBase64(text), long_) << "line breaks and padding are skipped";
}

class TransitImageTest : public TrackFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TrackFixture::SetUp());
    description_ = dir_.Write("layout.ini", "[Секции1]\r\nIIП=50\r\n");
    UseLayout(true);
    // The composition the program was started with, as its start-up keeps it.
    ASSERT_TRUE(SetMncFolder((dir_ / "out" / "sample.mnc").string().c_str()));
  }
  void TearDown() override {
    Layout().Clear();
    TrackFixture::TearDown();
  }
  void UseLayout(bool on) {
    UseSettings(StoreSettings() + (on ? "[Файлы]\r\nописание_макета=" + description_ + "\r\n" : std::string()));
  }
  fs::path Image() const { return fs::u8path(AnsiToUtf8(MncDir())) / kTransitImageName; }
  static std::vector<DbAddr> Units() {
    std::vector<DbAddr> out;
    for (int s = recstore::FirstRecord(recstore::PE_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::PE_REC)) {
      DbAddr at = 0;
      recstore::GetCurrentRecord(&at);
      out.push_back(at);
    }
    return out;
  }
  static DbAddr Crew(int32_t number) {
    recstore::LbrRec c{};
    c.TNM_LBR = number;
    return MakeMember(c);
  }
  static void AddCrew(DbAddr locomotive, DbAddr crew) {
    ASSERT_EQ(recstore::SetCurrentOwner(recstore::LBR_SET, locomotive), 0);
    recstore::LastMember(recstore::LBR_SET);
    recstore::SetCurrentRecord(crew);
    ASSERT_EQ(recstore::Connect(recstore::LBR_SET), 0);
  }
  static std::vector<int32_t> CrewsOf(DbAddr locomotive) {
    std::vector<int32_t> out;
    recstore::SetCurrentOwner(recstore::LBR_SET, locomotive);
    for (int s = recstore::FirstMember(recstore::LBR_SET); s == recstore::kOk; s = recstore::NextMember(recstore::LBR_SET)) {
      recstore::LbrRec c{};
      recstore::ReadRecord(c);
      out.push_back(qz::Value(c.TNM_LBR));
    }
    return out;
  }
  std::string description_;
};

// A moving train with a wagon, a locomotive with two crews and another
// wagon, and a thrown switch: saved, the switch put
// back, loaded again: the train's copy stands where it was with its members in
// their order and both crews, and the switch is thrown.
TEST_F(TransitImageTest, UnitsAndSwitchesComeBackInTheNextRun) {
  const DbAddr at = Running(OnSection("IIП", "2СП", "", 300, 100), 40);  // gets locomotive 100 + ...
  AddMember(at, MemberWagon(11));
  const DbAddr loco = MemberLocomotive(1001);
  AddMember(at, loco);
  AddCrew(loco, Crew(501));
  AddCrew(loco, Crew(502));
  AddMember(at, MemberWagon(12));
  const recstore::PeRec before = CPe(at).Record();
  // A switch of Березино, thrown, and a section's byte changed.
  uint32_t sw = 0, section = A("IIП");
  for (uint16_t i = 1; sw == 0 && i < ModelMemory::Instance().LiveView().size(); ++i)
    if (const uint32_t o = ObjectDbaByIndex(i); o != 0 && o_base(o).OBJTYPE == 2) sw = o;
  ASSERT_NE(sw, 0u);
  const size_t swIndex = static_cast<size_t>(o_base(sw).HARD_POS), sectionIndex = static_cast<size_t>(o_base(section).HARD_POS);
  std::vector<uint8_t>& live = ModelMemory::Instance().LiveView();
  const uint8_t swBefore = live[swIndex], sectionBefore = live[sectionIndex];
  live[swIndex] = static_cast<uint8_t>(swBefore ^ 0x03);
  live[sectionIndex] = static_cast<uint8_t>(sectionBefore ^ 0x10);

  ASSERT_TRUE(SaveLayoutTransit());
  ASSERT_TRUE(fs::exists(Image()));
  EXPECT_FALSE(fs::exists(Image().string() + ".tmp"));
  const std::string text = testsupport::ReadFile(Image());
  EXPECT_NE(text.find("Exe=\"5.2 build 1214\""), std::string::npos) << text.substr(0, 300);

  live[swIndex] = swBefore;
  live[sectionIndex] = sectionBefore;
  ASSERT_TRUE(LoadLayoutTransit());
  // The store keeps the unit it had; the image's copy comes after it.
  const std::vector<DbAddr> units = Units();
  ASSERT_EQ(units.size(), 2u);
  const CPe back(units[1]);
  EXPECT_EQ(back.NOMER_PE, before.NOMER_PE);
  EXPECT_EQ(qz::Value(back.G_PE), qz::Value(before.G_PE));
  EXPECT_EQ(qz::Value(back.DISTANCEG_TO_JOINT), qz::Value(before.DISTANCEG_TO_JOINT));
  EXPECT_FALSE(back.IsMoving()) << "every unit stands still";
  std::vector<int32_t> numbers;
  DbAddr backLoco = 0;
  for (const CPe::Member& m : back.Members()) {
    if (m.type == recstore::WAG_REC) {
      recstore::WagRec w{};
      ASSERT_TRUE(recstore::SetCurrentRecord(m.address) == 0 && recstore::ReadRecord(w) == 0);
      numbers.push_back(qz::Value(w.NOMER_WAG));
    } else {
      recstore::LokRec l{};
      ASSERT_TRUE(recstore::SetCurrentRecord(m.address) == 0 && recstore::ReadRecord(l) == 0);
      numbers.push_back(qz::Value(l.NOMER_LOK));
      if (l.NOMER_LOK == 1001) backLoco = m.address;
    }
  }
  ASSERT_EQ(numbers.size(), 4u);
  EXPECT_EQ(numbers[1], 11);
  EXPECT_EQ(numbers[2], 1001);
  EXPECT_EQ(numbers[3], 12);
  ASSERT_NE(backLoco, 0u);
  EXPECT_EQ(CrewsOf(backLoco), (std::vector<int32_t>{501, 502})) << "the second crew is kept too";
  EXPECT_EQ(live[swIndex], static_cast<uint8_t>(swBefore ^ 0x03)) << "the switch is thrown again";
  EXPECT_EQ(live[sectionIndex], sectionBefore) << "only switches take the image's bytes";
}

// Images that are not taken leave the store as it is and answer false.
TEST_F(TransitImageTest, AnImageOfAnotherVersionCompositionOrNumberIsIgnored) {
  Create(OnSection("IIП", "2СП", "", 300, 100));
  ASSERT_TRUE(SaveLayoutTransit());
  const std::string saved = testsupport::ReadFile(Image());
  const size_t mnc = saved.find("Mnc=\"");
  ASSERT_NE(mnc, std::string::npos);
  const std::string number = saved.substr(mnc + 5, saved.find('"', mnc + 5) - mnc - 5);
  struct Case {
    const char* what;
    std::string from, to;
  };
  const Case cases[] = {
      {"another version", "Exe=\"5.2 build 1214\"", "Exe=\"5.2 build 1215\""},
      {"no version", "Exe=\"5.2 build 1214\"", ""},
      {"another composition", "Mnc=\"" + number + "\"", "Mnc=\"" + std::to_string(std::stoll(number) + 1) + "\""},
      {"no composition", "Mnc=\"" + number + "\"", ""},
      {"a composition that is no number", "Mnc=\"" + number + "\"", "Mnc=\"x" + number + "\""},
      {"no root", "<Root", "<Rot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = saved;
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    if (std::string(c.what) == "no root") text.replace(text.find("</Root>"), 7, "</Rot>");
    testsupport::WriteFile(Image(), text);
    EXPECT_FALSE(LoadLayoutTransit());
    EXPECT_EQ(Units().size(), 1u) << "nothing was added";
  }
  EXPECT_NE(Serious().find("не число"), std::string::npos);
  testsupport::WriteFile(Image(), "");
  EXPECT_FALSE(LoadLayoutTransit()) << "an empty file";
  fs::remove(Image());
  EXPECT_FALSE(LoadLayoutTransit()) << "no image";
  // The composition file changed (another CRC-32): the image saved before
  // is not taken.
  testsupport::WriteFile(Image(), saved);
  const fs::path mnc_ = fs::u8path(AnsiToUtf8(MncFolder()));
  const std::string composition = testsupport::ReadFile(mnc_);
  testsupport::WriteFile(mnc_, composition + std::string(1, '\0'));
  EXPECT_FALSE(LoadLayoutTransit());
  testsupport::WriteFile(mnc_, composition);
  EXPECT_TRUE(LoadLayoutTransit()) << "the same composition again";
}

// An image shorter than the model memory restores the switches it covers
// only; without a layout nothing is saved or loaded.
TEST_F(TransitImageTest, AShortImageRestoresTheSwitchesItCovers) {
  std::vector<uint8_t>& live = ModelMemory::Instance().LiveView();
  std::vector<size_t> switches;
  for (uint16_t i = 1; i < live.size(); ++i)
    if (const uint32_t o = ObjectDbaByIndex(i); o != 0 && o_base(o).OBJTYPE == 2) switches.push_back(i);
  ASSERT_GE(switches.size(), 2u);
  const size_t first = switches.front(), last = switches.back();
  const std::vector<uint8_t> original = live;
  for (size_t i : switches) live[i] = static_cast<uint8_t>(original[i] ^ 0x03);
  ASSERT_TRUE(SaveLayoutTransit());
  // Cut the image after the first switch: decode, shorten, encode again.
  std::string text = testsupport::ReadFile(Image());
  const size_t from = text.find("<Obj>") + 5, to = text.find("</Obj>");
  std::vector<uint8_t> image = TransitUnBase64(text.substr(from, to - from));
  image.resize(first + 1);
  image.back() = static_cast<uint8_t>(original[first] ^ 0x03);
  text.replace(from, to - from, TransitBase64(image));
  testsupport::WriteFile(Image(), text);
  live = original;
  ASSERT_TRUE(LoadLayoutTransit());
  EXPECT_EQ(live[first], static_cast<uint8_t>(original[first] ^ 0x03));
  EXPECT_EQ(live[last], original[last]) << "beyond the image";

  UseLayout(false);
  fs::remove(Image());
  EXPECT_FALSE(SaveLayoutTransit());
  EXPECT_FALSE(fs::exists(Image()));
  UseLayout(true);
}

}  // namespace

namespace {

// The text of an image of composition 7 with the given units.
std::string ImageText(const std::string& units) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
         "<Root Total=\"1\" Exe=\"5.2 build 1214\" Mnc=\"7\">" +
         units + "<Obj>AQID</Obj></Root>";
}

std::string B64(size_t n) { return TransitBase64(std::vector<uint8_t>(n, 0x41)); }

}  // namespace

// The reader takes only a plain, shallow, well-formed document: damage that
// would lead the XML parser astray (nesting, a text cut inside a character)
// is refused before it parses; records too long for their type are left
// out, and so are crews with no locomotive before them.
TEST(TransitImageText, DamagedImagesAreRefusedOrTrimmed) {
  const std::string good = ImageText("<PE typ=\"8\">" + B64(3) + "</PE>");
  ASSERT_TRUE(ParseLayoutTransit(good, 7).has_value());
  const std::string cut = good.substr(0, good.find("Total")) + "\xD0";
  const char* refused[] = {
      "",
      "<Root Exe=\"5.2 build 1214\" Mnc=\"7\"><PE><sub><a>AA</a></sub></PE></Root>",
      cut.c_str(),
      "<Root Exe=\"5.2 build 1214\" Mnc=\"7\"><PE>&bad;</PE></Root>",
      "<Root Exe=\"5.2 build 1214\" Mnc=\"7\"><PE></Root>",
  };
  for (const char* text : refused) EXPECT_FALSE(ParseLayoutTransit(text, 7).has_value()) << text;
  EXPECT_FALSE(ParseLayoutTransit(good, 8).has_value()) << "another composition";

  const auto trimmed = ParseLayoutTransit(
      ImageText("<PE typ=\"8\">" + B64(sizeof(recstore::PeRec) + 1) + "<sub typ=\"9\">" + B64(1) + "</sub></PE>" +
                "<PE typ=\"8\">" + B64(2) + "<sub typ=\"11\">" + B64(1) + "</sub><sub typ=\"10\">" +
                B64(sizeof(recstore::LokRec) + 1) + "</sub><sub typ=\"9\">" + B64(1) + "</sub><sub typ=\"11\">" +
                B64(1) + "</sub><sub typ=\"x\">" + B64(1) + "</sub></PE>"),
      7);
  ASSERT_TRUE(trimmed.has_value());
  ASSERT_EQ(trimmed->units.size(), 1u) << "the unit whose record is too long is left out";
  const TransitUnit& unit = trimmed->units[0];
  EXPECT_EQ(unit.record.size(), sizeof(recstore::PeRec)) << "padded to its size";
  ASSERT_EQ(unit.members.size(), 1u) << "only the wagon: the crews have no locomotive before them";
  EXPECT_EQ(unit.members[0].type, recstore::WAG_REC);
  EXPECT_EQ(trimmed->objects, (std::vector<uint8_t>{1, 2, 3}));

  // Written again, it reads back the same.
  const auto again = ParseLayoutTransit(TransitImageText(*trimmed, 7), 7);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->units, trimmed->units);
  EXPECT_EQ(again->objects, trimmed->objects);
}
