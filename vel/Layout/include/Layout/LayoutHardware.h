#pragma once
// What the shell asks of the physical layout and the control panels: which
// hardware is connected, the Modbus controller of a layout, and the LocoNet
// fast clock. The hardware comes with its own subsystem; until then none is
// connected.
#include <cstdint>
#include <string>

enum : int { kLayoutQueryPanel = 0, kLayoutQueryLayout = 1 };

// kLayoutQueryLayout: 0 none, 1 physical layout, 2 Modbus layout;
// kLayoutQueryPanel: 0 none, else the panel kind (3 or 4). The layout is
// there when [Файлы] "описание_макета" of the settings names an existing
// file: kind 2 when [Modbus] "COM" has a value, else 1. No panel is known
// yet.
int layout_hardware_kind(int query);
// The layout description file named by the settings ("" for none).
std::string LayoutDescriptionPath();

// Remembered on the first call only.
void SetModbusInstanceHandle(uintptr_t instance);
// Loads the controller's communication library; false when it cannot.
bool ModbusLibraryInstance(const char* libraryPath);
// The controller with that number and type ("пульт" or "макет"), or none.
void* CreateModbusController(int number, const char* type);

// Asks the LocoNet for its fast-clock slot (driven by the LocoNet timer).
void LocoNetRequestClockSlot();
