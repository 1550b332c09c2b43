#include "frame/ModelHooks.h"

#include <cstring>
#include <optional>

#include "Dspr/Ap70Exchange.h"
#include "Dspr/SpanTable.h"
#include "Dspr/WarningApply.h"
#include "Dspr/WarningMarks.h"
#include "Dspr/WarningsOnGraph.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentQueue.h"
#include "Net/DutyrollEncapsulation.h"
#include "Net/ModelInterface.h"
#include "Se/StationNames.h"
#include "qzlib/QZ_TrustMem.h"
#include "qzlib/TextFileReader.h"
#include "Prd/ForecastInputs.h"
#include "Hem/HemIntake.h"
#include "Hem/HemReport.h"
#include "Hem/HemRunTimes.h"
#include "HemPlaces/HemPlaces.h"
#include "Spy/SpyIdentity.h"
#include "Spy/SpyLog.h"
#include "Spy/SpyUnit.h"
#include "Trn_window/ShippingJournal.h"
#include "Trn_window/ShippingTask.h"
#include "Operator/OperatorDialogs.h"
#include "Trn_window/SpanEntrance.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemThreadDialogs.h"
#include "TrnAsoup/AsoupWindows.h"
#include "WarningInput/WarningStandIns.h"
#include "Trn_window/StationHeirs.h"
#include "Tu/TuProtocol.h"
#include "frame/EventSounds.h"
#include "frame/Placement.h"
#include "frame/ReceivedMessages.h"
#include "Lgk/JournalDU46.h"
#include "Layout/LayoutElements.h"
#include "Layout/LocoNet.h"
#include "frame/MainFrame.h"
#include "interlocking/SwitchThrows.h"
#include "interlocking/Topology.h"
#include "shell/CycleStep.h"
#include "movement/FaultUnits.h"
#include "movement/LayoutSync.h"
#include "movement/ShiftReport.h"
#include "movement/Waiting.h"
#include "Net/ElementModelCalls.h"
#include "Net/NetModelCalls.h"
#include "shell/ExchangeMode.h"
#include "StationWindow/UnitReference.h"
#include "WarningInput/WarningEntry.h"

