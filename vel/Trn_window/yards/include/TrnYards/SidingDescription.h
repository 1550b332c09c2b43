#pragma once
// The reader of the siding description file (Windows-1251 text, one
// statement a line): which stations have industrial sidings and which
// station objects belong to each (join object, button, two lamps). It makes
// one cargo yard per siding with the standard layout and registers the
// stations whose description is complete. A faulty line loses the siding
// being described; the reading goes on at the next "СТАНЦИЯ:" or "ПНП:".
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TrnYards/SidingRegistry.h"
#include "qzlib/parse_error.h"

// The siding file's name: [вводные] "файл_ПНП" of the main settings
// (default "pnp_priv.qzm"), resolved as given or in the data folder; ""
// when neither exists.
std::string SidingFileName();

class SidingDescriptionReader {
 public:
  // Reads `fileName`; an empty name or a file that cannot be opened
  // describes nothing and reports nothing.
  explicit SidingDescriptionReader(const std::string& fileName);
  // Reads the file the settings name.
  SidingDescriptionReader();
  ~SidingDescriptionReader();

  // The message of every failure in the order of the file
  // (ParseErrorAtLine), each for a box of its own.
  const std::vector<std::string>& Messages() const { return messages_; }
  static constexpr const char* kBoxTitle = "Описание грузовых дворов";

 private:
  enum class Context { None, Station, Siding };
  void Read(const std::string& fileName);
  void ProcessLine(const std::string& line);
  void Station(std::string_view argument);
  void Siding(std::string_view argument);
  void JoinObject(std::string_view argument);
  void Button(std::string_view argument);
  void Lamp(std::string_view argument, bool locomotive);
  int32_t FindObject(const std::string& name, bool button);
  void FinishSiding();
  void FinishStation();
  static std::string StationTitle(int32_t code);
  void Report(ParseError error, bool linePart);

  std::string fileName_;
  int32_t lineCount_ = 0;
  std::string rawLine_;
  Context context_ = Context::None;
  StationSidings station_;
  int32_t stationNumber_ = 0;
  std::unique_ptr<TDescrShipYard> siding_;
  std::vector<std::string> messages_;
};
