// The record store's files. The first byte picks the file (its value modulo
// six: db_mns.000, .001, .002, .004, .007, .008) and, with bit 0x80, makes
// the header's body length and CRC match the body, so that the fuzzer
// reaches the content checks; the rest of the input is the file. The other
// files are those of a small valid store. A store that opens is walked
// through its records, sets and keys; a record is added to the input's data
// file, and the store is closed, must reopen, is walked again and closed.
#include "recstore/engine.h"
#include "recstore/opening.h"

#include "fuzz_support.h"
#include "qzlib/crc.h"
#include "qzlib/error.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

constexpr const char* kFiles[] = {"db_mns.000", "db_mns.001", "db_mns.002", "db_mns.004", "db_mns.007", "db_mns.008"};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void Create(const auto& record) {
  if (recstore::CreateRecord(record) != recstore::kOk) std::abort();
}

// A store in a scratch folder: an object with two slides and a twin in its
// set, a route with a button, a train with a locomotive, a wagon and a crew.
class Store {
 public:
  Store() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vel-fuzz-store-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    folder_ = tmpl;
    SetErrorFolder(folder_.string());
    recstore::PrepareStoreDictionary(folder_);
    recstore::OpenStoreFiles(folder_, true);
    recstore::ObjRec obj{};
    std::strcpy(obj.OBJNAME, "1");
    Create(obj);
    recstore::DbAddr owner = 0;
    recstore::GetCurrentRecord(&owner);
    recstore::CurrentRecordBecomesOwner(recstore::SLIDE_SET);
    for (int i = 0; i < 2; ++i) {
      Create(recstore::SlideRec{});
      recstore::Connect(recstore::SLIDE_SET);
    }
    Create(obj);
    recstore::SetCurrentOwner(recstore::SLAVE_SET, owner);
    recstore::Connect(recstore::SLAVE_SET);
    recstore::ButtonRec button{};
    std::strcpy(button.BUTTON_NAME, "N1");
    Create(button);
    Create(recstore::RouteRec{owner, 7, 0});
    recstore::PeRec train{};
    train.NOMER_PE = 2001;
    Create(train);
    recstore::CurrentRecordBecomesOwner(recstore::WL_SET);
    recstore::LokRec lok{};
    lok.NOMER_LOK = 77;
    Create(lok);
    recstore::Connect(recstore::WL_SET);
    recstore::WagRec wag{};
    wag.NOMER_WAG = 501;
    Create(wag);
    recstore::Connect(recstore::WL_SET);
    if (recstore::Close() != recstore::kOk) std::abort();
    for (const char* name : kFiles) good_.push_back(ReadFile(folder_ / name));
  }
  ~Store() {
    recstore::Close();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  void Restore() const {
    for (size_t i = 0; i < good_.size(); ++i) WriteFile(folder_ / kFiles[i], good_[i]);
  }
  void Put(size_t file, const std::string& bytes) const { WriteFile(folder_ / kFiles[file], bytes); }

 private:
  std::filesystem::path folder_;
  std::vector<std::string> good_;
};

// Every record of every type, every set of each, every key in order.
void Walk() {
  for (int type = recstore::OBJ_REC; type <= recstore::LBR_REC; ++type) {
    for (int s = recstore::FirstRecord(type); s == recstore::kOk; s = recstore::NextRecord(type)) {
      recstore::DbAddr a = 0;
      recstore::GetCurrentRecord(&a);
      std::vector<char> image(recstore::FindRecordInfo(type)->size);
      recstore::ReadRecord(image.data(), image.size());
      for (int set = recstore::SLAVE_SET; set <= recstore::LBR_SET; ++set) {
        if (recstore::FindSetInfo(set)->owner != type) continue;
        recstore::SetCurrentOwner(set, a);
        for (int m = recstore::FirstMember(set); m == recstore::kOk; m = recstore::NextMember(set)) {
        }
      }
      recstore::SetCurrentRecord(a);
    }
  }
  int count = 0;
  const recstore::FieldInfo* fields = recstore::AllFields(&count);
  for (int i = 0; i < count; ++i)
    if (fields[i].keyFile >= 0)
      while (recstore::NextKey(fields[i].number) == recstore::kOk) {
      }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Store store;
  if (size == 0) return 0;
  store.Restore();
  std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 0x80) && file.size() >= 32) {
    const uint32_t length = static_cast<uint32_t>(file.size() - 32);
    const uint32_t crc = Crc32(file.data() + 32, length);
    std::memcpy(&file[16], &length, 4);
    std::memcpy(&file[20], &crc, 4);
  }
  store.Put((data[0] & 0x7F) % std::size(kFiles), file);
  if (recstore::Open("DB_MNS", "o") == recstore::kOk) {
    Walk();
    // One more record in the file the input replaced: it takes the address
    // after the highest the file claims, and the store must reopen with it.
    static constexpr int kTypeOfFile[] = {recstore::OBJ_REC, recstore::SENSE_REC, recstore::ROUTE_REC,
                                          recstore::PE_REC, 0, 0};
    if (const int type = kTypeOfFile[(data[0] & 0x7F) % std::size(kFiles)]) {
      std::vector<char> image(recstore::FindRecordInfo(type)->size);
      const int made = recstore::CreateRecord(type, image.data(), image.size());
      FUZZ_CHECK(made == recstore::kOk || made == recstore::kFileFull);
      if (made == recstore::kOk) {
        FUZZ_CHECK(recstore::Close() == recstore::kOk);
        FUZZ_CHECK(recstore::Open("DB_MNS", "o") == recstore::kOk);
        Walk();
      }
    }
    recstore::Close();
  }
  return 0;
}
