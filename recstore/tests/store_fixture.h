#pragma once
// A fresh store in a scratch folder per test, with the error files there too.
#include "recstore/engine.h"
#include "recstore/opening.h"

#include "qzlib/error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "testsupport/support.h"

namespace recstore_test {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorFolder(folder_.string());
    recstore::PrepareStoreDictionary(folder_);
    recstore::OpenStoreFiles(folder_, true);
  }
  void TearDown() override {
    recstore::Close();
    for (int& slot : recstore::ExpectedStoreErrors) slot = 0;
  }

  std::string Read(const std::string& name) const { return temp_.Read(name); }
  void Write(const std::string& name, const std::string& bytes) const { temp_.Write(name, bytes); }

  testsupport::TempFolder temp_{"recstore"};
  const std::filesystem::path& folder_ = temp_.path();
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
