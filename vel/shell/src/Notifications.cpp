#include "shell/Notifications.h"

#include <atomic>
#include <vector>

#include "Net/AsoupSend.h"
#include "Net/ClientRights.h"
#include "Net/PeerExchange.h"
#include "Prd/ForecastWorker.h"
#include "HemWindow/HemTrainAnalysis.h"
#include "Se/SeGlobal.h"
#include "Tu/TuStationInput.h"
#include "Operator/SidingEntryQuestion.h"
#include "Trn_window/ShippingQueries.h"
#include "TrnYards/SidingOperators.h"
#include "qzlib/ByteImage.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "shell/ExchangeMode.h"
#include "shell/MainTick.h"
#include "wl/mdi.h"
#include "wl/window.h"

namespace {

std::atomic<wl::THandle> g_target{wl::kNoHandle};

// Reads and frees the block of a peer notification; false when there is
// none.
bool TakeBlock(wl::LPARAM lParam, NxNotifyBlock& out) {
  auto* block = reinterpret_cast<NxNotifyBlock*>(lParam);
  if (!block) return false;
  const bool read = ReadNxNotifyBlock(block, sizeof *block, out);
  delete block;
  return read;
}

// The peer a client table record names: its address and port, both in
// network order, as the workstation sent them.
NxPeer ClientRecordPeer(const ClientTable::Record& record) {
  static_assert(ClientTable::kPortAt == ClientTable::kAddressAt + 4, "the port follows the address");
  qz::ByteReader r(record.data(), record.size());
  r.Skip(ClientTable::kAddressAt);
  NxPeer peer;
  peer.address = r.U32();
  peer.port = r.U16();
  return peer;
}

Xprintf& PeerTrace() { return ConnectionTrace(); }

// WM_CLOSE to every visible, captioned, top-most window of this program: a
// pupil whose server has gone leaves no box of the game standing.
void CloseTopmostWindowsOfThisProgram() {
  std::vector<wl::THandle> targets;
  for (wl::TWindow* w : wl::TopLevelWindows()) {
    if (!w->IsWindow() || !w->IsWindowVisible()) continue;
    if ((w->Attr.Style & wl::WS_CAPTION) != wl::WS_CAPTION) continue;
    if (!(w->Attr.ExStyle & wl::WS_EX_TOPMOST)) continue;
    targets.push_back(w->GetHandle());
  }
  for (wl::THandle h : targets)
    if (wl::IsWindow(h)) wl::SendMessage(h, wl::WM_CLOSE, 0, 0);
}

}  // namespace

bool DispatchNotification(uint32_t message, wl::WPARAM wParam, wl::LPARAM lParam, wl::LRESULT& result) {
  wl::LRESULT (*handler)(wl::WPARAM, wl::LPARAM) = nullptr;
  switch (message) {
    case WM_NX_CONNECT: handler = &EvNxConnect; break;
    case WM_NX_BREAK: handler = &EvNxBreak; break;
    case WM_NX_RECEIVE_DATA: handler = &EvNxReceiveData; break;
    case WM_NX_SEND_DATA: handler = &EvNxSendData; break;
    case WM_FORECAST_DONE: handler = &EvForecastDone; break;
    case WM_TRAIN_ANALYSIS_DONE: handler = &EvTrainAnalysisDone; break;
    case WM_SIDING_QUERY: handler = &EvSidingQuery; break;
    case WM_LOCO_UTIL_CLOSED: handler = &EvLocoUtilClosed; break;
    case WM_OBJECT_TU_COMMAND: handler = &EvObjectTuCommand; break;
    default: return false;
  }
  result = handler(wParam, lParam);
  return true;
}

wl::THandle NotificationTarget() { return g_target.load(); }
void SetNotificationTarget(wl::THandle target) { g_target.store(target); }

bool ReadNxNotifyBlock(const void* bytes, size_t size, NxNotifyBlock& out) {
  qz::ByteReader r(bytes, size);
  out.address = r.U32();
  out.port = r.U16();
  out.valueA = r.U32();
  out.valueB = r.U32();
  return r.AtEnd();
}

