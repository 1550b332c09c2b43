#pragma once
// What the shell asks of the physical layout and the control panels: which
// hardware is connected, the Modbus controller of a layout, and the LocoNet
// fast clock. The hardware comes with its own subsystem; until then none is
// connected.
#include <cstdint>
#include <string>
#include <string_view>

enum : int { kLayoutQueryPanel = 0, kLayoutQueryLayout = 1 };

enum : int { kPanelKindTarnix = 3, kPanelKindBrisal = 4 };

// kLayoutQueryLayout: 0 none, 1 physical layout, 2 Modbus layout;
// kLayoutQueryPanel: 0 none, else the panel kind (3 or 4). The layout is
// there when [Файлы] "описание_макета" of the settings names an existing
// file: kind 2 when [Modbus] "COM" has a value, else 1. The panel is there
// when [Файлы] "описание_пульта" names a readable file whose [настройка]
// "пульт" names "Тарникс" (kind 3) or "Брисал" (kind 4) and a channel of
// that panel's protocol is described; a missing file and a panel without
// its channel are logged and give 0. Each answer is worked out once per
// settings file.
int layout_hardware_kind(int query);
// The panel's name in the value of "пульт": at most 59 characters, cut at
// the first "//", without blanks, tabs and line ends around it.
std::string PanelNameOfDescription(std::string_view value);
// The layout description file named by the settings ("" for none).
std::string LayoutDescriptionPath();

// Asks the LocoNet for its fast-clock slot, 0xBB with slot 123 (driven by
// the LocoNet poll timer; Layout/LocoNet.h).
void LocoNetRequestClockSlot();
