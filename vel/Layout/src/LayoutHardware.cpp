#include "Layout/LayoutHardware.h"

#include "qzlib/error.h"

namespace {
uintptr_t g_instance = 0;
}

int layout_hardware_kind(int) { return 0; }

void SetModbusInstanceHandle(uintptr_t instance) {
  if (g_instance == 0) g_instance = instance;
}

bool ModbusLibraryInstance(const char* libraryPath) {
  LogError("Связь с контроллером макета ещё не доступна (%s)", libraryPath ? libraryPath : "");
  return false;
}

void* CreateModbusController(int, const char*) { return nullptr; }

void LocoNetRequestClockSlot() {}
