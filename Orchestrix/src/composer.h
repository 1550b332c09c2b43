#pragma once
// The main settings file of one workstation, made from the game's settings
// template: a temporary "TFR" copy in the system's temporary folder,
// rewritten for a local trainer, the teacher or a pupil, then mapped
// read-only. The copy's name is removed from the folder as soon as it is
// mapped (the mapping keeps the bytes), and on every failure, so no copy is
// ever left behind.
#include "com/Orchestrix.h"

#include "qzlib/IniText.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orchestrix {

// How many participants get an "ИзвестныйАдрес_" key and a letter of
// "LRUList": the waiting dialog reads that list with 19 characters.
inline constexpr int kMaxKnownPeers = 19;
inline constexpr int32_t kDefaultExchangePort = 3015;

class ClientIniComposer {
 public:
  enum class Kind { LocalTrainer, Teacher, Pupil };
  struct Context {
    com::ComPtr<ISimulatorGame> game;
    std::string folder;  // the client's folder, as the client will name its files
    Kind kind = Kind::Teacher;
    uint32_t pupil = 0;  // the pupil's address
    // The participant list at the moment of composing.
    std::function<std::vector<tagPartData>()> participants;
  };

  explicit ClientIniComposer(Context context);

  // Composes a fresh copy and maps it; *out is null on failure.
  bool MapClientIni(IMemoryBlock** out);
  // Rewrites a template's text for the workstation. False when the pupil
  // has no roles (or the game no role template).
  bool Compose(qz_ini::IniText& ini);
  // The rights sections written by the last teacher's Compose, the teacher's
  // own first.
  const std::vector<std::string>& SectionNames() const { return sectionNames_; }

 private:
  void WriteCommonClientIniKeys(qz_ini::IniText& ini);
  void WriteClientIniSections(qz_ini::IniText& ini);
  void WriteTeacherClientIni(qz_ini::IniText& ini);
  bool WritePupilClientIni(qz_ini::IniText& ini);
  std::string Path(const char* name) const { return context_.folder + name; }

  Context context_;
  std::vector<std::string> sectionNames_;
};

// The folder text with a separator at its end.
std::string ClientFolder(std::string_view dir);

}  // namespace orchestrix
