#pragma once
// What the storage's harnesses share: a scratch folder that is the storage
// root (so that the error log is written and cleared there), a class
// registry of its own, boxes that go nowhere, and the input as a file.
#include "Vaultkeep/message_box.h"
#include "composition.h"
#include "error_log.h"
#include "storage_paths.h"

#include "platform/files.h"
#include "platform/registry.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vaultkeep_fuzz {

class Scratch {
 public:
  Scratch() {
    std::string tmpl = (plat::TempFolder() / "vel-fuzz-vault-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    dir_ = tmpl;
    ::setenv("VEL_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    plat::RegKey key;
    if (plat::RegKey::Create(plat::RegHive::LocalMachine, vaultkeep::kPathsKey, key) != plat::RegOk ||
        key.SetString(vaultkeep::kRootValue, dir_.string() + "/") != plat::RegOk)
      std::abort();
    vaultkeep::SetMessageBoxHook([](const char*, const char*, unsigned) { return 1; });
  }
  // The log was cleared by the last pass: the storage's own statics may be
  // gone by now.
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Writes the input into the folder's file `name`; gives its storage path.
  std::string Put(const char* name, const uint8_t* data, size_t size) const {
    const std::filesystem::path path = dir_ / name;
    if (!plat::WriteFileAtomic(path, std::string(reinterpret_cast<const char*>(data), size))) std::abort();
    return path.string();
  }
  // Forgets what the pass logged, so that the log does not grow.
  void EndPass() const { vaultkeep::ClearStorageErrors(); }

 private:
  std::filesystem::path dir_;
};

inline const Scratch& TheScratch() {
  static const Scratch scratch;
  return scratch;
}

// The stations of a small polygon: a node (705) and the stations 11 to 15,
// with the role flags of their headers (1 ДНЦ, 2 ДСП).
inline std::vector<vaultkeep::StationHeader> PolygonStations() {
  static const std::pair<int32_t, int32_t> kStations[] = {{11, 2}, {12, 2}, {13, 3}, {14, 2}, {15, 1}, {705, 1}};
  std::vector<vaultkeep::StationHeader> out;
  for (auto [esr, roles] : kStations) {
    vaultkeep::StationHeader h;
    h.bytes[0] = 'c';
    h.SetName("St" + std::to_string(esr));
    h.Set<int32_t>(vaultkeep::StationHeader::kEsr, esr);
    h.Set<int32_t>(vaultkeep::StationHeader::kRoles, roles);
    out.push_back(h);
  }
  return out;
}

}  // namespace vaultkeep_fuzz
