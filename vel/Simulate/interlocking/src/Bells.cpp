// The approach bells and the switch-burst bells of the stations.
//
// A switch-burst bell counts the switches of its station that have lost
// their control (its reasons). The first reason rings it unless the
// station's bell-off lamp "ooc_bell_bn" is lit; the bell button "ooc_bell"
// and the bell-off lamp silence it with its reasons kept; the lamp switched
// off rings it again while reasons remain; the last reason removed silences
// it and puts the "ooc_bell" indication out. On the server of a networked
// game a bell is sent to the pupils (message 'g'); on a pupil's workstation
// it is sounded only from what the server sends.
#include "interlocking/BellLists.h"

#include <atomic>
#include <cstring>
#include <string>

#include "interlocking/ApproachRegistry.h"
#include "interlocking/BellOutputs.h"
#include "Net/ClientMessages.h"
#include "Net/StationRights.h"
#include "Net/TeamFeature.h"
#include "Layout/PanelElements.h"
#include "Operator/ExternalArmLauncher.h"
#include "qzlib/error.h"
#include "Se/Lamps.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "interlocking/Approach.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/Routes.h"
#include "qzlib/ByteImage.h"
#include "qzlib/profile.h"
#include "qzlib/GameSlots.h"

namespace {

constexpr const char* kBellButton = "ooc_bell";
constexpr const char* kBellOffLamp = "ooc_bell_bn";
constexpr int kApproachPriority = 0;
constexpr int kBurstPriority = 8;
constexpr int kModeRepeat = 1;
constexpr int kModeOnce = 2;

struct BellSettings {
  char approachSound[260] = {};
  char burstSound[260] = {};
  bool noticeWindow = false;
};

const BellSettings& Settings() {
  static const BellSettings settings = [] {
    BellSettings s;
    ProfileReadPath("Файлы", "ЗвонокОповещения", "", s.approachSound, sizeof s.approachSound, false);
    ProfileReadPath("настройка", "ЗвонокВзреза", "", s.burstSound, sizeof s.burstSound, false);
    s.noticeWindow = ProfileReadBool("настройка", "ОповещениеЗанятиеУчасткаПриближения", false);
    return s;
  }();
  return settings;
}

// The bell sound playing now, as far as the bells know it: one per game,
// empty at start. A smaller priority is more important.
struct BellSound {
  bool playing = false;
  int priority = 0;
  int mode = 0;
  // Whether this sound keeps a request of `requested` priority from being
  // heard.
  bool MoreImportantThan(int requested) const { return playing && priority < requested; }
};
// What this file keeps of the game in hand.
struct BellSoundGame {
  BellSound current;
};
constinit const GameSlot<BellSoundGame> kBellSoundGameSlot("bell sound");
BellSoundGame& Game() { return *kBellSoundGameSlot; }

bool CurrentStillPlays() {
  if (!Game().current.playing) return false;
  // A sound played once has ended when the sound window's queue ran empty.
  if (Game().current.mode == kModeOnce) {
    if (!TheBellOutputs().Sounding()) Game().current.playing = false;
  }
  return Game().current.playing;
}

// The station number named by the character after `prefix` in `name`.
int32_t StationAfterPrefix(const char* name, const char* prefix) {
  const size_t length = std::strlen(prefix);
  return name && std::strlen(name) > length ? static_cast<unsigned char>(name[length]) : 0;
}

bool ServerOfNetworkedGame() { return ExchangeMode() == Exchange::Server; }
bool PupilWorkstation() { return ExchangeMode() == Exchange::Pupil; }

}  // namespace

// ---- CBell ----

void CBell::Play(bool on, int priority, const char* path, int mode) const {
  const std::vector<uint8_t>& numbers = StationNumbersOfCode(StationCodeByIndex(station));
  if (numbers.empty()) return;
  if (CurrentStillPlays() && Game().current.MoreImportantThan(priority)) return;
  if (on) {
    if (!path || !*path) return;
    TheBellOutputs().Play(path, mode == kModeRepeat);
    Game().current = {true, priority, mode};
  } else if (CurrentStillPlays()) {
    // Only a sound that plays is stopped: a stop with none leaves the
    // sound window alone.
    TheBellOutputs().Stop();
    Game().current = {};
  }
  // The function lamp of the bell's kind on a control panel bound to the
  // station follows the bell.
  SetPanelFunctionLamp(numbers.front(), LampKey(), on);
}

