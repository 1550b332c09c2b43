// The store's files: a closed and reopened store is the same store, and a
// file that is not one of ours, of another version or damaged is refused.
#include "store_fixture.h"

#include "platform/files.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameSlots.h"
#include "qzlib/crc.h"

#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <vector>

using namespace recstore;
using namespace recstore_test;

namespace {

// Everything a caller can see: records with addresses and images in storage
// order, every key's order and every set's chains.
std::string Dump() {
  std::ostringstream out;
  for (int type = OBJ_REC; type <= LBR_REC; ++type) {
    for (int s = FirstRecord(type); s == kOk; s = NextRecord(type)) {
      DbAddr a = CurrentAddress();
      std::vector<char> image(FindRecordInfo(type)->size);
      EXPECT_EQ(ReadRecord(image.data(), image.size()), kOk);
      out << type << ' ' << a << ' ' << std::string(image.begin(), image.end()) << '\n';
      for (int set = SLAVE_SET; set <= LBR_SET; ++set) {
        if (FindSetInfo(set)->owner != type) continue;
        EXPECT_EQ(SetCurrentOwner(set, a), kOk);
        out << " set " << set << ':';
        for (int m = FirstMember(set); m == kOk; m = NextMember(set)) out << ' ' << CurrentAddress();
        out << '\n';
      }
      EXPECT_EQ(SetCurrentRecord(a), kOk);
    }
  }
  int count = 0;
  const FieldInfo* fields = AllFields(&count);
  for (int i = 0; i < count; ++i) {
    if (fields[i].keyFile < 0) continue;
    out << "key " << fields[i].name << ':';
    while (NextKey(fields[i].number) == kOk) out << ' ' << CurrentAddress();
    out << '\n';
  }
  return out.str();
}

// A little station and a train: keys with duplicates whose key order is not
// the storage order, both set orders, a deleted record.
void Fill() {
  DbAddr sw = Make(Obj("1", 5, 5));
  ASSERT_EQ(CurrentRecordBecomesOwner(SLIDE_SET), kOk);
  for (int i = 0; i < 2; ++i) {
    SlideRec slide{};
    slide.SLIDE_DATA[0] = static_cast<char>('a' + i);
    Make(slide);
    ASSERT_EQ(Connect(SLIDE_SET), kOk);
  }
  DbAddr gone = Make(Obj("gone"));
  DbAddr twin = Make(Obj("1", 5, 5));
  ASSERT_EQ(SetCurrentOwner(SLAVE_SET, sw), kOk);
  ASSERT_EQ(SetCurrentRecord(twin), kOk);
  ASSERT_EQ(Connect(SLAVE_SET), kOk);
  ASSERT_EQ(SetCurrentRecord(gone), kOk);
  ASSERT_EQ(DeleteRecord(), kOk);
  ButtonRec b{};
  std::strcpy(b.BUTTON_NAME, "Н1");
  DbAddr button = Make(b);
  DbAddr route = Make(RouteRec{sw, 7, 0});
  DbAddr br = Make(BrRec{1, 0});
  ASSERT_EQ(SetCurrentOwner(ROUTE_BR_SET, route), kOk);
  ASSERT_EQ(Connect(ROUTE_BR_SET), kOk);
  ASSERT_EQ(SetCurrentOwner(BUTN_BR_SET, button), kOk);
  ASSERT_EQ(SetCurrentRecord(br), kOk);
  ASSERT_EQ(Connect(BUTN_BR_SET), kOk);
  Make(MsRec{100, 1, sw, 1});
  Make(SenseRec{1, 2, 3, 4, "abc"});

  DbAddr u1 = Make(Pe(2001));
  DbAddr u2 = Make(Pe(2002));
  ASSERT_EQ(WriteField(G_PE, &sw, 4), kOk);
  ASSERT_EQ(SetCurrentRecord(u1), kOk);
  ASSERT_EQ(WriteField(G_PE, &sw, 4), kOk);  // u2 before u1 in G_PE
  ASSERT_EQ(CurrentRecordBecomesOwner(WL_SET), kOk);
  LokRec l{};
  l.NOMER_LOK = 77;
  DbAddr lok = Make(l);
  ASSERT_EQ(Connect(WL_SET), kOk);
  WagRec w{};
  w.NPP_WAG = 1;
  w.NOMER_WAG = 501;
  Make(w);
  ASSERT_EQ(Connect(WL_SET), kOk);
  ASSERT_EQ(SetCurrentOwner(LBR_SET, lok), kOk);
  LbrRec crew{};
  std::strcpy(crew.FIOM_LBR, "Иванов");
  Make(crew);
  ASSERT_EQ(Connect(LBR_SET), kOk);
  (void)u2;
}

// The file `bytes` with its body replaced by `body` and the header's length
// and CRC made to match it.
std::string Refit(const std::string& bytes, const std::string& body) {
  std::string header = bytes.substr(0, 32);
  uint32_t length = static_cast<uint32_t>(body.size()), crc = Crc32(body.data(), body.size());
  std::memcpy(&header[16], &length, 4);
  std::memcpy(&header[20], &crc, 4);
  return header + body;
}

}  // namespace

