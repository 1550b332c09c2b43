/*
 * Runs one cycle of the program: memory snapshots, exchange steps with redraws, channel follow-up
 * and due warnings. The work comes through callbacks in CycleStepParts, which
 * DefaultCycleStepParts fills with the program's own and Run tests for null before use. The
 * exchange step itself comes from ExchangeStep(), so the mode chosen at start decides what a cycle
 * does.
 */
#include "shell/CycleStep.h"

#include "BlackBox/BlackBoxMain.h"
#include "Dspr/WarningApply.h"
#include "Dspr/Warnings.h"
#include "Net/PeerExchange.h"
#include "Se/ExchangeFile.h"
#include "Se/Lamps.h"
#include "Se/ModelMemory.h"
#include "Se/RedrawPass.h"
#include "Uart/ChannelSet.h"
#include "qzlib/GameClock.h"
#include "shell/CommandLine.h"
#include "shell/ExchangeMode.h"
#include "shell/MemorySnapshots.h"

CycleStepParts DefaultCycleStepParts() {
  CycleStepParts p{};
  // With no provider here, the exchange step receives a null memory pointer.
  p.modelMemory = nullptr;
  p.drawObjectsPass = &DrawObjectsPass;
  p.lampOffStartPass = [] { return LampOffStartPass() != 0; };
  p.viewOnly = &ViewOnlyStart;
  p.modelFrozen = &ModelFrozenByTransfer;
  p.channelsWantPass = [] { return UART_ChannelSet::Instance().WantsAnotherPass() != 0; };
  p.blackBoxReplay = &BlackBoxReplay;
  p.channelPostStep = &ChannelPostStep;
  p.blackBoxFlushIfDue = &BlackBoxFlushIfDue;
  p.gameTime = [] { return GameClock::Instance().CurrentGameTime(); };
  p.nextDueWarning = &NextWarningMoment;
  p.warningsPassRun = &WarningsTimedPass;
  p.memorySnapshots = [](int32_t now) {
    std::vector<uint8_t>& live = ModelMemory::Instance().Live();
    TakeDueMemorySnapshots(now, live.data(), live.size());
  };
  return p;
}

CycleStepper::CycleStepper(const CycleStepParts& parts) : parts_(parts) {}

void CycleStepper::Run() {
  const CycleStepParts& p = parts_;
  if ((p.viewOnly && p.viewOnly()) || (p.modelFrozen && p.modelFrozen())) return;
  // A call made from within one of the parts returns here instead of nesting.
  if (running_) return;
  running_ = true;
  // Clears the flag on an exception too; otherwise every later cycle would return early.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{running_};

  uint8_t* memory = p.modelMemory ? p.modelMemory() : nullptr;

  if (!firstCallDone_) {
    firstCallDone_ = true;
    if (p.lampOffStartPass && p.lampOffStartPass() && p.drawObjectsPass) p.drawObjectsPass();
  }

  if (p.memorySnapshots && p.gameTime) p.memorySnapshots(p.gameTime());

  const ExchangeStepFn step = ExchangeStep();
  // A missing step counts as result 1: one redraw and one exchange file, then out. Any other
  // result repeats the step while the channels or a replay want more, up to the budget.
  for (int budget = kExchangeStepBudget; budget > 0;) {
    const uint32_t result = step ? step(memory) : 1;
    --budget;
    if (p.drawObjectsPass) p.drawObjectsPass();
    WriteObjectExchangeFile();
    if (result == 1 || budget == 0) break;
    const bool more = (p.channelsWantPass && p.channelsWantPass()) || (p.blackBoxReplay && p.blackBoxReplay());
    if (!more) break;
  }

  if (step == &ChannelExchangeStep) {
    if (p.channelPostStep) p.channelPostStep(memory);
    if (!(p.blackBoxReplay && p.blackBoxReplay()) && p.blackBoxFlushIfDue && p.gameTime)
      p.blackBoxFlushIfDue(p.gameTime());
  }

  if (p.nextDueWarning && p.warningsPassRun && p.gameTime) {
    const int32_t due = p.nextDueWarning();
    // kNoDueWarning is ruled out first so that it is not compared as if it were a moment.
    if (due != kNoDueWarning && due <= p.gameTime()) p.warningsPassRun();
  }
}

CycleStepper& ProcessCycleStepper() {
  static CycleStepper stepper(DefaultCycleStepParts());
  return stepper;
}

void CycleStep() { ProcessCycleStepper().Run(); }
