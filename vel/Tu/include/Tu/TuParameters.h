#pragma once
// The telecontrol parameters of section "управление": the modes ("Режим",
// a list of mode numbers) and the only commands that may be offered
// ("РазрешеныТолько", names optionally with a station in parentheses).
#include <cstdint>
#include <string>
#include <vector>

class TuParameters {
 public:
  struct Allowed {
    std::string name;
    int32_t station = 0;  // 0: every station
  };

  // Replaces both; a list that does not parse to its end keeps the entries
  // before the stop and logs the rest of the text.
  void Parse(const std::string& modeText, const std::string& listText);

  // Mode n is bit 1 << (n - 1); accepted 1, 2, 4, 5, 6 (5 removes 6).
  uint32_t Modes() const { return modes_; }
  bool HasMode(int n) const { return n >= 1 && n <= 32 && (modes_ & (1u << (n - 1))) != 0; }
  bool IsAllowed(const std::string& name, int32_t station) const;
  // At most the first 12 characters of an object name; the last of them
  // is the station byte.
  bool IsAllowedObject(const std::string& objectName) const;
  bool HasList() const { return !allowed_.empty(); }
  const std::vector<Allowed>& List() const { return allowed_; }

 private:
  uint32_t modes_ = 0;
  std::vector<Allowed> allowed_;
};
