#pragma once
// Stored files handed out as memory blocks: a Blockview.MappedFile created by
// CLSID maps the file read-only, and its IMappedFile pointer travels as the
// block (its one reference belongs to the caller).
#include "com/Blockview.h"

#include <string>

namespace vaultkeep {

// For the file getters: false, without a message, when the class cannot be
// created or the file cannot be mapped; *block is then null.
bool CreateMappedBlock(const std::string& path, IMemoryBlock** block);
// The same for saving games; it says in a box when the class cannot be
// created.
bool OpenMappedFile(const std::string& path, IMemoryBlock** block);

}  // namespace vaultkeep