bool PostNxNotify(uint32_t message, const NxNotifyBlock& block) {
  const wl::THandle target = NotificationTarget();
  if (target == wl::kNoHandle) return false;
  auto* copy = new NxNotifyBlock(block);
  // A block the target never gets (it closed before the message came) is
  // freed by the window layer.
  auto freeBlock = [](wl::LPARAM lParam) { delete reinterpret_cast<NxNotifyBlock*>(lParam); };
  if (wl::PostMessage(target, message, 0, reinterpret_cast<wl::LPARAM>(copy), freeBlock)) return true;
  delete copy;
  return false;
}

wl::LRESULT EvNxReceiveData(wl::WPARAM, wl::LPARAM lParam) {
  NxNotifyBlock b;
  if (!TakeBlock(lParam, b)) return 1;
  PeerTrace().PrintText("TVelMDIClient::EvNxReceiveData - start");
  const uint32_t s = NxPeerState(b.address, b.port);
  int kind = 0;
  int count = 0;
  while (NxConn_ReadAll(b.address, b.port, kind)) {
    // A long burst must not look like a hung GUI thread to the watchdog.
    if (++count > 50) {
      RefreshHeartbeat();
      count = 0;
    }
    switch (kind) {
      case kNxKindHem:
        if (s & kNxPeerHem) HemAcceptSignal({b.address, b.port});
        else NxDiscardMessage(b.address, b.port);
        break;
      case kNxKindModelBlock:
        if (s & kNxPeerModel) NxReceiveModelBlock(b.address, b.port);
        else NxDiscardMessage(b.address, b.port);
        break;
      case kNxKindTime:
        if (s & kNxPeerModel) TimeSyncReceive(b.address, b.port);
        break;
      case kNxKindAsoup: {
        std::vector<uint8_t> message = NxConn_Read_Single(b.address, b.port);
        // The leading kind byte is dropped; the rest is a transfer block.
        if (message.size() > 1) ReceiveAsoupMessages(message.data() + 1, static_cast<uint32_t>(message.size() - 1));
        break;
      }
      default:
        break;
    }
  }
  PeerTrace().PrintText("TVelMDIClient::EvNxReceiveData - finish");
  return 0;
}

wl::LRESULT EvNxSendData(wl::WPARAM, wl::LPARAM lParam) {
  NxNotifyBlock b;
  if (!TakeBlock(lParam, b)) return 1;
  const uint32_t s = NxPeerState(b.address, b.port);
  PeerTrace().PrintText("TVelMDIClient::EvNxSendData - start");
  NxConnInterface out;
  if (s & kNxPeerHem)
    for (uint32_t i = 0; i < b.valueB; ++i) HemSendPump({b.address, b.port}, out);
  NxConn_Write(out, b.address, b.port, true);
  PeerTrace().PrintText("TVelMDIClient::EvNxSendData - finish");
  return 0;
}

wl::LRESULT EvNxConnect(wl::WPARAM, wl::LPARAM lParam) {
  NxNotifyBlock b;
  if (!TakeBlock(lParam, b)) return 1;
  ClientTable::Instance().AddConnected({b.address, b.port});
  if (!(NxPeerState(b.address, b.port) & kNxPeerHem)) return 0;
  // The access-code list, the request mask and, from a leading
  // workstation, the forecast switches and the ASOUP messages; the full
  // load last.
  HemNetPeerConnected({b.address, b.port});
  if (HemNetState::Instance().Leads()) SendAsoupStore({b.address, b.port});
  HemNetSignalPeer(b.address, b.port, NX_FULL_LOAD);
  return 0;
}

