/*
 * Brings incoming messages to the screen: a sized record is turned into a message block that shows
 * itself, and a fault notice reaches ShowFaultMessage through the viewer installed here, with its
 * duty as reporter and its crew as sender.
 */
#include "frame/ReceivedMessages.h"

#include <memory>

#include "Lgk/FaultMessage.h"
#include "Net/FaultEventNotice.h"
#include "Net/MsgBlocks.h"
#include "frame/MainFrame.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "wl/window.h"

void ShowReceivedMessage(std::string_view record) {
  if (record.empty()) return;
  // A record that yields no block is dropped silently.
  if (const std::unique_ptr<CBaseMsgBlock> block = MsgBlockFromSized(record)) block->Show();
}

bool ShowFaultMessage(const std::string& text, int32_t kind, int32_t fault, const std::string& reporter,
                      const std::string& sender) {
  return ShowFaultCrewMessage(VelMDIClient(), fault, kind, text, reporter, sender);
}

void InstallFaultMessageViewer() {
  SetFaultNoticeViewer([](const FaultEventNotice& notice) {
    // An unattended run keeps the report in its trace as well.
    if (IsUnattendedRun()) {
      std::string caption = "Сообщение: " + notice.duty;
      if (!notice.crew.empty()) caption += " " + notice.crew;
      DebugTrace().PrintFmt("%s: %s", caption.c_str(), notice.text.c_str());
      DebugTrace().Flush();
    }
    // The notice is captured by value, as the posted call can run after the reference has ended.
    wl::PostCall([notice] { ShowFaultMessage(notice.text, notice.kind, notice.fault, notice.duty, notice.crew); });
  });
}
