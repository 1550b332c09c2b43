#include "Layout/LayoutHardware.h"

#include <filesystem>

#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"

namespace {
uintptr_t g_instance = 0;

// The layout's kind as the settings at one generation give it.
struct KnownKind {
  uint64_t generation = 0;
  int kind = 0;
  bool known = false;
};

int LayoutKindFromSettings() {
  char path[260] = {};
  if (ProfileReadPath("Файлы", "описание_макета", "", path, sizeof path, false) <= 0) return 0;
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::u8path(AnsiToUtf8(path)), error)) {
    LogError("Неверное описание раздела [файлы]: Не открыть на чтение файл \"%s\".", path);
    return 0;
  }
  return ProfileHasValue("Modbus", "COM") ? 2 : 1;
}

}  // namespace

std::string LayoutDescriptionPath() {
  char path[260] = {};
  if (ProfileFilePath().empty()) return {};
  ProfileReadPath("Файлы", "описание_макета", "", path, sizeof path, false);
  return path;
}

int layout_hardware_kind(int query) {
  // The panels and their channels come with their own subsystem.
  if (query != kLayoutQueryLayout) return 0;
  // Worked out once per settings file: the answer holds for the run of a
  // program, and a test that sets other settings asks again.
  static thread_local KnownKind known;
  if (ProfileFilePath().empty()) return 0;
  const uint64_t generation = ProfileGeneration();
  if (!known.known || known.generation != generation) known = {generation, LayoutKindFromSettings(), true};
  return known.kind;
}

void SetModbusInstanceHandle(uintptr_t instance) {
  if (g_instance == 0) g_instance = instance;
}

bool ModbusLibraryInstance(const char* libraryPath) {
  LogError("Связь с контроллером макета ещё не доступна (%s)", libraryPath ? libraryPath : "");
  return false;
}

void* CreateModbusController(int, const char*) { return nullptr; }

void LocoNetRequestClockSlot() {}