wl::LRESULT EvNxBreak(wl::WPARAM, wl::LPARAM lParam) {
  NxNotifyBlock b;
  if (!TakeBlock(lParam, b)) return 1;
  const std::string t = NxAddressToText(b.address, b.port);
  auto checkpoint = [&](int n) { PeerTrace().PrintFmt("TVelMDIClient::EvNxBreak - %s %d", t, n); };
  const uint32_t state = NxPeerState(b.address, b.port);
  PeerTrace().PrintFmt("TVelMDIClient::EvNxBreak - %s %d type=%d", t, 1906, state);

  if (state & kNxPeerModel) {
    checkpoint(1910);
    if (ExchangeMode() != Exchange::Field) {
      checkpoint(1913);
      ClientTable& table = ClientTable::Instance();
      for (size_t i = 0; i < table.Count(); ++i) {
        ClientTable::Record r = table.Get(i);
        bool empty = true;
        for (uint8_t byte : r)
          if (byte) {
            empty = false;
            break;
          }
        if (empty) continue;
        const NxPeer peer = ClientRecordPeer(r);
        if (peer.address != b.address || peer.port != b.port) continue;
        r[ClientTable::kConnectedAt] = 0;
        table.Set(i, r);
        // A pupil that is gone holds no siding.
        if (ExchangeMode() == Exchange::Server && i > 0) ReleaseSidingsOf(ReadClientRecord(r).roleName);
      }
      table.RemoveConnected({b.address, b.port});
      checkpoint(1935);
      if (NxPeerState(b.address, b.port) & kNxPeerModel) {
        checkpoint(1938);
        if (ExchangeMode() == Exchange::Pupil && table.Connected().empty()) {
          // The pupil has lost its server: nothing of the game can go on.
          CloseTopmostWindowsOfThisProgram();
          checkpoint(1947);
          AskAppToClose();
        }
        checkpoint(1950);
      }
      checkpoint(1952);
    }
    checkpoint(1954);
  }

  bool result = true;
  if (state & kNxPeerHem) result = HemPeerLost({b.address, b.port});
  checkpoint(1968);
  return result ? 1 : 0;
}

wl::LRESULT EvForecastDone(wl::WPARAM, wl::LPARAM lParam) {
  // A stale message (another thread object, or a run already applied) is
  // logged and ignored there.
  ForecastApplyResults(reinterpret_cast<TForecastThread*>(lParam));
  return 1;
}

wl::LRESULT EvTrainAnalysisDone(wl::WPARAM, wl::LPARAM lParam) {
  // A stale message (another analysis object) is logged and ignored there.
  ApplyTrainAnalysis(reinterpret_cast<CAnalizeTrainInfo*>(lParam));
  return 1;
}

static_assert(WM_SIDING_QUERY == WM_SIDING_NOTIFY, "the siding notice of the yards");

wl::LRESULT EvSidingQuery(wl::WPARAM wParam, wl::LPARAM lParam) {
  // The notice names its yard by address: only one of the registry's is
  // taken (a game changed meanwhile has other yards).
  TDescrShipYard* yard = RegisteredYard(lParam);
  if (!yard) {
    if (lParam) LogError("Запрос подъездного пути проигнорирован: грузовой двор не найден");
    return 1;
  }
  if (wParam == 0)
    OpenShippingOut(yard);
  else
    OpenSidingEntryQuestion(static_cast<int32_t>(wParam), yard);
  return 1;
}

wl::LRESULT EvLocoUtilClosed(wl::WPARAM wParam, wl::LPARAM) {
  if (wParam == 0)
    LogError("Утилита локомотивов сообщила о закрытии для локомотива с номером 0: сообщение проигнорировано");
  return 1;
}

wl::LRESULT EvObjectTuCommand(wl::WPARAM, wl::LPARAM lParam) {
  // The command of the object acts in the active station window; without
  // the MDI client, an active child or a station window in it there is none.
  wl::TMDIClient* client = SeGlobal().MainWindow();
  wl::TMDIChild* child = client ? client->GetActiveMDIChild() : nullptr;
  auto* view = child ? dynamic_cast<TuStationView*>(child->GetClientWindow()) : nullptr;
  if (!view) return 0;
  ExecuteObjectTuCommand(ShellCommandRoad(), static_cast<uint32_t>(lParam), view);
  return 0;
}
