#pragma once
// ASOUP threads: the short thread (in vASOUP) that each accepted station
// signal of an ASOUP or information-centre message also becomes, where the
// message says the train was; its binding to the executed thread of the
// same train, the executed thread made from ASOUP threads when the train
// has none, and the rebuilding when a message is cancelled.
//
// The combination of two executed threads is the graph window's operation;
// its start-up hands it in (HemSetAsoupHooks), with the peer condition.
#include <cstdint>

#include "Hem/HemRecords.h"

class THemGlobal;
struct HemIdentSignal;

// The first option word's switch of the ASOUP binding ([ГИД]
// "Генерация_нитей_по_АСОУП").
inline constexpr uint32_t kHemAsoupBinding = 0x800000;

struct HemAsoupHooks {
  // Combines executed threads `a` then `b` without a question; the combined
  // thread's id, 0 when they were not combined.
  uint16_t (*combine)(uint16_t a, uint16_t b) = nullptr;
  // The peer link forbids the binding here (its link up, the own-graph bit
  // clear).
  bool (*peerForbids)() = nullptr;
  // The identification of executed thread `real` was copied while ASOUP
  // updates are on: the graph window joins the train's ASOUP threads into
  // it.
  void (*identificationCopied)(uint16_t real) = nullptr;
};
// Tells the graph window of a copied identification (nothing without it).
void HemAsoupIdentificationCopied(uint16_t real);
void HemSetAsoupHooks(const HemAsoupHooks& hooks);

// The ASOUP thread of the signal (operations 32..36): its id, with the id
// of the best bound ASOUP thread of the same train in `best`; 0 for another
// operation or a signal whose ASOUP thread exists already.
uint16_t HemBuildAsoupThread(THemGlobal& g, const HemIdentSignal& signal, uint16_t* best = nullptr);
// The first ASOUP thread that matches the signal exactly; 0 none.
uint16_t HemFindAsoupThreadOfSignal(THemGlobal& g, const HemIdentSignal& signal);
// Among the bound (unbound) ASOUP threads of the signal's train within
// 12 hours, the one whose last event is the latest; 0 none.
uint16_t HemBestAsoupThread(THemGlobal& g, const HemIdentSignal& signal, bool bound, uint16_t except = 0);
// The signal's ASOUP thread goes: a bound one hands its binding to the
// latest unbound ASOUP thread of the train, and its executed thread is
// rebuilt. False when it had none.
bool HemCancelAsoupSignal(THemGlobal& g, const HemIdentSignal& signal);
// The ASOUP thread `a` bound to, joined with, or turned into an executed
// thread; false when none of these was done.
bool HemBindAsoupThread(THemGlobal& g, const HemIdentSignal& signal, uint16_t a);
// 1 the ASOUP thread is missing or empty, 2 no match, 3 the ASOUP event
// lies in R's past, 4 ahead of R, 5 (loose only) a related train.
int HemCompareWithAsoup(THemGlobal& g, const HemThread& r, uint16_t a, bool strict);
// The executed thread the ASOUP thread `a` is bound to (when it holds the
// ASOUP thread's first station event) or a new one from its non-temporary
// station events; 0 when `a` does not exist.
uint16_t HemRealThreadFromAsoup(THemGlobal& g, uint16_t a);
// The executed thread `r` made again from the ASOUP threads bound to it.
// A thread of a tracked unit keeps its own events. False when the peer
// condition forbids it.
bool HemRebuildFromAsoup(THemGlobal& g, uint16_t r);
// Two threads may be joined as far as their ASOUP origin goes.
bool HemAsoupJoinable(THemGlobal& g, uint16_t a, uint16_t b);

// The ASOUP threads for the end of an unattended run (the program's trace):
// each with its train, its events and the executed thread it is bound to.
void TraceAsoupThreads();
