#pragma once
// What the redraw pass of the station model hands to the field-device
// channel layer and the outside links about station objects: state bytes to
// fetch again, bytes to send, the object codes applied to the live states,
// and the work at the end of a pass. The outside links' pending work is not
// built yet: none is ever pending.
#include <cstdint>
#include <vector>

// Fetches the state bits of the object at a record address again into the
// live states (clears its fetch-again bit when done).
void UartBitProcess(uint32_t address, std::vector<uint8_t>& live);
// Hands a repaired state byte of an object to the channel layer.
void UartProcessFrame(uint32_t address, uint8_t state, std::vector<uint8_t>& live);
// Applies an object's state code to the live states (the channel layer may
// change other indexes with it).
void UartApplyObjectCode(std::vector<uint8_t>& live, uint32_t index);
// Whether an object whose fetch-again bit is set must be fetched again now.
bool UartNeedsRefetch(uint32_t address);
// Hands the state byte a repeater took over to the channel layer: the
// report of UartProcessFrame without its object-report flag, so only the
// modes that report every change pass it on.
void UartSendObjectByte(uint32_t address, uint8_t state, std::vector<uint8_t>& live);
// Whether the channel layer holds pending work, and its run.
bool UartHasPending();
void UartProcessPending();
// The channel layer's work after a redraw pass: in external-trainer mode
// every object whose state changed since the last pass is reported.
void ChannelPostPass(std::vector<uint8_t>& live);
