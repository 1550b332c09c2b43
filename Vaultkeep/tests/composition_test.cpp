// Station headers read from composition files, plain and packed.
#include "composition_writer.h"
#include "test_env.h"

#include "qzpack/pack_stream.h"

#include <fcntl.h>
#include <sys/resource.h>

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

long PeakResidentKiB() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(CompositionTest, ATableLengthBeyondTheFileIsNeverAllocated) {
  // One station with a one-cell grid, no fonts, and a telecontrol table
  // that claims 4 GiB.
  TestStation s{"Лесная", 12};
  s.rows = s.columns = 1;
  const std::string bytes = Header(s) + "\x07" + std::string(2, '\0') + std::string("T.TeleControl\0", 14) +
                            U32(0xFFFFFFFFu);
  const long before = PeakResidentKiB();
  for (const std::string& path : {Write("tele.mnc", bytes), WritePacked("tele-packed.mnc", bytes)}) {
    std::vector<StationHeader> headers;
    ASSERT_TRUE(ReadComposition(path, headers));
    ASSERT_EQ(headers.size(), 1u) << path;
    EXPECT_EQ(headers[0].Name(), "Лесная");
  }
  EXPECT_LT(PeakResidentKiB() - before, 32 * 1024);
}

// Cut at every length, the headers read are those whose 94 bytes are all
// there, in their order; with any byte flipped the reader still stays
// within the bytes and reads at most the stations there are.
TEST_F(CompositionTest, EveryCutAndEveryFlippedByteIsReadWithinTheBytes) {
  const std::string bytes = Composition({{"Лесная", 12, 2}, {"Узел", 705, 1, 1092, 3, 4}, {"Озёрная", 15, 3, 1095}});
  std::vector<StationHeader> full;
  ReadCompositionHeaders(bytes, full);
  ASSERT_EQ(full.size(), 3u);
  std::vector<size_t> headerEnds = {kStationHeaderSize};
  for (size_t at = bytes.find(std::string("MnSep\0", 6)); at != std::string::npos;
       at = bytes.find(std::string("MnSep\0", 6), at + 1))
    headerEnds.push_back(at + 6 + kStationHeaderSize);
  ASSERT_EQ(headerEnds.size(), 3u);
  for (size_t len = 0; len < bytes.size(); ++len) {
    const std::string cut = bytes.substr(0, len);  // a copy of its own size, for the sanitizers
    std::vector<StationHeader> headers;
    ReadCompositionHeaders(cut, headers);
    const size_t whole = static_cast<size_t>(std::count_if(headerEnds.begin(), headerEnds.end(),
                                                           [len](size_t end) { return end <= len; }));
    ASSERT_EQ(headers.size(), whole) << "cut at " << len;
    for (size_t i = 0; i < headers.size(); ++i) EXPECT_EQ(headers[i].bytes, full[i].bytes) << len;
  }
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string flipped = bytes;
    flipped[at] = static_cast<char>(flipped[at] ^ 0xA5);
    std::vector<StationHeader> headers;
    ReadCompositionHeaders(flipped, headers);
    EXPECT_LE(headers.size(), 3u) << "flipped at " << at;
  }
}

}  // namespace
}  // namespace vaultkeep_test
