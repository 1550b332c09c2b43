/*
 * Carries the game's logic-fault events from an in-memory queue to a COM database client on a
 * thread of its own. Start gathers all settings on the calling thread; the thread then connects,
 * registers, sends a start record, forwards queued records until told to stop, and sends a stop
 * record. StartLogicFaultControl prepares the change counters and the station table before
 * starting it, and StopLgkSynchroniser joins the thread before freeing the table and the queue.
 * Clearing the database uses a separate client on the caller's thread.
 */
#include "Lgk/LgkSynchroniser.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>

#include "Lgk/KtsController.h"
#include "Lgk/LgkEvents.h"
#include "Lgk/LgkTable.h"
#include "Lgk/ObjectChangeStats.h"
#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "com/LogicFaultDb.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/crc.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "wl/msgbox.h"
#include "wl/window.h"

namespace {

struct SynchroniserHolder {
  std::unique_ptr<LogicFaultDBSynhronizer> synchroniser;
};
constinit const GameSlot<SynchroniserHolder> kSynchroniser("logic-fault synchroniser");

std::string ConnectionParametersPath() {
  char buffer[256] = {};
  ProfileReadPath("dbLGK", "ПараметрыСоединенийБД", "", buffer, sizeof buffer, false);
  return buffer;
}

// Owns one BSTR for the length of a call. Copying is disabled because two owners would free the
// same string twice.
struct BstrText {
  explicit BstrText(const std::string& text1251) {
    const std::u16string wide = plat::ToUtf16(text1251);
    text = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()), static_cast<uint32_t>(wide.size()));
  }
  ~BstrText() { SysFreeString(text); }
  BstrText(const BstrText&) = delete;
  BstrText& operator=(const BstrText&) = delete;
  BSTR text;
};

LgkEventRecord SystemRecord(int32_t kind, int32_t faultType) {
  LgkEventRecord r;
  r.kind = kind;
  r.faultType = faultType;
  // Events are stamped with the game's clock, not the machine's.
  r.eventTime = GameClock::Instance().Now();
  return r;
}

}  // namespace

// Destroying a std::thread that is still joinable ends the process, so the thread is joined first.
LogicFaultDBSynhronizer::~LogicFaultDBSynhronizer() { TerminateAndJoin(); }

void LogicFaultDBSynhronizer::Start() {
  // A thread that has ended by itself stays joinable, so TerminateAndJoin must come before another
  // Start.
  if (thread_.joinable()) return;
  // These strings are filled before the thread exists, and Run only reads them, so they need no
  // lock.
  connectionPath_ = ConnectionParametersPath();
  compositionPath_ = MncFolder();
  char module[512] = {};
  ProfileReadString("database", "НазваниеМодуля", "Vel(default module name)", module, sizeof module);
  moduleName_ = module;
  stationList_.clear();
  // Each station adds two lines, its code and then its short name.
  for (int32_t n = 1; n <= StationCount(); ++n)
    stationList_ += std::to_string(StationCode(n)) + "\n" + StationShortName(n) + "\n";
  if (!KtsControllerOfGame()) CreateKtsController();
  if (!LgkEventQueueOfGame()) CreateLgkEventQueue();
  // Both are reset before the thread starts; a terminate_ left true would end its loop at once.
  // result_ is -1 until Run sets 0 (no client or queue) or 1 (stopped normally).
  terminate_ = false;
  result_ = -1;
  // The thread works on the queue of the game that started it.
  queue_ = LgkEventQueueOfGame();
  thread_ = std::thread([this] { Run(); });
}

void LogicFaultDBSynhronizer::TerminateAndJoin() {
  if (!thread_.joinable()) return;
  // The flag is set before the wake-up: a thread woken first could find it clear and wait up to
  // another second.
  terminate_ = true;
  if (queue_) queue_->Wake();
  thread_.join();
}