class FilesTest : public StoreTest {
 protected:
  void Reopen() {
    ASSERT_EQ(Close(), kOk);
    OpenStoreFiles(folder_, false);
  }
  // Rewrites a file's body through `change` and puts a matching CRC into
  // its header, so that only the content checks can find the fault.
  void ChangeBody(const std::string& name, void (*change)(std::string&)) {
    std::string bytes = Read(name);
    std::string body = bytes.substr(32);
    change(body);
    Write(name, Refit(bytes, body));
  }
};

TEST_F(FilesTest, ReopenedStoreIsTheSameStore) {
  Fill();
  const std::string before = Dump();
  Reopen();
  EXPECT_EQ(Dump(), before);
  // Numbering goes on after the highest address ever given out, also when
  // that record is gone.
  ASSERT_EQ(LastRecord(OBJ_REC), kOk);
  DbAddr last = CurrentAddress();
  ASSERT_EQ(DeleteRecord(), kOk);
  Reopen();
  DbAddr fresh = Make(Obj("new"));
  EXPECT_EQ(fresh, last + 1);
  Reopen();
  ASSERT_EQ(FindKey(OBJNAME, "new"), kOk);
  EXPECT_EQ(CurrentAddress(), fresh);
}

// The contents image tells stores apart exactly when their records, links or
// keys differ, and is what the files hold.
TEST_F(FilesTest, TheContentsImageFollowsEveryChangeAndSurvivesAReopen) {
  Fill();
  const std::string before = ContentsImage();
  ASSERT_FALSE(before.empty());
  Reopen();
  EXPECT_EQ(ContentsImage(), before);
  ASSERT_EQ(FindKey(OBJNAME, "new"), kNotFound);
  ASSERT_EQ(FirstRecord(OBJ_REC), kOk);
  ObjRec image{};
  ASSERT_EQ(ReadRecord(image), kOk);
  ASSERT_EQ(WriteRecord(image), kOk);
  EXPECT_EQ(ContentsImage(), before) << "the same bytes written again";
  image.OBJ_X = static_cast<int16_t>(image.OBJ_X + 1);
  ASSERT_EQ(WriteRecord(image), kOk);
  const std::string moved = ContentsImage();
  EXPECT_NE(moved, before);
  Make(Obj("new"));
  EXPECT_NE(ContentsImage(), moved);
  ASSERT_EQ(DeleteRecord(), kOk);
  EXPECT_NE(ContentsImage(), moved) << "the numbering went on";
  Close();
  EXPECT_EQ(ContentsImage(), "");
}