void CBell_appr::ToRecord(BellRecord& out) const {
  out = {station, static_cast<uint8_t>(ApproachRegistry::Instance().Pending() == 0 ? 1 : 0), kBellApproach};
}

void CBell_appr::Sound() {
  const char* path = Settings().approachSound;
  if (*path) Play(true, kApproachPriority, path, kModeOnce);
}

void CBell_ooc::ToRecord(BellRecord& out) const { out = {station, sounding, kBellSwitchBurst}; }

void CBell_ooc::Sound() {
  if (ExternalArmLauncher::Instance().Started()) return;
  if (sounding && FindStationButton(kBellButton, station) == 0 && FindStationButton(kBellOffLamp, station) == 0) return;
  Play(sounding != 0, kBurstPriority, Settings().burstSound, kModeRepeat);
}

// ---- Approach bells ----

namespace {
// The game in hand's occupation bells.
constinit const GameSlot<COccupayBellList> kCOccupayBellListSlot("occupation bells");
}  // namespace

COccupayBellList& COccupayBellList::Instance() { return *kCOccupayBellListSlot; }

void COccupayBellList::Ring(int32_t station) {
  const int32_t code = StationCodeByIndex(station);
  if (code == 0) return;
  auto it = bells_.try_emplace(code, code).first;
  it->second.Sound();
}

void COccupayBellList::Receive(const BellRecord& record) {
  Ring(record.station);
  auto it = bells_.find(record.station);
  if (it == bells_.end()) return;
  ShowNotice(it->second);
  if (record.flag) it->second.Sound();
}

void COccupayBellList::ShowNotice(CBell_appr& bell) {
  if (!Settings().noticeWindow || bell.notice != 0) return;
  // Tokens are unique in the process, so a notice window that outlives its
  // game never answers for a bell of the next one.
  static std::atomic<uint32_t> lastToken{0};
  uint32_t token = ++lastToken;
  if (token == 0) token = ++lastToken;
  bell.notice = token;
  TheBellOutputs().OpenApproachNotice(bell.station, token);
}

void COccupayBellList::CloseBell(int32_t station) {
  auto it = bells_.find(StationCodeByIndex(station));
  if (it == bells_.end() || it->second.notice == 0) return;
  const uint32_t token = it->second.notice;
  it->second.notice = 0;
  TheBellOutputs().CloseApproachNotice(token);
}

void COccupayBellList::ForgetWindow(int32_t station, uint32_t token) {
  auto it = bells_.find(station);
  if (it != bells_.end() && it->second.notice == token) it->second.notice = 0;
}

// ---- Switch-burst bells ----

namespace {
// The game in hand's bells of other stations.
constinit const GameSlot<COocBellList> kCOocBellListSlot("bells of other stations");
}  // namespace

COocBellList& COocBellList::Instance() { return *kCOocBellListSlot; }

CBell_ooc* COocBellList::Find(int32_t stationNumber) {
  auto it = bells_.find(StationCodeByIndex(stationNumber));
  return it == bells_.end() ? nullptr : &it->second;
}

void COocBellList::Announce(CBell_ooc& bell) {
  if (ServerOfNetworkedGame()) {
    BellRecord record{};
    bell.ToRecord(record);
    // Handled here as a pupil would when no pupil took it.
    if (!SendToClientsWithRights(&record, sizeof record, 'g', bell.station, 6)) Receive(record);
    return;
  }
  if (PupilWorkstation()) return;
  bell.Sound();
}

void COocBellList::AddReasonAt(int32_t stationNumber) {
  if (!IsModelLocal()) return;
  const int32_t code = StationCodeByIndex(stationNumber);
  if (code == 0) return;
  CBell_ooc& bell = bells_.try_emplace(code, code).first->second;
  ++bell.reasons;
  SetOutOfCourseBellLamp(stationNumber, true);
  if (bell.sounding) return;
  const uint32_t lamp = FindObjectByStationCode(kBellOffLamp, stationNumber);
  if (lamp != 0 && o_lamp(lamp).IsOpen()) return;
  bell.sounding = 1;
  Announce(bell);
}

void COocBellList::RemoveReasonAt(int32_t stationNumber) {
  if (!IsModelLocal()) return;
  CBell_ooc* bell = Find(stationNumber);
  if (!bell) return;
  const int32_t before = bell->reasons--;
  if (before != 1 && bell->reasons >= 0) return;
  SetOutOfCourseBellLamp(stationNumber, false);
  if (!bell->sounding) return;
  bell->sounding = 0;
  Announce(*bell);
}

