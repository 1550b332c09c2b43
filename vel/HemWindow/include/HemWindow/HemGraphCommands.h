#pragma once
// The pieces of the graph window's commands on its marked thread that do
// not need the window: a span stop's removal, the accounting toggles of a
// train's thread, and the command line of the ASOUP train reference.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class THemGlobal;
class HemThread;

// A train's thread: bound to a rolling unit (1..0x0FFFFFFF) with a train
// number.
bool HemIsTrainThread(const HemThread& t);

// The index of the ha_SPANSTOP or ha_SPANSEMASTOP event that begins the
// span stop event `index` belongs to (an end event one before it, an info
// event two before it); -1 when the event is none of a span stop's.
int32_t HemSpanStopStart(const HemThread& t, int32_t index);
// Removes the span stop beginning at `start`: the start event, then while
// the next event there is ha_SPANSTOP_END and then ha_SPANSTOP_INFO, those
// too. The number of events removed (0 when `start` begins no span stop).
int32_t HemRemoveSpanStop(HemThread& t, int32_t start);

// Including in accounting toggles: a thread with TF_ACCOUNT loses
// it with TF_NEED_ACCMARK and TF_NOTACCOUNT and its strip marks; another
// gets TF_ACCOUNT with its marks. Excluding: a thread with
// TF_NOTACCOUNT loses the three and its marks, another gets TF_NOTACCOUNT
// and its marks again.
void HemIncludeInAccounting(THemGlobal& g, HemThread& t);
void HemExcludeFromAccounting(THemGlobal& g, HemThread& t);

// The setting of the ASOUP train reference ([настройка]
// "поездная_справка_АСОУП") is a format of exactly three "%s" and no other
// conversion ("%%" stands for itself).
bool HemReferenceFormatValid(std::string_view format);
// Percent-encoding of everything but letters, digits and "-._~".
std::string HemUrlEncode(std::string_view text);
// The argument vector that opens the reference of train index `index` (13
// characters, the parts of 4, 3 and 4 characters at 0, 5 and 9 go into the
// format URL-encoded): the browser substitute "xdg-open" and the address.
// None for a bad format or an index of another length.
std::optional<std::vector<std::string>> HemAsoupReferenceCommand(std::string_view format, std::string_view index);
