#pragma once
// The command-window description files of the composition, read when
// telecontrol starts: each kind's windows are kept in the game's TuSystem,
// and the faults of the files go to "tu_file.err" beside the composition
// (a file that stays empty is removed).
#include <string>

#include "Tu/WcmFile.h"

struct TuSystem;

// The stations as the polygon and the system's tables know them.
class TuWcmStations : public WcmStations {
 public:
  explicit TuWcmStations(const TuSystem& system) : system_(system) {}
  int32_t StationNumber(const std::string& name) const override;
  bool HasTelecontrol(int32_t station) const override;
  bool HasCommand(int32_t station, int32_t number) const override;

 private:
  const TuSystem& system_;
};

// The error file's record of one message of `file`.
std::string WcmMessageRecord(const std::string& file, const WcmMessage& message);

// Reads the five files from `folder` in the order 5, 4, 1, 2, 3 into the
// system (a missing file: no windows and no fault) and writes the faults to
// `folder`/"tu_file.err"; the number of faults.
int LoadWcmFiles(TuSystem& system, const std::string& folder);
