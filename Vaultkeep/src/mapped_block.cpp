#include "mapped_block.h"

#include "Vaultkeep/message_box.h"

namespace vaultkeep {
namespace {

bool MapBlock(const std::string& path, IMemoryBlock** block, bool sayWhenNoClass) {
  if (!block) return false;
  *block = nullptr;
  com::ComPtr<IMappedFile> file;
  if (FAILED(com::CreateInstance(CLSID_MappedFile, file)) || !file) {
    if (sayWhenNoClass) ShowMessageBox("IMappedFile", "Couldn't create instance in CoCreateInstance", 0x10 | 0x40000);
    return false;
  }
  com::UniqueBstr name(com::BstrFrom1251(path));
  if (!name || FAILED(file->MapReadFile(name.get()))) return false;
  *block = file.Detach();
  return true;
}

}  // namespace

bool CreateMappedBlock(const std::string& path, IMemoryBlock** block) { return MapBlock(path, block, false); }

bool OpenMappedFile(const std::string& path, IMemoryBlock** block) { return MapBlock(path, block, true); }

}  // namespace vaultkeep