void InstallModelHooks() {
  InstallElementEvents();
  InstallNetModel();
  // The networking layer's notices of changed rights reach the windows.
  InstallStationRightsNotices();
  // A front's cargo operations done open their message on the workstation
  // the siding message addresses.
  InstallSidingMessageWindows();
  // The shunting task window shows the siding's consist sheet.
  SetSidingConsistSheet(&RunNaturListDlg);
  // A pupil's road commands run on the game's road.
  InstallBellOutputs();
  // A peer's span entrance block shows its message.
  InstallSpanEntranceMessages();
  InstallPeInfoBoxes();
  // A crew's report about a fault opens its message dialog; the fault
  // windows open the DU-46 journal.
  InstallFaultMessageViewer();
  InstallDU46Journal();
  // The train graph's thread menu opens the train's ASOUP information.
  SetHemAsoupWindowOpener([](wl::TWindow* parent, const std::string& trainIndex, int32_t number) {
    OpenAsoupWindow(parent, trainIndex, number, TrainInfoWnd::kAsoupTrainInfo);
  });
  // The reference lines window speaks a unit's number through the sound
  // window.
  SetReferenceVoice({[](int number) { SoundWindowPlayList(NumberAnnouncement(number), kSoundStopFirst); },
                     [] { SoundWindowStop(); }});
  // The duty-shift registration lists the stations of the train graph.
  SetDutyStationRowSource([] {
    std::vector<DutyStationRow> rows;
    for (const HemStationRow& r : HEM_global().stationRows) {
      const char* name = StationNamesList::Instance().NameOf(r.FirstESR, CurrentPrimaryLanguage());
      rows.push_back({name ? name : "", r.FirstESR, r.SecondESR, r.flags});
    }
    return rows;
  });
  InstallWaitingListeners();
  InstallFaultUnitServices();
  InstallWaitMarkers();
  InstallHemPlaces();
  // A train's warning is within this workstation's rights by remote
  // procedure 65, which the warnings' entry commands ask.
  InstallWarningEntry();
  InstallWindowStateSaving();
  // The layout asks the interlocking whether a paired switch may be thrown
  // and runs the cycle step while its hardware settles; its LocoNet poll
  // runs on the main window's timer 17.
  SetLayoutServices({[](uint32_t sw) { return SwitchMayBeThrown(sw); }, [] { CycleStep(); }, nullptr});
  SetLocoNetPollTimerStarter([](unsigned ms) {
    if (TVelMDIClient* client = VelMDIClient()) client->StartLocoNetClockTimer(ms);
  });
  // The graph's axis may lay out a span by the stations of its route.
  HemIntakeServices hem = HemServices();
  hem.stationRoute = [](int32_t from, int32_t to) { return TopologyFindPath(from, to); };
  // The graph's span direction table learns a haul's direction from the
  // observers' reading of the signals at its boundary.
  hem.spanDirectionFromBoundary = SpanDirectionFromBoundary;
  // The observers read a unit's identification for its thread, and a
  // unit's record that takes a thread's identification shows it on the
  // number boards of the sections it occupies.
  hem.fillIdentification = [](int32_t unit, HemTrainIdent& out) {
    SpyThreadUnitInfo(static_cast<uint32_t>(unit), out);
  };
  hem.writeUnitIdent = SpyApplyThreadIdentity;
  // The graph's number-change texts go out through the dispatching
  // system's file exchange, as transfer files.
  hem.exchangeText = [](const std::string& text) { Ap70SendText(text); };
  // An identification request that expires deletes the reply file it came
  // from in the exchange's catalogue.
  hem.removeExchangeFile = [](const std::string& name) {
    std::string done = name;
    Ap70RemoveDoneFile(done);
  };
  // A meter's answer goes to the disk program: under the name of the query
  // it answers (the record's leading part), else as a notice to every
  // requester known.
  hem.meterAnswer = [](const std::string& text, const HemMeterRecord& meter) {
    const std::string query(meter.lead, strnlen(meter.lead, sizeof meter.lead));
    Ap70SendDiskReply(text, query.empty() ? nullptr : query.c_str());
  };
  // The graph's stops at signals on spans and its runs over their norm
  // become the warnings' marks on the graph.
  hem.spanStopWarning = MarkSignalStopOnSpan;
  hem.runNormNotice = MarkSlowRunOnSpan;
  SetHemIntakeServices(hem);
  // The warnings' table is the graph's one store of warnings, and a train
  // warning's unit takes its limit at once (procedure 81's local routine).
  InstallWarningsOnGraph();
  SetTrainWarningUnitUpdate(rpcpeUpdate);
  // The disk program's queries come from its catalogue of the exchange.
  DiskExchangeHooks disk;
  disk.takeDiskMessage = [](std::string& fileName) -> HeapBlock {
    const std::optional<std::string> text = Ap70TakeDiskQuery(fileName);
    if (!text) return nullptr;
    HeapBlock block = HeapAllocBlock(static_cast<uint32_t>(text->size()));
    if (block && !text->empty()) std::memcpy(HeapBlockData(block), text->data(), text->size());
    return block;
  };
  // A query's line coordinate is placed on its span, and the query goes to
  // the graph's identification as a meter request.
  disk.findSpanRecord = FindSpanRecord;
  disk.identifyFromDiskRecord = IdentifyFromDiskRecord;
  SetDiskExchangeHooks(disk);
  // The AP70 exchange's ASOUP variant rewrites each received text by the
  // converter's rules ([настройка] "Конвертор_АСОУП"); a text no rule
  // recognises is dropped.
  SetAp70AsoupConverter(Ap70RuleFileConverter());
  // The speed warnings' commands ask for a warning's comment with the train
  // graph's comment dialog.
  SetWarningCommentDialog([](wl::TWindow* owner, WarningRecord& record, const std::string& caption) {
    TCommentDialog dialog(owner, record, caption.c_str());
    return dialog.Execute();
  });
  // The running-time file's closures and dwell norms and the stations' ways
  // are the forecast's.
  SetForecastFileReaders(LoadForecastFileInputs);
  InstallForecastHooks();
  SetHemActionLog(SpyLogAction);
  // The protocol texts of the movement include the telecontrol protocol.
  SetTelecontrolProtocolReader(
      [](int32_t from, int32_t to, int32_t station) { return LoadTuProtocol(from, to, station); });
}
