#pragma once
// What other subsystems ask of the field-device channel layer about its
// state: whether channels run, and whether they repeat the indications of
// another workstation (the repeat flag set when the channels start).
bool UartChannelsRunning();
// No channel repeats anything until the channel layer is built.
bool UartRepeatFlag();
