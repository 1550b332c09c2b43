#pragma once
// A fresh store in a scratch folder per test, with the error files there too.
#include "recstore/engine.h"
#include "recstore/opening.h"

#include "qzlib/error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace recstore_test {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "recstore-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    folder_ = tmpl;
    SetErrorFolder(folder_.string());
    recstore::PrepareStoreDictionary(folder_);
    recstore::OpenStoreFiles(folder_, true);
  }
  void TearDown() override {
    recstore::Close();
    for (int& slot : recstore::ExpectedStoreErrors) slot = 0;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::filesystem::path folder_;
};

inline recstore::DbAddr CurrentAddress() {
  recstore::DbAddr a = 0;
  EXPECT_EQ(recstore::GetCurrentRecord(&a), recstore::kOk);
  return a;
}

inline recstore::ObjRec Obj(const char* name, int16_t x = 0, int16_t y = 0) {
  recstore::ObjRec r{};
  std::strncpy(r.OBJNAME, name, sizeof r.OBJNAME);
  r.OBJ_X = x;
  r.OBJ_Y = y;
  return r;
}

inline recstore::PeRec Pe(int32_t number, int16_t conditional = 0) {
  recstore::PeRec r{};
  r.NOMER_PE = number;
  r.USLNR_PE = conditional;
  return r;
}

// Creates a record and gives its address.
template <typename R>
recstore::DbAddr Make(const R& record) {
  EXPECT_EQ(recstore::CreateRecord(record), recstore::kOk);
  return CurrentAddress();
}

}  // namespace recstore_test