void COocBellList::SilenceAt(int32_t stationNumber) {
  CBell_ooc* bell = Find(stationNumber);
  if (!bell || !bell->sounding) return;
  bell->sounding = 0;
  Announce(*bell);
}

void COocBellList::ResumeAt(int32_t stationNumber) {
  CBell_ooc* bell = Find(stationNumber);
  if (!bell || bell->sounding || bell->reasons <= 0) return;
  bell->sounding = 1;
  Announce(*bell);
}

void COocBellList::ToggleOffLamp(const char* name, int value) {
  if (!name) return;
  recstore::ObjRec image{};
  if (FindObjectByName(name, &image) == 0 || image.OBJTYPE != 9 || image.HARD_POS < 1) return;
  ModelMemory& memory = ModelMemory::Instance();
  if (!memory.Contains(image.HARD_POS)) return;
  const uint8_t shown = memory.StateView()[static_cast<size_t>(image.HARD_POS)];
  const int32_t station = StationAfterPrefix(name, kBellOffLamp);
  if (shown != 0 && value == 0) {
    SetObjectState(image.HARD_POS, 0);
    ResumeAt(station);
  } else if (shown == 0 && value != 0) {
    SetObjectState(image.HARD_POS, 1);
    SilenceAt(station);
  }
}

int COocBellList::CountSounding() const {
  int count = 0;
  for (const auto& [code, bell] : bells_)
    if (bell.sounding && bell.reasons > 0 && !IsStationViewOnly(code)) ++count;
  return count;
}

void COocBellList::Receive(const BellRecord& record) {
  CBell_ooc passing(record.station);
  passing.sounding = record.flag;
  if (ServerOfNetworkedGame()) {
    if (CountSounding() == (record.flag ? 1 : 0)) passing.Sound();
    return;
  }
  if (record.flag) {
    bells_.try_emplace(record.station, record.station);
    passing.Sound();
    return;
  }
  bells_.erase(record.station);
  if (bells_.empty()) passing.Sound();
}

void COocBellList::AnnounceAll() {
  for (auto& [code, bell] : bells_) Announce(bell);
}

void COocBellList::Save(std::vector<uint8_t>& out) const {
  qz::ByteWriter w;
  for (const auto& [code, bell] : bells_) {
    w.I32(code);
    w.U8(bell.sounding);
    w.I32(bell.reasons);
  }
  const std::string bytes = w.Take();
  out.assign(bytes.begin(), bytes.end());
}

void COocBellList::Load(std::string_view bytes) {
  Clear();
  qz::ByteReader r(bytes);
  while (r.Left() >= sizeof(int32_t)) {
    const int32_t code = r.I32();
    CBell_ooc bell(code);
    bell.sounding = r.U8();  // a bell cut short reads 0 for what is missing
    bell.reasons = r.I32();
    bells_.insert_or_assign(code, bell);
  }
  AnnounceAll();
}

// ---- The interpreter's bell buttons ----

void SilenceBellAt(int station) { COocBellList::Instance().SilenceAt(station); }
void ToggleBellOffLamp(const std::string& name, int on) { COocBellList::Instance().ToggleOffLamp(name.c_str(), on); }

// ---- Outputs ----

namespace {

BellOutputs* g_outputs = nullptr;

}  // namespace

void SetBellOutputs(BellOutputs* outputs) { g_outputs = outputs; }

bool BellOutputsInstalled() { return g_outputs != nullptr; }

BellOutputs& TheBellOutputs() {
  if (g_outputs == nullptr) SystemFailureAt("A", "BellOutputs", 1);
  return *g_outputs;
}

// ---- Bell events between workstations ----

bool BellEventHolder::Read(std::string_view bytes) {
  if (bytes.size() != sizeof(BellRecord)) return false;
  qz::ByteReader in(bytes);
  BellRecord r{};
  r.station = in.I32();
  r.flag = in.U8();
  r.kind = in.I32();
  if (!in.ok()) return false;
  record_ = r;
  return true;
}

std::string BellEventHolder::Write() const {
  qz::ByteWriter out;
  out.I32(record_.station);
  out.U8(record_.flag);
  out.I32(record_.kind);
  return out.Take();
}

CBellList* BellEventHolder::List() const {
  if (record_.kind == kBellSwitchBurst) return &COocBellList::Instance();
  if (record_.kind == kBellApproach) return &COccupayBellList::Instance();
  return nullptr;
}

bool BellEventHolder::Deliver() const {
  CBellList* list = List();
  if (!list) return false;
  list->Receive(record_);
  return true;
}
