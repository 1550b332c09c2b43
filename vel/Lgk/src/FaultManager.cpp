#include "Lgk/FaultManager.h"

#include <cstring>
#include <ctime>

#include "Lgk/FaultFile.h"
#include "Se/o_base.h"
#include "qzlib/GameSlots.h"
#include "qzlib/trace.h"
#include "wl/msgbox.h"
#include "wl/uicp.h"
#include "wl/window.h"

namespace {

// The game's facade; empty until the fault service starts.
struct FaultService {
  std::unique_ptr<FaultManagerFacade> facade;
};
constinit const GameSlot<FaultService> kFaultService("fault service");

constexpr size_t kMaxHeaderSize = 256;

}  // namespace

FaultManagerFacade* GetFaultManager() {
  FaultService* s = kFaultService.FindIn(GameSlots::Current());
  return s ? s->facade.get() : nullptr;
}

FaultFacade* CreateFaultFacade() { return GetFaultManager(); }

void CreateFaultObjects() {}

FaultManagerFacade* StartGameFaultManager(IUnknown* reports) {
  FaultService& s = *kFaultService;
  if (!s.facade) s.facade = std::make_unique<FaultManagerFacade>();
  s.facade->SetReports(reports);
  return s.facade.get();
}

FaultManagerFacade::FaultManagerFacade() = default;

void FaultManagerFacade::ScheduleStart(int32_t start, int32_t key) {
  auto at = starts_.begin();
  while (at != starts_.end() && at->first <= start) ++at;
  starts_.insert(at, {start, key});
}

void FaultManagerFacade::ScheduleStop(int32_t key) { stops_.push_back(key); }

bool FaultManagerFacade::AllowsState(int32_t index, uint8_t state) {
  if (index < 0 || index > 0xFFFF) return true;
  return registry_.IsObjectActionAllowed(static_cast<uint16_t>(index), state);
}

bool FaultManagerFacade::AllowsUnitAction(uint32_t unitAddress, int32_t value) {
  return registry_.IsUnitActionAllowed(unitAddress, value);
}

std::string FaultManagerFacade::SaveBlock() const {
  qz::ByteWriter w;
  char when[32] = {};
  const time_t now = time(nullptr);
  tm utc{};
  gmtime_r(&now, &utc);
  strftime(when, sizeof when, "%d.%m.%y  %H:%M:%S", &utc);
  const std::string header = std::string("Неисправности:") + " time=" + when + " ver=01.00";
  w.Bytes(header.c_str(), header.size() + 1);
  heaven_.Save(w);
  return w.Take();
}

size_t FaultManagerFacade::LoadBlock(std::string_view block) {
  qz::ByteReader r(block);
  // The header line ends at its zero byte.
  const std::string_view head = block.substr(0, kMaxHeaderSize);
  const size_t end = head.find('\0');
  if (end == std::string_view::npos) faultfile::Damaged();
  r.Skip(end + 1);
  registry_.Clear();
  heaven_.Load(r);
  return r.Position();
}

void ShowFaultBox(const std::string& text, const std::string& caption, unsigned style) {
  // The texts are 1251; the box shows the interface's code page.
  wl::PostCall([text = Cp1251ToUi(text), caption = Cp1251ToUi(caption), style] {
    wl::MessageBox(wl::kNoHandle, text.c_str(), caption.c_str(), style);
  });
}

void TraceFaults() {
  FaultManagerFacade* facade = GetFaultManager();
  if (facade == nullptr) return;  // no fault service on this workstation
  const Heaven* heaven = &facade->Manager();
  const size_t count = heaven->Count();
  DebugTrace().PrintFmt("Неисправностей: %u", static_cast<unsigned>(count));
  for (size_t i = 0; i < count; ++i) {
    const BodyFault& f = *heaven->At(i);
    const int32_t object = f.objects.empty() ? 0 : f.objects.front();
    const std::string objectName = object != 0 ? o_base(static_cast<recstore::DbAddr>(object)).BaseName() : "";
    DebugTrace().PrintFmt("Неисправность %d \"%s\" статус %d %s объект %s", static_cast<int>(f.key), f.Name().c_str(),
                          static_cast<int>(f.status), f.enabled ? "вкл" : "выкл", objectName.c_str());
  }
  DebugTrace().Flush();
}
