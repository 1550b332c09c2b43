// The event protocol's texts in the real packs: every id is there in both
// languages, each format takes exactly the arguments the protocol passes,
// and the lines read as the operators see them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "qzlib/EventPro.h"
#include "qzlib/GameClock.h"
#include "wl/lang.h"
#include "wl/window.h"

namespace {

class PackEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    app_ = new wl::TApplication("langpacks_tests");
  }
  void TearDown() override {
    ShutdownLanguage();
    delete app_;
  }

 private:
  wl::TApplication* app_ = nullptr;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PackEnvironment);

// The texts that the protocol uses as words or templates, not as formats.
constexpr uint32_t kWordIds[] = {12393, 12395, 12429, 12431, 12432, 12437, 12439, 12440,
                                 12442, 12443, 12444, 12446, 12447, 12454, 12455, 12456};

constexpr uint32_t kStationAddress = 0x01000007;

class EventProTexts : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    GameClock::SetUpTimeZone();
    // As the program does at start: the formats are registered before the
    // pack is loaded, so that the dictionary checks them.
    for (const EventProFormat& f : EventProFormatIds()) RegisterResourceFormat(f.id, f.signature);
    SetLanguagePackFolder("");  // the packs installed beside the program
    SetLanguageByName(GetParam());
    saved_ = ProcessEventProHooks();
    EventProHooks& h = ProcessEventProHooks();
    h.resourceText = [](uint32_t id) { return std::string(ResourceText(id).narrow); };
    h.objectName = [](uint32_t address, std::string& name, char& suffix) {
      if (address != kStationAddress) return false;
      name = "Ч1";
      suffix = 'С';
      return true;
    };
    h.stationName = [](int station, std::string& name) {
      if (station != 3) return false;
      name = "Алфеево";
      return true;
    };
  }
  void TearDown() override { ProcessEventProHooks() = saved_; }
  // The line of a record at 2 September 2024 10:20:30, as UTF-8.
  std::string Line(int32_t kind, int code, uint32_t flags, int station = 0, uint32_t object = 0) {
    EventBody b = MakeEventBody(kind, code);
    b.flags = flags;
    b.station = static_cast<uint8_t>(station);
    b.object = object;
    std::string line;
    EventPro::FormatRecord(line, 1725272430, b);
    // The words are in the interface's code page (1251 or 1257); the fake
    // names are 1251, so only the Russian run shows them as written.
    return plat::ToUtf8(line, UiCp());
  }
  plat::CodePage UiCp() const {
    return CurrentLanguageId() == 1062 ? plat::CodePage::Cp1257 : plat::CodePage::Cp1251;
  }
  EventProHooks saved_;
};

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST_P(EventProTexts, EveryIdIsThereAndFormatsTakeTheArgumentsPassed) {
  const std::string missing = "No this string in resources.";
  for (const EventProFormat& f : EventProFormatIds()) {
    ResourceText text(f.id);
    ASSERT_NE(text.narrow, missing) << f.id << " is missing or was refused by the format check";
    std::string signature;
    ASSERT_TRUE(FormatSignature(text.narrow, signature)) << f.id;
    EXPECT_EQ(signature, f.signature) << f.id << ": every argument is shown";
  }
  for (uint32_t id : kWordIds) {
    ResourceText text(id);
    EXPECT_NE(text.narrow, missing) << id;
    EXPECT_EQ(std::string(text.narrow).find('%'), std::string::npos) << id << ": a word is no format";
  }
}

TEST_P(EventProTexts, LinesReadAsWritten) {
  const bool russian = CurrentLanguageId() == 1049;
  struct Case {
    int32_t kind;
    int code;
    uint32_t flags;
    int station;
    uint32_t object;
    std::string russian, latvian;  // UTF-8, behind the time
  } cases[] = {
      {2, 0, 1, 0, 0, U8(u8"Программа запущена"), U8(u8"Programma palaista")},
      {2, 0, 0, 0, 0, U8(u8"Программа остановлена"), U8(u8"Programma apturēta")},
      {2, 4, 1, 3, 0, U8(u8"Потеря связи со станцией "), U8(u8"Zudis savienojums ar staciju ")},
      {2, 4, 0, 5, 0, U8(u8"Восстановлена связь со станцией (без названия)"),
       U8(u8"Atjaunots savienojums ar staciju (bez nosaukuma)")},
      {0, 8, 3, 0, kStationAddress, U8(u8"Удержание кнопки "), U8(u8"Turēšana: poga ")},
  };
  for (const Case& c : cases) {
    std::string line = Line(c.kind, c.code, c.flags, c.station, c.object);
    const std::string& want = russian ? c.russian : c.latvian;
    EXPECT_EQ(line.substr(0, 15), "02/09 10:20:30 ");
    EXPECT_EQ(line.substr(15, want.size()), want) << line;
    EXPECT_EQ(line.back(), '\n');
  }
  if (russian) {
    EXPECT_EQ(Line(2, 4, 1, 3), U8(u8"02/09 10:20:30 Потеря связи со станцией Алфеево\n"));
    EXPECT_EQ(Line(0, 8, 3, 0, kStationAddress), U8(u8"02/09 10:20:30 Удержание кнопки Ч1+\n"));
  }
}

TEST_P(EventProTexts, TheStationHeaderIsTwoLines) {
  std::string header;
  {
    EventPro pro;  // not attached: the header and nothing else
    HeapBlock block = pro.QueryText(0, 0, 1, 0, 3);
    int32_t size = 0;
    const char* data = static_cast<const char*>(HeapBlockData(block, &size));
    header = plat::ToUtf8(std::string(data, static_cast<size_t>(size)), UiCp());
    HeapFreeBlock(block);
  }
  const std::string title = CurrentLanguageId() == 1049 ? U8(u8"Протокол станции ") : U8(u8"Stacijas ");
  EXPECT_EQ(header.rfind(title, 0), 0u) << header;
  EXPECT_NE(header.find("\n" + std::string(40, '~') + "\n\r"), std::string::npos) << header;
}

INSTANTIATE_TEST_SUITE_P(Packs, EventProTexts, ::testing::Values("русский", "латышский"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Russian" : "Latvian"); });

}  // namespace
