#pragma once
// The dry run of an operator command: the command's own code runs as for
// real, and the first write that would change the game's state ends it.
// So the question "would this command act now?" is answered by the same
// code as the command, and cannot disagree with it.
//
// Every write point of a game's state (the record store's writes, the
// state bytes that the interlocking sets, the queues and lists of the
// model) calls NoteGameChange() just before it changes anything, and only
// when it would change something. Inside a dry run that throws
// DryRunWouldAct, which unwinds to the DryRun that started it; outside one
// it counts the change, so the execution of a command can tell whether it
// acted.
//
// The mode is the calling thread's: a dry run on the GUI thread (holding
// the model lock) leaves other threads' writes alone.
#include <cstdint>

// Thrown by NoteGameChange inside a dry run; caught by DryRun::Run only.
struct DryRunWouldAct {};

// Inside a dry run on this thread.
bool InDryRun();
// See above.
void NoteGameChange();
// The changes noted on this thread so far (outside dry runs).
uint64_t GameChangeCount();

class DryRun {
 public:
  // Runs `command` in the dry-run mode: true when it reached a write that
  // would change the game. Inside a dry run nothing is logged or traced
  // either: the command's refusals are the execution's to report.
  template <class F>
  static bool Run(F&& command) {
    DryRun scope;
    try {
      command();
    } catch (const DryRunWouldAct&) {
      return true;
    }
    return false;
  }

 private:
  DryRun();
  ~DryRun();
  DryRun(const DryRun&) = delete;
  DryRun& operator=(const DryRun&) = delete;
};
