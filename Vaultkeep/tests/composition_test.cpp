// Station headers read from composition files, plain and packed.
#include "composition_writer.h"
#include "test_env.h"

#include "qzpack/pack_stream.h"

#include <fcntl.h>

namespace vaultkeep_test {
namespace {

using namespace vaultkeep;

class CompositionTest : public StorageTest {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    Put(root_ / name, bytes);
    return Narrow(root_ / name);
  }
  std::string WritePacked(const std::string& name, const std::string& bytes) {
    const fs::path path = root_ / name;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    PackStream s;
    s.Attach(fd);
    EXPECT_EQ(QZPackWrite(s, bytes.data(), static_cast<int32_t>(bytes.size())), static_cast<int32_t>(bytes.size()));
    ::close(s.Detach());
    return Narrow(path);
  }
  std::string Log() {
    std::string s;
    plat::ReadWholeFile(root_ / "game.err", s);
    return s;
  }
};

TEST_F(CompositionTest, ReadsEveryStationsHeaderPlainOrPacked) {
  const std::string bytes = Composition({{"Лесная", 12, 2}, {"Узел", 705, 1, 1092, 3, 4}, {"Озёрная", 15, 3, 1095}});
  for (const std::string& path : {Write("plain.mnc", bytes), WritePacked("packed.mnc", bytes)}) {
    std::vector<StationHeader> headers;
    ASSERT_TRUE(ReadComposition(path, headers));
    ASSERT_EQ(headers.size(), 3u) << path;
    EXPECT_EQ(headers[0].Name(), "Лесная");
    EXPECT_EQ(headers[2].Name(), "Озёрная");
    EXPECT_EQ(headers[1].Esr(), 705);
    EXPECT_EQ(headers[2].Roles(), 3);
    EXPECT_EQ(FindCompositionStation(headers, 15), 2);
    EXPECT_EQ(FindCompositionStation(headers, 99), -1);
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(CompositionTest, StopsAtWhatItCannotReadAndSaysSo) {
  // One station and nothing after it; then a missing object table.
  std::vector<StationHeader> headers;
  ASSERT_TRUE(ReadComposition(Write("one.mnc", Composition({{"А", 1}})), headers));
  EXPECT_EQ(headers.size(), 1u);
  TestStation noTable{"Б", 2};
  noTable.objectTable = false;
  ASSERT_TRUE(ReadComposition(Write("notable.mnc", Composition({noTable})), headers));
  EXPECT_EQ(headers.size(), 1u);
  EXPECT_NE(Log().find("не читается версия таблицы объектов"), std::string::npos) << Log();

  // A later station of an unknown version ends the reading; the ones before stay.
  ASSERT_TRUE(ReadComposition(Write("v.mnc", Composition({{"А", 1}, {"Б", 2}, {"В", 3, 0, 1100}})), headers));
  EXPECT_EQ(headers.size(), 2u);
  EXPECT_NE(Log().find("сборщиком TOREX32 версии 5.2 build 1214"), std::string::npos);

  // A damaged packed file is refused and named.
  std::string packed;
  const std::string path = WritePacked("d.mnc", Composition({{"А", 1}}));
  plat::ReadWholeFile(DiskPath(path), packed);
  // The run of zero bytes behind the kind byte 'c' gets a count of 0.
  ASSERT_EQ(packed.substr(7, 3), std::string("c\0\0", 3));
  packed[10] = '\0';
  ASSERT_TRUE(ReadComposition(Write("d.mnc", packed), headers));
  EXPECT_TRUE(headers.empty());
  EXPECT_NE(Log().find("Повреждён упакованный файл композиции"), std::string::npos) << Log();

  EXPECT_FALSE(ReadComposition(Narrow(root_ / "missing.mnc"), headers));
  EXPECT_NE(Log().find("Отсутствует композиция " + Narrow(root_ / "missing.mnc") + "."), std::string::npos);
  EXPECT_FALSE(ReadComposition("", headers));
  EXPECT_NE(Log().find("Отсутствует композиция ???."), std::string::npos);
  EXPECT_EQ(Boxes().size(), 1u) << "the box shows once until the log is cleared";
}

}  // namespace
}  // namespace vaultkeep_test