// A game's store is its own: a game made while another's store is open
// starts with none, and the store of the game before is back when it ends.
TEST_F(FilesTest, AStoreBelongsToItsGame) {
  Fill();
  const std::string outer = ContentsImage();
  {
    GameSlots game;
    game.Install();
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(FindKey(OBJNAME, "1"), kNotOpen);
  }
  EXPECT_TRUE(IsOpen());
  EXPECT_EQ(ContentsImage(), outer);
}

TEST_F(FilesTest, AFailedCloseIsReportedAndLogged) {
  Fill();
  ASSERT_EQ(SetDataFolder(folder_ / "gone"), kOk);
  EXPECT_EQ(Close(), kWriteFailed);
  EXPECT_FALSE(IsOpen());
  EXPECT_NE(Read("serious.err").find("Не записать файл базы данных"), std::string::npos);
}

TEST_F(FilesTest, InitialiseGivesAnEmptyStoreOnDisk) {
  Fill();
  ASSERT_EQ(Initialise("DB_MNS"), kOk);
  EXPECT_EQ(FirstRecord(OBJ_REC), kEnd);
  Reopen();
  EXPECT_EQ(FirstRecord(PE_REC), kEnd);
  EXPECT_EQ(NextKey(OBJNAME), kEnd);
}

TEST_F(FilesTest, ForeignOtherVersionAndDamagedFilesAreRefused) {
  Fill();
  ASSERT_EQ(Close(), kOk);
  const std::string good0 = Read("db_mns.000"), good4 = Read("db_mns.004"), good7 = Read("db_mns.007");
  struct Case {
    const char* what;
    const char* file;
    std::function<void()> spoil;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"foreign", "db_mns.000", [&] { Write("db_mns.000", "MZ this is no store file at all......"); },
       "это не файл базы данных"},
      {"version", "db_mns.000", [&] { std::string b = good0; b[8] = 2; Write("db_mns.000", b); },
       "версия формата 2"},
      {"other file", "db_mns.000", [&] { Write("db_mns.000", Read("db_mns.001")); }, "это файл 1"},
      {"truncated", "db_mns.004", [&] { Write("db_mns.004", good4.substr(0, good4.size() - 7)); },
       "длина данных"},
      {"flipped byte", "db_mns.004", [&] { std::string b = good4; b[60] ^= 1; Write("db_mns.004", b); },
       "контрольная сумма"},
      {"empty", "db_mns.007", [&] { Write("db_mns.007", ""); }, "это не файл базы данных"},
      {"broken chain", "db_mns.004",
       [&] {
         // The train's first member link: its "last" points at the train itself.
         ChangeBody("db_mns.004", [](std::string& body) { std::memcpy(&body[6 + 191 + 4], &body[0], 1); });
       },
       "набор WL_SET"},
      {"key out of order", "db_mns.007",
       [&] {
         ChangeBody("db_mns.007", [](std::string& body) {
           // NOMER_PE (the fifth key of the file) holds the two trains; swap them.
           size_t at = 0;
           for (int k = 0; k < 4; ++k) {
             uint32_t n = 0;
             std::memcpy(&n, &body[at + 2], 4);
             at += 6 + 4 * n;
           }
           std::swap_ranges(body.begin() + at + 6, body.begin() + at + 10, body.begin() + at + 10);
         });
       },
       "не упорядочен"},
  };
  for (const Case& c : cases) {
    c.spoil();
    EXPECT_EQ(Open("DB_MNS", "o"), kDamagedFile) << c.what;
    EXPECT_FALSE(IsOpen());
    EXPECT_NE(OpenErrorText().find(c.file), std::string::npos) << c.what << ": " << OpenErrorText();
    EXPECT_NE(OpenErrorText().find(c.reason), std::string::npos) << c.what << ": " << OpenErrorText();
    Write("db_mns.000", good0);
    Write("db_mns.004", good4);
    Write("db_mns.007", good7);
  }
  ASSERT_EQ(Open("DB_MNS", "o"), kOk);
}

