/*
 * Tests the event protocol, a ring file with a 36-byte header followed by 22-byte records. Records
 * go through DiskLoop's buffer to disk, and the tests compare what SeekTime and Next return with a
 * ring decoded directly from the file's bytes. Other tests cover passes that overwrite older ones,
 * clocks that step back, damaged files and exclusive use. For the last, the binary starts itself
 * again as a second process.
 */
#include "qzlib/EventPro.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/process.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "test_support.h"
#include "testsupport/support.h"

namespace {

// The test binary also runs as the second process of the cross-process
// checks: "<binary> --eventpro-child claim|open <path>" ends before
// GoogleTest's main with 0 (got it) or 3 (refused).
constexpr int kGot = 0, kRefused = 3, kChildError = 4;

using testsupport::OwnArguments;

// The initializer runs before main, so a child process does its one job and leaves without
// starting any test. _exit skips static destructors and exit handlers. In an ordinary run the
// arguments do not match and the value is just 0.
const int g_childMode = [] {
  std::vector<std::string> a = OwnArguments();
  if (a.size() != 4 || a[1] != "--eventpro-child") return 0;
  if (a[2] == "claim") ::_exit(AcquirePathMutex(a[3].c_str(), '\xDE') ? kGot : kRefused);
  if (a[2] == "open") {
    DiskLoop loop;
    // EWOULDBLOCK alone counts as a refusal; other errors get their own exit code, so a broken
    // setup is not taken for a file in use.
    int error = loop.Open(a[3], "QZ SystemPro", 0);
    ::_exit(error == 0 ? kGot : error == EWOULDBLOCK ? kRefused : kChildError);
  }
  ::_exit(kChildError);
}();

// Returns the child's exit code, or -1 if it did not exit normally, which matches none of the
// expected codes.
int RunChild(const char* mode, const std::string& path) {
  plat::CapturedRun run = testsupport::RunTool({"/proc/self/exe", "--eventpro-child", mode, path});
  return run.end.state == plat::ProcessEnd::State::Exited ? run.end.exitCode : -1;
}

// The value serves as a serial number by which the tests recognise a record after it has moved
// through the ring.
EventBody Body(int code, int value) {
  EventBody b = MakeEventBody(kEventSystem, code);
  b.value = value;
  return b;
}

class EventProFile : public ErrorFolderTest {
 protected:
  void SetUp() override {
    ErrorFolderTest::SetUp();
    SetErrorFolder(folder_.string());
    path_ = (folder_ / "system.pro").string();
  }
  std::string Bytes() const { return Read("system.pro"); }
  SystemProHeader Header() const {
    SystemProHeader h{};
    std::string b = Bytes();
    // A file shorter than a header gives an all-zero header instead of a read past its end.
    if (b.size() >= sizeof h) std::memcpy(&h, b.data(), sizeof h);
    return h;
  }
  // The records of the file in ring order, oldest first, read from its bytes.
  std::vector<EventRecord> RingOrder() const {
    std::string b = Bytes();
    SystemProHeader h = Header();
    // The file must already hold its header here: with fewer than 36 bytes the unsigned
    // subtraction would wrap around.
    const int n = static_cast<int>((b.size() - 36) / 22);
    std::vector<EventRecord> out;
    auto at = [&](int slot) {
      EventRecord r{};
      std::memcpy(&r, b.data() + 36 + 22 * slot, 22);
      return r;
    };
    // The write index is the next slot to be overwritten, so it holds the oldest record. With 10
    // records and index 1 the order is slots 1 to 9, then 0. When the index equals the count, this
    // loop adds nothing and the file order is already right.
    for (int i = h.writeIndex; i < n; ++i) out.push_back(at(i));
    for (int i = 0; i < h.writeIndex; ++i) out.push_back(at(i));
    return out;
  }
  // A failed ASSERT here leaves only this helper, not the calling test. The default span of 0 is
  // raised to one day, on which the pass tests rely.
  void Open(DiskLoop& loop, int32_t span = 0) { ASSERT_EQ(loop.Open(path_, "QZ SystemPro", span), 0); }
  // Adds records of consecutive values at the given times and flushes.
  void AddAt(DiskLoop& loop, const std::vector<int32_t>& times, int& value) {
    // value is taken by reference, so numbering goes on across calls and each record in a test
    // stays unique.
    for (int32_t t : times) loop.AddRecord(t, Body(7, value++));
    loop.Flush();
  }
  std::string path_;
};

std::vector<int32_t> Range(int32_t from, int count, int32_t step) {
  std::vector<int32_t> v;
  for (int i = 0; i < count; ++i) v.push_back(from + i * step);
  return v;
}

TEST_F(EventProFile, ANewRingHoldsTheStartRecordAndReadsBack) {
  {
    DiskLoop loop;
    Open(loop, 7 * 3600);
    EXPECT_EQ(loop.TimeSpan(), 86400) << "a span below a day is raised";
    EventBody start = MakeEventBody(kEventSystem, 0);
    EXPECT_EQ(+start.flags, 1u);
    loop.AddRecord(1000, start);
    loop.Flush();
  }
  std::string b = Bytes();
  ASSERT_EQ(b.size(), 36u + 22u);
  EXPECT_EQ(b.substr(0, 20), std::string("QZ SystemPro") + std::string(8, '\0'));
  SystemProHeader h = Header();
  EXPECT_EQ(h.writeIndex, 1);
  // The check field is the bitwise complement of the write index: ~1 is -2.
  EXPECT_EQ(h.check, -2);
  EXPECT_EQ(h.lastTime, 1000);
  EXPECT_EQ(h.timeSpan, 86400);

  // The ring is continued after a new start, and any code reads back as
  // written, 2 included (it is only not a printable line).
  DiskLoop loop;
  Open(loop, 48 * 3600);
  EXPECT_EQ(loop.TimeSpan(), 172800);
  EventBody two = MakeEventBody(kEventStateChange, 2);
  ASSERT_TRUE(SetEventStation(two, 255));
  two.flags = 0xFFFFFFFDu;
  two.value = -5;
  two.object = 0x12345678;
  loop.AddRecord(1001, two);
  // There was no Flush after the last AddRecord, so seeking and reading must also reach a record
  // that was still in the buffer.
  ASSERT_TRUE(loop.SeekTime(0));
  int32_t t = 0;
  EventBody got{};
  ASSERT_TRUE(loop.Next(t, got));
  EXPECT_EQ(t, 1000);
  EXPECT_EQ(got.kind, kEventSystem);
  ASSERT_TRUE(loop.Next(t, got));
  EXPECT_EQ(t, 1001);
  EXPECT_EQ(std::memcmp(&got, &two, sizeof got), 0);
  EXPECT_FALSE(loop.Next(t, got));
}

TEST_F(EventProFile, RecordsReachTheFileInBlocksOf186) {
  DiskLoop loop;
  Open(loop);
  // AddRecord returns how many records are waiting in the buffer: 1 to 186 here, then 1 again once
  // the full block has been written.
  for (int i = 0; i < 186; ++i) EXPECT_EQ(loop.AddRecord(5000 + i, Body(7, i)), i + 1);
  EXPECT_EQ(Bytes().size(), 0u) << "nothing is written before the buffer is full";
  EXPECT_EQ(loop.AddRecord(5186, Body(7, 186)), 1);
  EXPECT_EQ(Bytes().size(), 36u + 186u * 22u) << "the 187th record writes the first 186 at once";
  EXPECT_EQ(Header().writeIndex, 186);
  EXPECT_EQ(Header().lastTime, 5185);
  loop.Flush();
  EXPECT_EQ(Header().writeIndex, 187);
  loop.Flush();
  EXPECT_EQ(Header().writeIndex, 187) << "a second flush writes nothing again";
}

TEST_F(EventProFile, APassEndsAfterItsSpanAndTheRingKeepsThePreviousOne) {
  DiskLoop loop;
  Open(loop);
  int value = 0;
  AddAt(loop, Range(100000, 10, 3600), value);  // 9 hours of the first pass
  // Time 186401 lies 86401 seconds after the pass began, one more than the span of 86400, so this
  // record opens a new pass.
  AddAt(loop, Range(100000 + 86401, 1, 0), value);
  SystemProHeader h = Header();
  EXPECT_EQ(h.writeIndex, 1) << "the new pass begins at slot 0";
  EXPECT_EQ(h.check, -2);
  EXPECT_EQ(loop.StartTime(), 100000 + 86401);
  EXPECT_EQ(loop.RecordCount(), 10) << "the file is not cut shorter than the old write position";
  std::vector<EventRecord> ring = RingOrder();
  ASSERT_EQ(ring.size(), 10u);
  EXPECT_EQ(+ring.front().body.value, 1) << "slot 0 of the first pass was overwritten";
  EXPECT_EQ(ring.back().body.value, 10);

  // The next pass cuts the rest of the first one away.
  AddAt(loop, Range(100000 + 2 * 86401 + 1, 3, 60), value);
  ring = RingOrder();
  ASSERT_EQ(ring.size(), 3u);
  EXPECT_EQ(+ring.front().body.value, 11);
  EXPECT_EQ(Header().writeIndex, 3);
}

// The reader against the file's bytes: SeekTime places the read position on
// the first record, oldest first, at or after t, and Next reads from there
// to the newest record.
void ExpectSeekMatchesRing(DiskLoop& loop, const std::vector<EventRecord>& ring, const std::vector<int32_t>& ts) {
  for (int32_t t : ts) {
    size_t first = 0;
    while (first < ring.size() && ring[first].time < t) ++first;
    // With no record at or after t the seek must fail, and there is nothing to read.
    if (first == ring.size()) {
      EXPECT_FALSE(loop.SeekTime(t)) << "t=" << t;
      continue;
    }
    ASSERT_TRUE(loop.SeekTime(t)) << "t=" << t;
    int32_t time = 0;
    EventBody body{};
    size_t i = first;
    while (loop.Next(time, body)) {
      ASSERT_LT(i, ring.size()) << "t=" << t << ": read past the newest record";
      EXPECT_EQ(+body.value, +ring[i].body.value) << "t=" << t << " at " << i;
      ++i;
    }
    // Catches a reader that stops early; the assertion inside the loop catches one that goes on
    // too long.
    EXPECT_EQ(i, ring.size()) << "t=" << t;
  }
}

TEST_F(EventProFile, SeekTimeFindsTheFirstRecordAtOrAfterATime) {
  DiskLoop loop;
  Open(loop);
  int value = 0;
  // 400 records, two per second, spanning several blocks of the reader.
  std::vector<int32_t> times;
  for (int i = 0; i < 400; ++i) times.push_back(50000 + i / 2);
  AddAt(loop, times, value);
  // The last time is 50000 + 399 / 2 = 50199, so 50200 is the first that must fail. INT_MIN and
  // INT_MAX cover the ends of the time range.
  ExpectSeekMatchesRing(loop, RingOrder(), {INT_MIN, 0, 50000, 50001, 50100, 50199, 50200, INT_MAX});

  // A wrapped ring whose oldest record sits at the write index.
  AddAt(loop, Range(50000 + 86401, 150, 1), value);
  ASSERT_LT(Header().writeIndex, loop.RecordCount());
  std::vector<EventRecord> ring = RingOrder();
  ExpectSeekMatchesRing(loop, ring, {0, 50075, 50199, 50200, 50000 + 86401, 50000 + 86401 + 149, 50000 + 86401 + 150});

  int32_t t = 0;
  EventBody b{};
  ASSERT_TRUE(loop.SeekTime(50100));
  ASSERT_TRUE(loop.Next(t, b));
  EXPECT_FALSE(loop.SeekTime(50000 + 86401 + 150)) << "past the newest record";
  // Two records share each second: the first Next read one at 50100, and this one must return its
  // twin.
  ASSERT_TRUE(loop.Next(t, b)) << "a failed seek leaves the read position where it was";
  EXPECT_EQ(t, 50100);
}

TEST_F(EventProFile, AGameTimeThatGoesBackDoesNotBreakTheSearch) {
  int value = 0;
  {
    DiskLoop loop;
    Open(loop);
    AddAt(loop, Range(20000, 300, 10), value);  // 20000 .. 22990
  }
  // A new start of the program sets the game clock back, and within that
  // run the time steps back once more inside one buffer.
  DiskLoop loop;
  Open(loop);
  // These 150 records fit in one 186-record buffer, so the step from 21495 back to 20500 falls
  // inside a single block.
  std::vector<int32_t> second = Range(21000, 100, 5);  // 21000 .. 21495
  for (int32_t t : Range(20500, 50, 5)) second.push_back(t);
  AddAt(loop, second, value);
  std::vector<EventRecord> ring = RingOrder();
  ASSERT_EQ(ring.size(), 450u) << "nothing is lost to the step back";
  for (size_t i = 0; i < ring.size(); ++i) ASSERT_EQ(+ring[i].body.value, static_cast<int>(i)) << "in written order";
  // The times are no longer sorted, so a plain binary search could miss the first match. For 22990
  // the answer is record 299, and reading then goes on through the 150 later records although
  // their times are lower.
  const std::vector<int32_t> ts = {0, 20400, 20500, 20640, 21000, 21200, 21495, 21496, 22990, 22991};
  ExpectSeekMatchesRing(loop, ring, ts);

  // The same holds for the ring as a later start finds it.
  loop.Close();
  DiskLoop reopened;
  Open(reopened);
  ExpectSeekMatchesRing(reopened, ring, ts);
}

class DamagedProtocol : public EventProFile {};

TEST_F(DamagedProtocol, IsSetAsideAndANewRingBegins) {
  struct Case {
    const char* name;
    void (*damage)(std::string& bytes);
  };
  const Case cases[] = {
      {"a flipped check byte", [](std::string& b) { b[28] ^= 0x01; }},
      {"the write index past the end",
       [](std::string& b) {
         // Index 11 exceeds the 10 records, but its complement is written to match, so only a
         // comparison with the file size can reveal the damage.
         int32_t w = 11, check = ~w;
         std::memcpy(&b[20], &w, 4);
         std::memcpy(&b[28], &check, 4);
       }},
      {"a torn last record", [](std::string& b) { b.resize(b.size() - 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty folder for each case, so that exactly one .bad file can be expected below.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    int value = 0;
    {
      DiskLoop loop;
      Open(loop);
      AddAt(loop, Range(1000, 10, 1), value);
    }
    std::string bytes = Bytes();
    c.damage(bytes);
    // The temporary stream closes at the end of this statement, so the damaged bytes are in the
    // file before Open reads it.
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;

    DiskLoop loop;
    Open(loop);
    EXPECT_EQ(loop.WriteIndex(), 0);
    EXPECT_EQ(loop.RecordCount(), 0);
    loop.AddRecord(5000, MakeEventBody(kEventSystem, 0));
    loop.Flush();
    EXPECT_EQ(Header().writeIndex, 1);
    // One header and one record, 36 + 22 bytes: nothing of the damaged ring remains in the new
    // file.
    EXPECT_EQ(Bytes().size(), 58u);

    std::vector<std::filesystem::path> aside;
    for (auto& e : std::filesystem::directory_iterator(folder_))
      if (e.path().extension() == ".bad") aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].filename().string().rfind("system.pro.", 0), 0u);
    std::ifstream in(aside[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes) << "the damaged file is kept unchanged";
    EXPECT_NE(Read("serious.err").find("Испорчен файл протоколов"), std::string::npos);
    loop.Close();

    DiskLoop again;
    Open(again);
    EXPECT_EQ(again.WriteIndex(), 1) << "the new ring is taken up by the next start";
  }
}

TEST_F(EventProFile, AShortFileStartsANewRing) {
  // One byte less than a header.
  std::ofstream(path_, std::ios::binary) << std::string(35, 'x');
  DiskLoop loop;
  Open(loop);
  EXPECT_EQ(loop.WriteIndex(), 0);
  loop.AddRecord(7, MakeEventBody(kEventSystem, 0));
  loop.Flush();
  EXPECT_EQ(Header().writeIndex, 1);
  EXPECT_EQ(Bytes().substr(0, 12), "QZ SystemPro");
}

TEST_F(EventProFile, TheFileIsNotShared) {
  DiskLoop loop;
  Open(loop);
  DiskLoop second;
  EXPECT_EQ(second.Open(path_, "QZ SystemPro", 0), EWOULDBLOCK);
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(RunChild("open", path_), kRefused);
  loop.Close();
  EXPECT_EQ(RunChild("open", path_), kGot);
}

TEST_F(EventProFile, StationNumbersAboveAByteAreRefusedNotWrapped) {
  EventBody b = MakeEventBody(kEventStateChange, 5);
  EXPECT_TRUE(SetEventStation(b, 255));
  EXPECT_EQ(b.station, 255);
  EXPECT_FALSE(SetEventStation(b, 256));
  // The refusal also clears the station: the 255 set before does not stay in the body.
  EXPECT_EQ(b.station, 0) << "256 must not turn into another station";
  EXPECT_FALSE(SetEventStation(b, -1));
  EXPECT_NE(Read("serious.err").find("номер станции 256"), std::string::npos);
}

TEST_F(EventProFile, APathIsClaimedOncePerMachine) {
  const std::string path = path_;
  // The child has to go first: once this process claims the path below, it keeps it and a child
  // could no longer succeed.
  EXPECT_EQ(RunChild("claim", path), kGot) << "a claim ends with its process";
  ASSERT_TRUE(AcquirePathMutex(path.c_str(), '\xDE'));
  EXPECT_FALSE(AcquirePathMutex(path.c_str(), '\xDE')) << "a second claim of this process";
  // The claim belongs to the file's location, not to the text of the path, so extra slashes and a
  // dot make no difference.
  EXPECT_FALSE(AcquirePathMutex((folder_.string() + "//./system.pro").c_str(), '\xDE')) << "another spelling";
  EXPECT_EQ(RunChild("claim", path), kRefused) << "another process";
  EXPECT_TRUE(AcquirePathMutex((folder_ / "other.pro").string().c_str(), '\xDE'));
}

TEST_F(EventProFile, TheProcessProtocolStampsTheGameTime) {
  // One shared instance serves the whole process, so the test closes it again to leave no file
  // open for later tests.
  EventPro& pro = EventPro::Instance();
  Open(pro);
  GameClock::Instance().Set(1725264000, 0);  // speed 0: the clock stands
  EXPECT_EQ(pro.Add(MakeEventBody(kEventSystem, 0)), 1);
  // Close writes out the buffered record; there is no Flush before the file is read.
  pro.Close();
  std::vector<EventRecord> ring = RingOrder();
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_EQ(ring[0].time, 1725264000);
  EXPECT_FALSE(pro.IsOpen());
}

}  // namespace
