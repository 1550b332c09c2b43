#pragma once
// The reader of the cargo description file (an INI text in Windows-1251,
// read as the Windows private-profile functions read it: section and key
// names without regard to case, the first occurrence of a key winning) into
// the cargo catalogue (TrnFreight/CargoCatalogue.h). A missing file is
// replaced by the built-in default catalogue.
#include <optional>
#include <string>

#include "TrnFreight/FileDefContent.h"

// The cargo file's name: [вводные] "файл_грузы" of the main settings
// (default "pnp_vv.qzm"), resolved as given or in the data folder; "" when
// neither exists.
std::string CargoFileName();

// The built-in default text of the cargo description.
const std::string& DefaultCargoDescription();

class CargoDescriptionReader {
 public:
  // Reads the catalogue from `fileName` (the default text when no such file
  // exists). The first error ends the reading; what was read stays.
  explicit CargoDescriptionReader(const std::string& fileName);
  // Reads the file the settings name (CargoFileName).
  CargoDescriptionReader();

  // The message of the error that ended the reading (ParseErrorAtLine), or
  // none when the whole file was read.
  const std::optional<std::string>& Error() const { return error_; }
  // The title of the box that shows it.
  static constexpr const char* kBoxTitle = "Описание грузов";

 private:
  void Read();
  FileDefContent file_;
  std::optional<std::string> error_;
};
