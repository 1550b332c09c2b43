#pragma once
// The movement's answers to the fault subsystem (Lgk/FaultModelServices.h):
// a faulty unit stopped, started or held to a speed, a switch's flags set by
// a repair step. The start-up installs them once (frame/ModelHooks.h).
void InstallFaultUnitServices();
