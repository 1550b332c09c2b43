#pragma once
// What the controller's tests share: a temporary folder with its own class
// registry (VEL_CONFIG_DIR) in which the real regsvr registered
// libBlockview.so, libVaultkeep.so and libOrchestrix.so, a storage root
// named in the registry, and a listener of the participant notifications.
#include "com/Orchestrix.h"
#include "com/connection_points.h"
#include "platform/registry.h"
#include "testsupport/support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace orchestrix_test {

namespace fs = std::filesystem;

inline int RunRegsvr(const std::string& library) {
  const plat::CapturedRun run = testsupport::RunTool({VEL_REGSVR_PATH, library});
  if (run.startError != 0 || run.end.state != plat::ProcessEnd::State::Exited) return -1;
  return run.end.exitCode;
}

inline uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; }

// The 4 bytes an address crosses the interfaces in.
struct Address {
  explicit Address(uint32_t a) { std::memcpy(bytes, &a, 4); }
  uint8_t bytes[4];
  operator const uint8_t*() const { return bytes; }
};

inline tagGameRole Role(int32_t type, int32_t esr, int32_t num, const char* name = "ДСП") {
  tagGameRole r{};
  r.type = type;
  std::strncpy(r.RoleName, name, sizeof r.RoleName - 1);
  r.StationESR = esr;
  r.StationNum = num;
  return r;
}

inline tagPartData Part(uint32_t ip, int32_t dbId, std::vector<tagGameRole> roles, const char* name = "pupil") {
  tagPartData p{};
  p.ip = ip;
  std::strncpy(p.name, name, sizeof p.name - 1);
  p.DB_id = dbId;
  p.roles_count = static_cast<int32_t>(roles.size());
  for (size_t i = 0; i < roles.size() && i < 16; ++i) p.roles[i] = roles[i];
  p.activity = 1;
  return p;
}

// Records every notification; a callback may run inside it.
class Listener final : public com::ComObject<IAddRemovePartNotify> {
 public:
  struct Note {
    char kind;  // 'a' add, 'u' update, 'r' remove
    uint32_t ip;
    int32_t index;
  };
  std::vector<Note> notes;
  std::function<void()> inside;

  HRESULT ParticipantAdd(tagPartData PD) override { return Note_('a', PD.ip, -1); }
  HRESULT ParticipantUpdate(tagPartData PD) override { return Note_('u', PD.ip, -1); }
  HRESULT ParticipantRemove(int32_t ind) override { return Note_('r', 0, ind); }

 private:
  HRESULT Note_(char kind, uint32_t ip, int32_t index) {
    notes.push_back({kind, ip, index});
    if (inside) inside();
    return S_OK;
  }
};

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VEL_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    ASSERT_EQ(RunRegsvr(VEL_BLOCKVIEW_PATH), 0);
    ASSERT_EQ(RunRegsvr(VEL_VAULTKEEP_PATH), 0);
    ASSERT_EQ(RunRegsvr(VEL_ORCHESTRIX_PATH), 0);
    fs::create_directories(dir_ / "root");
    SetRegistry("Software\\Ambrin\\Vel\\Paths", "Тренажер", (dir_ / "root").string() + "/");
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  }
  void TearDown() override {
    parts_.Reset();
    CoUninitialize();
    ::unsetenv("VEL_CONFIG_DIR");
  }

  static void SetRegistry(const char* key, const char* value, const std::string& text) {
    plat::RegKey k;
    ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, key, k), plat::RegOk);
    ASSERT_EQ(k.SetString(value, text), plat::RegOk);
  }

  // The controller as the program makes it: by its ProgID.
  com::ComPtr<IParticipantManager>& Parts() {
    if (!parts_) {
      CLSID clsid{};
      EXPECT_EQ(CLSIDFromProgID(kNSControllerIndependentProgId, &clsid), S_OK);
      EXPECT_EQ(clsid, CLSID_NSController);
      EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IParticipantManager::iid, parts_.PutVoid()),
                S_OK);
    }
    return parts_;
  }
  // Advises a listener on the controller's connection point.
  com::ComPtr<Listener> Listen() {
    auto listener = com::MakeObject<Listener>();
    com::ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(Parts().As(container), S_OK);
    com::ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(IAddRemovePartNotify::iid, point.Put()), S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(listener.Get(), &cookie), S_OK);
    return listener;
  }

  testsupport::TempFolder dir_{"vel-orchestrix"};
  com::ComPtr<IParticipantManager> parts_;
};

}  // namespace orchestrix_test