void LogicFaultDBSynhronizer::Run() {
  InstallThreadCrashHandlers();
  SetThreadName("==>LogicFaultDBSynhronizer::Run");
  LgkEventQueue* queue = queue_;
  // Declared before the client so that it is destroyed after it: COM must still be initialised on
  // this thread when the interface is released.
  ComApartment apartment;
  com::ComPtr<ILogicFaultDbClient> client;
  if (!queue || FAILED(com::CreateInstance(CLSID_LogicFaultDbClient, client)) || !client) {
    // Alarms go on; their records stay queued (within the queue's bound).
    result_ = 0;
    return;
  }
  {
    BstrText path(connectionPath_);
    client->Connect(path.text);
  }

  LgkRegistrationRecord registration;
  std::string name;
  const std::filesystem::path composition(plat::ToUtf8(compositionPath_));
  struct stat info{};
  if (!compositionPath_.empty() && ::stat(composition.c_str(), &info) == 0) {
    name = plat::FromUtf8(composition.filename().string());
    uint32_t crc = 0;
    registration.compositionCrc = FileCrc32(compositionPath_, &crc) ? crc : 0;
    registration.compositionSize = static_cast<uint32_t>(info.st_size);
    // The last write as a file time: 100 ns units since 1601.
    const uint64_t fileTime = (static_cast<uint64_t>(info.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
                              static_cast<uint64_t>(info.st_mtim.tv_nsec) / 100;
    // The 64-bit time is sent as two halves. A file written at the start of 1970 gives
    // 0x019DB1DED53E8000, so high is 0x019DB1DE and low is 0xD53E8000.
    registration.writeTimeHigh = static_cast<uint32_t>(fileTime >> 32);
    registration.writeTimeLow = static_cast<uint32_t>(fileTime);
  } else {
    // The box belongs to the GUI thread; the registration goes on without
    // waiting for it.
    const std::string why = std::strerror(errno), caption = compositionPath_;
    // The texts are captured by value, as the box may open after this block's variables are gone.
    wl::PostCall([why, caption] { wl::MessageBox(0, why.c_str(), caption.c_str(), wl::MB_ICONINFORMATION | wl::MB_OK); });
  }
  // The record holds bare pointers into these strings, so they must stay alive and unchanged until
  // Register returns; that is why name is declared outside the branch above.
  registration.compositionName = name.c_str();
  registration.moduleName = moduleName_.c_str();
  registration.stationList = stationList_.c_str();
  registration.stationListLength = static_cast<int32_t>(stationList_.size());
  int32_t id = 0;
  client->Register(registration, &id);
  clientId_ = id;

  client->Send(SystemRecord(kLgkEventStart, kLgkSystemStart));
  while (!terminate_) {
    // A timeout only leads back to the test of terminate_. The second test skips the drain when
    // the wake-up came from TerminateAndJoin.
    if (queue->WaitForPush(1000) != plat::WaitResult::Signalled || terminate_) continue;
    // One wake-up may stand for several pushes, so the queue is emptied each time.
    LgkEventRecord record;
    while (queue->TakeFront(record)) client->Send(record);
  }
  client->Send(SystemRecord(kLgkEventStop, kLgkSystemStop));
  result_ = 1;
}

void StartLgkSynchroniser() {
  // Made before the synchroniser's slot, so that a game ended without
  // StopLgkSynchroniser ends the thread before the queue it drains.
  if (!KtsControllerOfGame()) CreateKtsController();
  if (!LgkEventQueueOfGame()) CreateLgkEventQueue();
  SynchroniserHolder& holder = *kSynchroniser;
  if (holder.synchroniser) return;
  holder.synchroniser = std::make_unique<LogicFaultDBSynhronizer>();
  holder.synchroniser->Start();
}

void StopLgkSynchroniser() {
  SynchroniserHolder* holder = kSynchroniser.FindIn(GameSlots::Current());
  // The thread uses a bare pointer to the queue, so it has to be joined before the queue is
  // destroyed. The object stays in its slot, and LgkClientId still gives its last id.
  if (holder && holder->synchroniser) holder->synchroniser->TerminateAndJoin();
  DestroyLgkTable();
  DestroyLgkEventQueue();
}

void StartLogicFaultControl(bool connect) {
  InitKtsStationStates(GameClock::Instance().Now());
  if (!connect) return;
  // The observers count each object's changes for the alarm step from now.
  CreateObjectChangeStats(ModelMemory::Instance().Count());
  CreateLgkTable();
  // Fills the table created just above; without one the call does nothing.
  LgkTableLoad(ConnectionParametersPath());
  StartLgkSynchroniser();
}

LogicFaultDBSynhronizer* LgkSynchroniserOfGame() {
  SynchroniserHolder* holder = kSynchroniser.FindIn(GameSlots::Current());
  return holder ? holder->synchroniser.get() : nullptr;
}

int32_t LgkClientId() {
  const LogicFaultDBSynhronizer* s = LgkSynchroniserOfGame();
  return s ? s->ClientId() : 0;
}

// Returns the failure code when no client can be made, otherwise the reference count left after
// the final release.
int32_t LgkDatabaseClear(int32_t hours) {
  ComApartment apartment;
  com::ComPtr<ILogicFaultDbClient> client;
  const HRESULT created = com::CreateInstance(CLSID_LogicFaultDbClient, client);
  if (FAILED(created) || !client) return static_cast<int32_t>(created);
  BstrText path(ConnectionParametersPath());
  // The product is taken in 64 bits and clamped: 24 hours give 86400 seconds, 600000 hours would
  // overflow 32 bits and give 2147483647, and a negative count gives 0.
  if (SUCCEEDED(client->Connect(path.text)))
    client->Clear(GameClock::Instance().Now(), static_cast<int32_t>(std::clamp<int64_t>(int64_t(hours) * 3600, 0, INT32_MAX)), 1);
  // Detach takes the pointer out of the ComPtr, which would otherwise release it a second time.
  ILogicFaultDbClient* raw = client.Detach();
  return static_cast<int32_t>(raw->Release());
}
