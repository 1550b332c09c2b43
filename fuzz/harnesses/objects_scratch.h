#pragma once
// A fresh record store beside a scratch file, holding station objects of
// the given stored names (name and station suffix), for the readers that
// look objects up by name.
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "recstore/engine.h"
#include "recstore/opening.h"
#include "recstore/schema.h"

inline void OpenStoreWithObjects(const std::string& besideFile, std::initializer_list<const char*> names) {
  const std::filesystem::path store = std::filesystem::path(besideFile).parent_path() / "store";
  std::filesystem::create_directories(store);
  recstore::PrepareStoreDictionary(store);
  recstore::OpenStoreFiles(store, true);
  for (const char* name : names) {
    recstore::ObjRec rec{};
    std::memcpy(rec.OBJNAME, name, std::strlen(name));
    recstore::CreateRecord(rec);
  }
}
