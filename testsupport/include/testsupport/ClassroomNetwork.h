#pragma once
// A classroom for the tests of networked workstations: the calling thread
// (and every program it starts from then on) moves into a network namespace
// of its own with loopback up, so the fixed ports of the start-up
// conversation (1254, 9998, 9999, 10001) are the test's alone. The
// workstations take loopback addresses of their own: the teacher 127.0.0.1,
// pupils 127.0.0.2 and up. The private database server of the tests stays in
// the machine's namespace; a relay thread listens on `relayPort` of the
// classroom's loopback and connects each connection to `databasePort` of the
// machine's loopback (a socket keeps the namespace it was made in).
#include <atomic>
#include <cstdint>
#include <thread>

namespace testsupport {

class ClassroomNetwork {
 public:
  ClassroomNetwork(uint16_t relayPort, uint16_t databasePort);
  ~ClassroomNetwork();
  ClassroomNetwork(const ClassroomNetwork&) = delete;
  ClassroomNetwork& operator=(const ClassroomNetwork&) = delete;
  // False where namespaces cannot be made (not root): the test is skipped.
  bool Available() const { return available_; }

 private:
  void Relay();
  int machineNamespace_ = -1;
  int listener_ = -1;
  uint16_t databasePort_;
  bool available_ = false;
  std::atomic<bool> stop_{false};
  std::thread relay_;
};

}  // namespace testsupport
