#pragma once
// The thread debug information (template 39): every field of the graph's
// marked thread, its identification and its events as raw values, in a
// modeless dialog that refreshes itself at idle turns while the thread
// changes. The dialog keeps only the thread's ThId and finds the thread
// again at every refresh, so a thread gone leaves the views as they were.
#include <cstdint>
#include <ctime>
#include <string>

#include "wl/rpcdialog.h"

class THemGlobal;
class HemThread;
struct HemEvent;
namespace wl {
class TEdit;
class TListWindowEx;
}  // namespace wl

class TThreadDebugInfo : public TRpcDialog {
 public:
  TThreadDebugInfo(wl::TWindow* parent, THemGlobal& graph, unsigned resId, wl::TModule* module = nullptr);

  void SetupWindow() override;
  bool IdleAction(long idleCount) override;
  void CmClose();

  uint16_t ThreadId() const { return id_; }

  DECLARE_RESPONSE_TABLE(TThreadDebugInfo)

 private:
  // The thread in vReal, vNorm or vASOUP with its used events; none when
  // gone.
  HemThread* FindThread(const HemEvent*& events) const;
  void Fill(const HemThread& t, const HemEvent* events);

  THemGlobal& graph_;
  uint16_t id_;
  time_t shownChange_ = 0;
  wl::TEdit* dump_;
  wl::TEdit* ident_;
  wl::TListWindowEx* events_;
};

// Opens the dialog over the graph's marked thread, shown modeless under
// `parent` (which owns it); none when no thread is marked.
TThreadDebugInfo* OpenThreadDebugInfo(wl::TWindow* parent, THemGlobal& graph);

// The caption: the pack's train caption with the train number and the
// index for a unit's numbered train, else its unit caption with the unit
// address; a pack text whose directives do not match its values gives the
// values alone.
std::string HemThreadDebugCaption(const HemThread& t);