TEST_F(FilesTest, OpeningADamagedStoreStopsWithTheReasonLogged) {
  ASSERT_EQ(Close(), kOk);
  Write("db_mns.002", "garbage");
  EXPECT_EXIT(OpenStoreFiles(folder_, false), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(Read("system.err").find("Не открыть временную базу данных."), std::string::npos);
  EXPECT_NE(Read("serious.err").find("db_mns.002"), std::string::npos);

  // A missing file is expected only while a fresh store is set up.
  std::filesystem::remove(folder_ / "db_mns.002");
  EXPECT_EXIT(OpenStoreFiles(folder_, false), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(Read("system.err").find("Ошибка базы данных; код -905"), std::string::npos);
  OpenStoreFiles(folder_, true);
  EXPECT_TRUE(IsOpen());
  EXPECT_TRUE(std::filesystem::exists(folder_ / "db_mns.002"));
}

TEST_F(FilesTest, DictionaryIsCheckedOnOpen) {
  ASSERT_EQ(Close(), kOk);
  EXPECT_NE(StoreDictionaryCrc(), kOutdatedEditionCrc);
  std::string changed = Read("db_mns.dbd");
  changed[10] ^= 0x20;
  Write("db_mns.dbd", changed);
  EXPECT_EQ(Open("DB_MNS", "o"), kBadDictionary);
  EXPECT_NE(OpenErrorText().find("db_mns.dbd"), std::string::npos);

  // A dictionary that does not hold what was written stops the start.
  std::filesystem::remove(folder_ / "db_mns.dbd");
  std::filesystem::create_symlink("/dev/null", folder_ / "db_mns.dbd");
  EXPECT_EXIT(PrepareStoreDictionary(folder_), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(Read("system.err").find("Испорчен файл " + (folder_ / "db_mns.dbd").string()), std::string::npos);

  EXPECT_EXIT(PrepareStoreDictionary(folder_ / "missing"), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(Read("system.err").find("Ошибка при доступе к временным файлам в папке"), std::string::npos);
}

TEST_F(FilesTest, FolderTooLongStops) {
  ASSERT_EQ(Close(), kOk);
  EXPECT_EXIT(SetDataFolder(std::string(300, 'x')), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(Read("system.err").find("Слишком длинный путь к временным файлам."), std::string::npos);
}

TEST_F(FilesTest, ExpectedErrorSlots) {
  int slots[kExpectedSlots];
  for (int i = 0; i < kExpectedSlots; ++i) {
    DbSlotAdd(&slots[i], kBadAddress);
    EXPECT_EQ(slots[i], i);
  }
  EXPECT_EXIT(DbSlotAdd(&slots[0], kBadField), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(Read("system.err").find("VISTA"), std::string::npos);
  ExpectedStoreErrors[2] = 0;
  int again = -1;
  DbSlotAdd(&again, kBadField);
  EXPECT_EQ(again, 2);
}

TEST(StoreFolderTest, LockAndSetting) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  ASSERT_TRUE(LockStoreFolder(folder));
  EXPECT_FALSE(LockStoreFolder(folder / "."));  // one folder, however spelt
  UnlockStoreFolder();
  EXPECT_TRUE(LockStoreFolder(folder));
  UnlockStoreFolder();

  EXPECT_EQ(StoreFolderFromSetting(".\\"), std::filesystem::current_path());
  EXPECT_EQ(StoreFolderFromSetting("./"), std::filesystem::current_path());
  EXPECT_EQ(StoreFolderFromSetting(".\\tmp\\vel"), std::filesystem::path("./tmp/vel"));
  EXPECT_EQ(StoreFolderFromSetting(""), PrivateTempStoreFolder());
  EXPECT_EQ(PrivateTempStoreFolder().parent_path(), plat::TempFolder());
}

TEST(StoreFolderTest, ThePrivateFolderIsTheUsersOwnAndClosed) {
  const std::filesystem::path base = std::filesystem::path(::testing::TempDir()) / ("private-" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  const std::filesystem::path folder = base / "store";
  EXPECT_EQ(PreparePrivateFolder(folder), "");
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  // One that is open to others is closed; a second call finds it fine.
  std::filesystem::permissions(folder, std::filesystem::perms::all);
  EXPECT_EQ(PreparePrivateFolder(folder), "");
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  // A link or a file where the folder belongs is refused.
  std::filesystem::create_directory_symlink(folder, base / "link");
  EXPECT_NE(PreparePrivateFolder(base / "link"), "");
  std::ofstream(base / "file") << "x";
  EXPECT_NE(PreparePrivateFolder(base / "file"), "");
  std::filesystem::remove_all(base);
}

namespace {

// Where the links of one record of a data file's body lie.
struct BodyRecord {
  uint32_t slot = 0;
  int type = 0;
  size_t owns = 0;     // offset of the first owner link (first, last, count)
  size_t members = 0;  // offset of the first member link (owner, prev, next)
};

std::vector<BodyRecord> BodyRecords(const std::string& body) {
  std::vector<BodyRecord> out;
  qz::ByteReader r(body);
  while (r.Left() > 0) {
    BodyRecord rec;
    rec.slot = r.U32();
    rec.type = r.U16();
    const RecordInfo* info = FindRecordInfo(rec.type);
    if (info == nullptr) break;
    r.Skip(info->size);
    size_t owned = 0, member = 0;
    for (int s = 0; s < kSets; ++s) {
      owned += AllSets()[s].owner == rec.type;
      member += AllSets()[s].members[0] == rec.type || AllSets()[s].members[1] == rec.type;
    }
    rec.owns = r.Position();
    r.Skip(12 * owned);
    rec.members = r.Position();
    r.Skip(12 * member);
    if (!r.ok()) break;
    out.push_back(rec);
  }
  return out;
}

DbAddr Address(int fileNumber, uint32_t slot) { return static_cast<DbAddr>(fileNumber) << 24 | slot; }

size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

// A `next` link that leads a chain onto a record of the wrong type, or onto
// no record, is refused before any chain is walked over it.
TEST_F(FilesTest, AChainLinkToTheWrongRecordIsRefusedBeforeItIsFollowed) {
  DbAddr owner = Make(Obj("1"));
  ASSERT_EQ(CurrentRecordBecomesOwner(SLIDE_SET), kOk);
  for (int i = 0; i < 2; ++i) {
    Make(SlideRec{});
    ASSERT_EQ(Connect(SLIDE_SET), kOk);
  }
  ASSERT_EQ(Close(), kOk);
  const std::string good = Read("db_mns.000");
  const std::vector<BodyRecord> records = BodyRecords(good.substr(32));
  ASSERT_EQ(records.size(), 3u);
  ASSERT_EQ(records[1].type, SLIDE_REC);
  // The first slide's links in its only set: owner, previous, next.
  const size_t next = 32 + records[1].members + 8;
  DbAddr linked = 0;
  std::memcpy(&linked, &good[next], 4);
  ASSERT_EQ(linked, Address(0, records[2].slot));

  for (DbAddr wrong : {owner, Address(0, 40), Address(3, records[2].slot)}) {
    std::string bytes = good;
    std::memcpy(&bytes[next], &wrong, 4);
    Write("db_mns.000", Refit(bytes, bytes.substr(32)));
    EXPECT_EQ(Open("DB_MNS", "o"), kDamagedFile) << wrong;
    EXPECT_NE(OpenErrorText().find("неверные связи записи 2 в наборе SLIDE_SET"), std::string::npos)
        << OpenErrorText();
  }
  Write("db_mns.000", good);
  EXPECT_EQ(Open("DB_MNS", "o"), kOk);
}

// Data files that claim the highest slot but hold no record open without a
// slot table of that size; the claim still counts for the next address.
TEST_F(FilesTest, AClaimedSlotCountTakesNoMemoryBeforeTheRecordsAreThere) {
  ASSERT_EQ(Close(), kOk);
  for (const char* name : {"db_mns.000", "db_mns.001", "db_mns.002", "db_mns.004"}) {
    std::string bytes = Read(name);
    ASSERT_EQ(bytes.size(), 32u) << name;
    const uint32_t highest = 0x00FFFFFF;
    std::memcpy(&bytes[24], &highest, 4);
    Write(name, bytes);
  }
  const size_t before = ResidentBytes();
  ASSERT_EQ(Open("DB_MNS", "o"), kOk);
  EXPECT_LT(ResidentBytes(), before + (32u << 20));
  EXPECT_EQ(CreateRecord(Obj("x")), kFileFull);
}

// A data file that claims nearly every address and holds no record: the next
// record takes the address after the claim, and neither it nor the reopened
// store holds a slot table that reaches up to it.
TEST_F(FilesTest, ARecordFarAboveTheOthersTakesNoTableUpToIt) {
  Fill();
  ASSERT_EQ(Close(), kOk);
  std::string bytes = Read("db_mns.000");
  const uint32_t claimed = 0x00FFFFFE;
  std::memcpy(&bytes[24], &claimed, 4);
  Write("db_mns.000", bytes);
  const size_t before = ResidentBytes();
  ASSERT_EQ(Open("DB_MNS", "o"), kOk);
  const DbAddr far = Make(Obj("far"));
  EXPECT_EQ(far, DbAddr{0x00FFFFFF});
  Reopen();
  EXPECT_LT(ResidentBytes(), before + (32u << 20));
  ASSERT_EQ(FindKey(OBJNAME, "far"), kOk);
  EXPECT_EQ(CurrentAddress(), far);
  ASSERT_EQ(LastRecord(OBJ_REC), kOk);
  EXPECT_EQ(CurrentAddress(), far) << "storage order stays the order of creation";
  EXPECT_EQ(CreateRecord(Obj("x")), kFileFull);
  // The records below it are still there and still linked.
  ASSERT_EQ(FindKey(OBJNAME, "1"), kOk);
  EXPECT_EQ(DeleteRecord(), kHasMembers);
}

// Every file cut at every length, as it stands and with its header made to
// match the shorter body, is refused; so is every body byte flipped unless
// the store it gives still holds together. Nothing of it stops the program.
TEST_F(FilesTest, EveryCutAndEveryFlippedByteIsRefusedOrReadSafely) {
  Fill();
  ASSERT_EQ(Close(), kOk);
  const std::vector<std::string> names = {"db_mns.000", "db_mns.001", "db_mns.002",
                                          "db_mns.004", "db_mns.007", "db_mns.008"};
  std::map<std::string, std::string> good;
  for (const std::string& name : names) good[name] = Read(name);
  auto restore = [&] {
    for (const auto& [name, bytes] : good) Write(name, bytes);
  };
  for (const std::string& name : names) {
    const std::string& bytes = good[name];
    ASSERT_GT(bytes.size(), 32u) << name;
    for (size_t len = 0; len < bytes.size(); ++len) {
      Write(name, bytes.substr(0, len));
      EXPECT_EQ(Open("DB_MNS", "o"), kDamagedFile) << name << " cut at " << len;
      if (len < 32) continue;
      Write(name, Refit(bytes, bytes.substr(32, len - 32)));
      EXPECT_EQ(Open("DB_MNS", "o"), kDamagedFile) << name << " body cut at " << len;
    }
    for (size_t at = 32; at < bytes.size(); ++at) {
      std::string flipped = bytes;
      flipped[at] = static_cast<char>(flipped[at] ^ 0xA5);
      Write(name, Refit(flipped, flipped.substr(32)));
      const int status = Open("DB_MNS", "o");
      EXPECT_TRUE(status == kOk || status == kDamagedFile) << name << " flipped at " << at << ": " << status;
      if (status == kOk) {
        ASSERT_EQ(Close(), kOk);  // writes every file again
        restore();
      }
    }
    Write(name, bytes);
  }
  ASSERT_EQ(Open("DB_MNS", "o"), kOk);
}
