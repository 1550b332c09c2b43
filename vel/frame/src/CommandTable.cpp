// The command table of the main menu: its rows, the shell's facts they
// read, and the routing from the MDI client.
#include "frame/CommandTable.h"
#include "frame/Printers.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "BlackBox/BlackBoxCommands.h"
#include "Dspr/DsprCommands.h"
#include "FrameCommandRows.h"
#include "HemWindow/TrainGraphCommands.h"
#include "Layout/LayoutCommands.h"
#include "Lgk/LgkCommands.h"
#include "Net/NetCommands.h"
#include "Se/SeGlobal.h"
#include "Operator/ModuleTreeDlg.h"
#include "Operator/OperatorCommands.h"
#include "Trn_window/TrnCommands.h"
#include "Tu/TuCommands.h"
#include "ProtocolViews/ProtocolViewCommands.h"
#include "frame/MainFrame.h"
#include "qzlib/trace.h"
#include "shell/CommandLine.h"
#include "shell/ExchangeMode.h"
#include "shell/ShellSettings.h"
#include "wl/lang.h"

namespace {

// Built on the first call; the language makes that initialization happen once even with several
// threads. The rows then stay put, so the pointers FindCommandRow hands out remain valid.
const CommandRows& Table() {
  static const CommandRows rows = [] {
    CommandRows t;
    // The frame's own windows first, then each subsystem's rows.
    AddWindowCommands(t);
    // The order counts: FindCommandRow takes the first row whose range holds the id, so where
    // ranges overlap the earlier subsystem wins.
    AddPrintCommands(t);
    AddAppCommands(t);
    AddTrainGraphCommands(t);
    AddForecastCommands(t);
    AddWarningCommands(t);
    AddBlackBoxCommands(t);
    AddFaultCommands(t);
    AddTuCommands(t);
    AddProtocolViewCommands(t);
    AddNetCommands(t);
    AddLayoutCommands(t);
    AddOperatorCommands(t);
    AddModuleTreeCommands(t);
    AddTrnCommands(t);
    return t;
  }();
  return rows;
}

// Walks the menu depth first. A pop-up adds its items' lines but none of its own, and separators
// are left out.
void ItemLines(const std::vector<wl::TMenuItem>& items, wl::TWindow& target, std::vector<std::string>& out) {
  for (const wl::TMenuItem& it : items) {
    if (it.IsPopup()) {
      ItemLines(it.popup, target, out);
      continue;
    }
    if (it.separator) continue;
    wl::TCommandEnabler ce(it.id);
    target.EvCommandEnable(ce);
    // When nothing answers for the command, the item's own grayed mark decides.
    bool enabled = ce.WasHandled() ? ce.Enabled() : !it.grayed;
    char line[32];
    // An enabled and checked item 101 gives "101 + v", a disabled one "101 -".
    std::snprintf(line, sizeof line, "%u %c%s", it.id, enabled ? '+' : '-', ce.Check() == 1 ? " v" : "");
    out.emplace_back(line);
  }
}

}  // namespace

const CommandRows& CommandTableRows() { return Table(); }

const CommandRow* FindCommandRow(unsigned id) {
  // The table never changes once made, and the tool bar asks for the same
  // few commands on every idle turn: each thread remembers its answers.
  thread_local std::unordered_map<unsigned, const CommandRow*> known;
  // A null answer is remembered too, so an id without a row costs one scan per thread.
  if (auto it = known.find(id); it != known.end()) return it->second;
  const CommandRow* found = nullptr;
  for (const CommandRow& row : Table())
    if (id >= row.first && id <= row.last) {
      found = &row;
      break;
    }
  known.emplace(id, found);
  return found;
}

// Read afresh for each run and each enable request, so the rows judge by the present settings and
// mode.
ShellFacts CurrentShellFacts() {
  const ShellSettings& s = Settings();
  ShellFacts f;
  f.displayOnly = ViewOnlyStart();
  f.simulator = IsSimulatorMode();
  f.exchangeMode = ExchangeMode();
  // The low ten bits of a language id are the primary language: 1062 & 0x3FF is 38, Latvian,
  // whatever the sublanguage.
  f.latvian = (CurrentLanguageId() & 0x3FF) == 38;
  f.keyStepMode = s.KeyStepMode();
  f.shnDc = s.ShnDcPosition();
  f.lgkConnect = s.LgkConnect();
  f.blackBoxFolder = s.BlackBoxFolder();
  f.printPreviews = OpenPreviewCount();
  return f;
}

bool RunCommandRow(wl::TMDIClient& client, unsigned id) {
  const CommandRow* row = FindCommandRow(id);
  // False tells the caller that the table did not take the command; a row may exist just for its
  // enabling functions.
  if (!row || !row->run) return false;
  const ShellFacts facts = CurrentShellFacts();
  row->run(CommandCall{client, id, facts});
  return true;
}

bool EnableCommandRow(wl::TMDIClient& client, wl::TCommandEnabler& ce) {
  const CommandRow* row = FindCommandRow(ce.GetId());
  // A row with none of the three functions leaves the enabler untouched and reports it as not
  // handled.
  if (!row || (!row->enable && !row->enabled && !row->checked)) return false;
  const ShellFacts facts = CurrentShellFacts();
  const CommandCall call{client, ce.GetId(), facts};
  // A row's `enable` function has full charge of the enabler; `enabled` and `checked` are then not
  // consulted.
  if (row->enable) {
    row->enable(call, ce);
  } else {
    if (row->enabled) ce.Enable(row->enabled(call));
    if (row->checked) ce.SetCheck(row->checked(call) ? 1 : 0);
  }
  return true;
}

// The lines follow menu order, and each state is asked of `target` at the time of the call, not
// read from what was last drawn.
std::vector<std::string> MenuStateLines(const wl::TMenu& menu, wl::TWindow& target) {
  std::vector<std::string> lines;
  ItemLines(menu.Items(), target, lines);
  return lines;
}

void TraceMainMenuState() {
  TVelDecMDIFrame* frame = VelMainFrame();
  // Before the frame or its menu exists there is nothing to trace.
  if (!frame || !frame->GetMenu()) return;
  // As an opening pop-up does: the frame hears WM_INITMENU first.
  frame->SendMessage(wl::WM_INITMENU, 0, 0);
  D_Xprintf& trace = DebugTrace();
  trace.PrintText("Состояние главного меню:");
  for (const std::string& line : MenuStateLines(*frame->GetMenu(), *frame)) trace.Print(line);
  trace.Flush();
}
