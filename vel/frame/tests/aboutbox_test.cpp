// The version record of the program file and the about box that shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frame/AboutBox.h"
#include "frame_support.h"
#include "platform/codepage.h"
#include "vel/CommandIds.h"
#include "wl/testing.h"

namespace {

using ft::FrameTest;

std::string Field(const TProjectRCVersion& v, bool (TProjectRCVersion::*query)(const char*&) const) {
  const char* out = nullptr;
  return (v.*query)(out) ? std::string(out) : std::string("<none>");
}

TEST(RCVersion, TheProgramFileCarriesItsRecord) {
  const TProjectRCVersion v;  // this test program links the record too
  ASSERT_TRUE(v.HasBlock());
  // The high word is the language, 0x0419, and the low word the code page: 0x04E3 is 1251. The
  // records below write the same number as the text "041904e3".
  EXPECT_EQ(v.Translation(), 0x041904E3u) << "Russian, code page 1251";
  EXPECT_EQ(Field(v, &TProjectRCVersion::GetProductName), "vel");
  EXPECT_EQ(Field(v, &TProjectRCVersion::GetProductVersion), "5.2 build 1214");
  EXPECT_NE(Field(v, &TProjectRCVersion::GetLegalNotice), "<none>");
  EXPECT_NE(Field(v, &TProjectRCVersion::GetSpecialBuild), "<none>");
}

// A record is a mark, a translation and then name and value pairs, each piece closed by a zero.
// The mark and the translation decide whether there is a block at all; after them a cut costs just
// the value it falls in, so "1." without its closing zero reads as no version while the name
// before it still counts.
TEST(RCVersion, DamagedRecordsGiveWhatTheyHoldWhole) {
  using namespace std::string_literals;
  const struct {
    const char* what;
    // The s suffix keeps the zeros inside the literal, where a conversion from a plain char
    // pointer would stop at the first one. The literals are split after "\0" because a digit that
    // followed directly would join the octal escape: "\0" and "04" run together would be the
    // single character "\004".
    std::string record;
    bool block;
    const char* name;
    const char* version;
  } cases[] = {
      {"whole", "VELVER1\0" "041904e3\0" "ProductName\0A\0" "ProductVersion\0" "1.0\0"s, true, "A", "1.0"},
      {"no version", "VELVER1\0" "041904e3\0" "ProductName\0A\0"s, true, "A", "<none>"},
      {"cut in a value", "VELVER1\0" "041904e3\0" "ProductName\0A\0" "ProductVersion\0" "1."s, true, "A", "<none>"},
      {"another mark", "VELVER2\0" "041904e3\0" "ProductName\0A\0"s, false, "<none>", "<none>"},
      {"no translation", "VELVER1\0" "ProductName\0A\0"s, false, "<none>", "<none>"},
      {"translation too short", "VELVER1\0" "0419\0" "ProductName\0A\0"s, false, "<none>", "<none>"},
      {"cut in the mark", "VEL"s, false, "<none>", "<none>"},
      {"empty", ""s, false, "<none>", "<none>"},
  };
  for (const auto& c : cases) {
    const TProjectRCVersion v = TProjectRCVersion::FromRecord(c.record);
    EXPECT_EQ(v.HasBlock(), c.block) << c.what;
    EXPECT_EQ(Field(v, &TProjectRCVersion::GetProductName), c.name) << c.what;
    EXPECT_EQ(Field(v, &TProjectRCVersion::GetProductVersion), c.version) << c.what;
  }
}

TEST(RCVersion, AFileWithoutARecordOrCutShortHasNone) {
  testsupport::TempFolder folder{"vel-rcversion"};
  std::string self;
  {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    self.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Shows that the whole file has the section, so the empty results below come from the cutting.
  ASSERT_FALSE(ReadVersionSection("/proc/self/exe").empty());
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"text.txt", "not a program"},
      {"empty.bin", ""},
      {"header.bin", self.substr(0, 64)},  // section table beyond the end
      {"half.bin", self.substr(0, self.size() / 2)},
  };
  for (const auto& f : files) {
    const std::string path = folder.Write(f.name, f.bytes);
    EXPECT_TRUE(ReadVersionSection(path).empty()) << f.name;
    EXPECT_FALSE(TProjectRCVersion(path).HasBlock()) << f.name;
  }
  // The name is not among the files written above, so this is the path that cannot be opened: it
  // too gives a version without a block.
  EXPECT_FALSE(TProjectRCVersion((folder / "missing").string()).HasBlock());
}

class AboutBox : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    UseRussian();
  }
  // The texts of the three statics as the box showed them.
  std::vector<std::string> Shown(const std::string& moduleFile) {
    std::vector<std::string> texts;
    // Execute is modal, so the texts can be read only from this hook, while the box is up. The
    // hook must end the box itself, after reading, or Execute would not return.
    wl::testing::SetModalHook([&](wl::TWindow& d) {
      for (int id : {kIdAboutProductLine, kIdAboutLegalNotice, kIdAboutSpecialBuild}) {
        wl::TWindow* c = wl::testing::FindControl(d, id);
        // A missing control still adds an entry, so the three texts keep their places.
        texts.push_back(c ? wl::testing::TextOf(*c) : "<missing>");
      }
      d.Destroy(wl::IDOK);
    });
    TVelAboutDlg(nullptr, moduleFile).Execute();
    // The hook holds a reference to the local texts and must be gone before they are.
    wl::testing::SetModalHook(nullptr);
    return texts;
  }
};

TEST_F(AboutBox, VelAboutDlgShowsTheRecordOrElseItsTemplateTexts) {
  const std::vector<std::string> own = Shown("");
  // Three texts mean the hook ran once; it also guards the indexing below.
  ASSERT_EQ(own.size(), 3u);
  // Source texts are in the program's code page.
  EXPECT_EQ(own[0], plat::ToUtf8("vel тренажёр, версия 5.2 build 1214"));
  TProjectRCVersion v;
  const char* notice = nullptr;
  const char* special = nullptr;
  // Stops the test before a null pointer could reach ToUtf8.
  ASSERT_TRUE(v.GetLegalNotice(notice) && v.GetSpecialBuild(special));
  EXPECT_EQ(own[1], plat::ToUtf8(notice));
  EXPECT_EQ(own[2], plat::ToUtf8(special));

  const std::string plain = Write("plain.bin", "no record here");
  EXPECT_EQ(Shown(plain), (std::vector<std::string>{plat::ToUtf8("тренажёр, версия"),
                                                    plat::ToUtf8("Все права защищены"), ""}));
}

}  // namespace
