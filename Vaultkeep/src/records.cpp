#include "records.h"

#include "ini_file.h"

#include "platform/files.h"

#include <cstring>

namespace vaultkeep {

void LoadIdentifiedRecord(IdentifiedRecord& record, const GUID& guid, std::string_view descriptionFileName) {
  record = IdentifiedRecord{};
  std::string file;
  if (FindFolderByGuid(guid, descriptionFileName, file)) {
    record.descriptionFile = file;
    record.folder = FolderOf(file);
    IniFile ini;
    ini.Load(file);
    record.name = ini.Value("Описание", "Название").value_or("");
    if (record.name.size() >= kNameRoom) record.name.resize(kNameRoom - 1);
    // The description file is named relative to the folder: only a plain
    // name, so a description file can never point outside its folder.
    const std::string comment = ini.Value("Описание", "Комментарий").value_or("");
    std::string bytes;
    if (!comment.empty() && plat::IsPlainName(comment) &&
        plat::ReadWholeFile(DiskPath(BoundedPathJoin(record.folder, comment)), bytes)) {
      record.description.assign(bytes.begin(), bytes.end());
      record.description.push_back('\0');
    }
    GUID read{};
    if (ReadIdentifier(file, read)) record.guid = read;
  }
  record.guid = guid;
}

std::string DescriptionText(const IdentifiedRecord& record) {
  if (record.description.empty()) return {};
  return std::string(record.description.data(), strnlen(record.description.data(), record.description.size()));
}

}  // namespace vaultkeep
