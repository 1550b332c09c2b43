#pragma once
// A classroom for the tests of networked workstations: one network
// namespace per workstation inside a private one of the test, bridged by
// veth pairs on 10.77.0.0/24 (the teacher 10.77.0.1, pupils 10.77.0.11 and
// up). A program runs in its workstation's namespace (entered by the
// starting thread before the program is started), so the fixed ports of the
// start-up conversation (1254, 9998, 9999, 10001, 3015) work as in a
// classroom. The private database server of the tests stays in the
// machine's namespace: a relay thread listens on 3180 of the teacher's
// workstation (its loopback and its address) and connects each connection to the server's port on the
// machine's loopback (a socket keeps the namespace it was made in).
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"

namespace testsupport {

inline constexpr const char* kTeacherAddress = "10.77.0.1";
inline constexpr uint16_t kClassroomDatabasePort = 3180;

class ClassroomNetwork {
 public:
  explicit ClassroomNetwork(uint16_t databasePort);
  ~ClassroomNetwork();
  ClassroomNetwork(const ClassroomNetwork&) = delete;
  ClassroomNetwork& operator=(const ClassroomNetwork&) = delete;
  // False where namespaces cannot be made (not root, no ip tool): the test
  // is skipped.
  bool Available() const { return available_; }
  // A new pupil's workstation: its address, or "" when it cannot be made.
  std::string AddPupil();
  // Runs a program in the workstation of `address` to its end, as RunTool.
  plat::CapturedRun Run(const std::string& address, const std::vector<std::string>& argv,
                        const plat::CaptureOptions& options, uint32_t limitMs);
  // Runs `f` to its end on a thread inside the workstation of `address`:
  // the sockets it makes are that workstation's (a socket keeps the
  // namespace it was made in). False for an unknown workstation.
  bool InWorkstation(const std::string& address, const std::function<void()>& f);

 private:
  bool AddWorkstation(const std::string& address);
  void Relay();
  int machine_ = -1;
  int listener_ = -1;
  uint16_t databasePort_;
  int pupils_ = 0;
  bool entered_ = false;
  bool available_ = false;
  std::map<std::string, int> workstations_;  // address -> namespace fd
  std::atomic<bool> stop_{false};
  std::thread relay_;
};

}  // namespace testsupport
