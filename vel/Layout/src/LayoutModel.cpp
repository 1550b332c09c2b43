// The layout model of a layout driven through a driver process: its bound
// track sections and trains read from the layout description file, and the
// link to the driver (vel/Layout/README.md).
#include "Layout/LayoutModel.h"

#include <charconv>
#include <filesystem>

#include "Layout/LayoutElements.h"
#include "Layout/LayoutHardware.h"
#include "Layout/LocoNet.h"
#include "Layout/Modbus.h"
#include "Layout/LayoutRegistry.h"
#include "Layout/PanelDevices.h"
#include "Layout/PanelElements.h"
#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Se/SimulationServices.h"
#include "Uart/ChannelSet.h"
#include "qzlib/IniText.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"

namespace {

constexpr const char* kDriverSection = "ДрайверМакета";
constexpr const char* kSectionsPrefix = "Секции";

std::vector<int32_t> Numbers(const std::string& text, bool& ok) {
  std::vector<int32_t> out;
  ok = true;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    std::string piece = text.substr(at, end - at);
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.erase(0, 1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.pop_back();
    if (!piece.empty()) {
      int32_t v = 0;
      const auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
      if (ec != std::errc() || p != piece.data() + piece.size()) ok = false;
      out.push_back(v);
    }
    at = end + 1;
  }
  return out;
}

// The station number of a section name "Секции<N>", 0 for another name.
int StationOfSection(const std::string& name) {
  const std::string prefix = kSectionsPrefix;
  if (name.size() <= prefix.size() || DiffersNoCase(name.substr(0, prefix.size()).c_str(), prefix.c_str())) return 0;
  int station = 0;
  const char* begin = name.data() + prefix.size();
  const auto [p, ec] = std::from_chars(begin, name.data() + name.size(), station);
  return ec == std::errc() && p == name.data() + name.size() && station >= 1 && station <= 255 ? station : 0;
}

void BindSections(const qz_ini::IniText& ini, LayoutRegistry& layout) {
  for (const std::string& section : ini.SectionNames()) {
    const int station = StationOfSection(section);
    if (station == 0) continue;
    for (const qz_ini::IniEntry& e : ini.Section(section).value_or(std::vector<qz_ini::IniEntry>{})) {
      bool ok = true;
      const std::vector<int32_t> bounds = Numbers(e.value, ok);
      int32_t last = 0;
      for (int32_t b : bounds) ok = ok && b > last && b < 100 && (last = b, true);
      const uint32_t object = FindObjectRecordByName(e.key + static_cast<char>(station));
      const int32_t index = object != 0 ? ObjectMemoryIndex(object) : 0;
      if (!ok || index <= 0) {
        LogError("Макет: секция %s станции %d не связана (%s)", e.key.c_str(), station,
                 ok ? "нет такой секции" : "границы не по возрастанию внутри 1..99");
        continue;
      }
      LayoutSectionBinding b;
      b.index = index;
      b.section = object;
      b.seenFrom = AdjacencyNeighbours(object).first;
      b.station = station;
      b.name = e.key;
      int32_t from = 0;
      for (int32_t bound : bounds) {
        b.pieces.emplace_back(from, bound);
        from = bound;
      }
      b.pieces.emplace_back(from, 100);
      layout.BindSection(std::move(b));
    }
  }
}

// One LayoutObject per model-memory index from 1 on, and the elements of
// the layout's kind; the LocoNet messages then go to the layout.
void BuildElementModel() {
  LayoutModel& model = TheLayoutModel();
  model.Clear();
  const uint32_t count = ModelMemory::Instance().Count();
  model.objects.resize(count);
  for (uint32_t i = 1; i < count; ++i)
    model.objects[i] = std::make_unique<LayoutObject>(static_cast<uint16_t>(i), ObjectDbaByIndex(static_cast<uint16_t>(i)));
  const int layoutKind = layout_hardware_kind(kLayoutQueryLayout);
  const int panelKind = layout_hardware_kind(kLayoutQueryPanel);
  for (uint32_t i = 1; i < count; ++i) CreateLayoutElement(static_cast<int32_t>(i), layoutKind);
  for (uint32_t i = 1; i < count; ++i) CreateLayoutElement(static_cast<int32_t>(i), panelKind);
  model.built = true;
  InstallLocoNetReceiver();
  if (panelKind == kPanelKindTarnix || panelKind == kPanelKindBrisal) {
    BuildPanelModel(panelKind);
    // The panel shows the model's states from the start.
    InitLayoutHardware(panelKind);
  }
}

}  // namespace

void BuildLayoutModel() {
  LayoutRegistry& layout = Layout();
  layout.Clear();
  TheLayoutModel().Clear();
  const int panelKind = layout_hardware_kind(kLayoutQueryPanel);
  if (layout_hardware_kind(kLayoutQueryLayout) == 2) {
    // A Modbus layout: its elements from the panel file, beside the
    // panel's; the layout shows the model's states from the start.
    BuildElementModel();
    InitLayoutHardware(2);
    return;
  }
  if (layout_hardware_kind(kLayoutQueryLayout) != 1) {
    // A panel without a layout over LocoNet.
    if (panelKind == kPanelKindTarnix || panelKind == kPanelKindBrisal) BuildElementModel();
    return;
  }
  BuildElementModel();
  // The start of a layout over LocoNet (power on, busy, the clock slot):
  // the locomotive menu's start-up call until that menu comes.
  if (UART_ChannelSet::Instance().FindByProtocol(kLocoNetProtocol) != nullptr) {
    LocoNetStart();
    TheLayoutModel().SendAllStates();
  }
  const std::string path = LayoutDescriptionPath();
  qz_ini::IniText ini;
  const std::filesystem::path file = std::filesystem::u8path(AnsiToUtf8(path));
  if (!ini.Load(file)) {
    LogError("Макет: не прочитать описание макета %s", path.c_str());
    return;
  }
  BindSections(ini, layout);
  bool ok = true;
  for (int32_t loco : Numbers(ini.Value(kDriverSection, "локомотивы").value_or(""), ok))
    if (loco > 0) layout.BindTrain(loco);
  const std::string socket = ini.Value(kDriverSection, "сокет").value_or("");
  if (socket.empty()) return;
  std::filesystem::path at = std::filesystem::u8path(AnsiToUtf8(socket));
  if (at.is_relative()) at = file.parent_path() / at;
  layout.StartLink(at.string());
}

bool LayoutDriverLinkDescribed() {
  // A Modbus layout's link is its controller, made from [Modbus].
  if (layout_hardware_kind(kLayoutQueryLayout) == 2) return CurrentModbusController() != nullptr;
  if (layout_hardware_kind(kLayoutQueryLayout) != 1) return false;
  if (UART_ChannelSet::Instance().FindByProtocol(kLocoNetProtocol) != nullptr) return true;
  qz_ini::IniText ini;
  return ini.Load(std::filesystem::u8path(AnsiToUtf8(LayoutDescriptionPath()))) &&
         !ini.Value(kDriverSection, "сокет").value_or("").empty();
}
