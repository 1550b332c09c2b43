#pragma once
// What the workstation's network side puts on the operator's screen over
// the MDI client: a message block received from another workstation, and a
// crew's report about a fault in its message dialog. GUI thread; both take
// the MDI client as it is once the start-up made it.
#include <cstdint>
#include <string>
#include <string_view>

// The received record: the 32-bit size of the block, then the block, whose
// first 32-bit field is its kind. Kind 1 shows its text in a timed box,
// kind 2 the unit's information dialog, kind 3 the object's message
// dialog; any other kind, or a record cut short, shows nothing.
void ShowReceivedMessage(std::string_view record);

// A crew's report (`text`, of kind `kind`: 1 asks for a confirmation) about
// fault `fault`, from the duty `reporter` and the crew `sender`, in its own
// modeless message dialog; whether the window was made.
bool ShowFaultMessage(const std::string& text, int32_t kind, int32_t fault, const std::string& reporter,
                      const std::string& sender);

// Sets the network side's viewer of crew reports (message 'e' and the
// repair process's own reports) to ShowFaultMessage, posted to the GUI
// thread. The start-up calls it once.
void InstallFaultMessageViewer();
