/*
 * Turns a text of railway messages into train identifications, stored messages and outgoing ones.
 * The text is converted to the working code page and split into parsed messages, cancels and
 * rejects. A message that yields a train record is sent to the train graph as a signal, after
 * which the matching thread takes over the locomotive and crew fields. Messages are stored before
 * the cancels are looked at, so a cancel can find a message of the same batch. A cancel replays
 * the stored message with the cancel flag set and then removes it.
 */
#include "Spy/AsoupIntake.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "Asoup_lang/AsoupFields.h"
#include "Asoup_lang/AsoupMatch.h"
#include "Asoup_lang/AsoupStore.h"
#include "Asoup_lang/AsoupTemplates.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentQueue.h"
#include "Net/AsoupSend.h"
#include "SpySection.h"
#include "platform/codepage.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"

namespace {

HemIdentSignal SignalOf(const AsoupTrainRecord& r) {
  HemIdentSignal s;
  std::memcpy(s.ident.numLoc, r.crew.numLoc, sizeof s.ident.numLoc);
  std::memcpy(s.ident.locoText, r.crew.driver, sizeof s.ident.locoText);
  std::memcpy(s.ident.locoTime, r.crew.crewTime, sizeof s.ident.locoTime);
  s.ident.numberTrain = r.trainNumber;
  // Copies the shorter of the field and the text, without a terminating zero; the same holds for
  // the out-of-gauge text below.
  std::memcpy(s.ident.index, r.trainIndex.data(), std::min(sizeof s.ident.index, r.trainIndex.size()));
  std::memcpy(s.ident.Negabarit, r.outOfGauge.data(), std::min(sizeof s.ident.Negabarit, r.outOfGauge.size()));
  s.station = r.station;
  s.operation = r.action;
  s.time = r.time;
  s.park = r.park;
  s.way = r.track;
  s.fromStation = r.arrival;
  s.toStation = r.departure;
  return s;
}

// The signal goes in first, so the refresh works on the thread as the identification left it.
void Identify(const AsoupTrainRecord& r, int cancel) {
  HemIdentifyBySignal(SignalOf(r), cancel);
  RefreshThreadFromAsoup(r);
}

// One line of the program's trace per intake step, for the run's summary.
void Trace(const std::string& line) { DebugTrace().Print("ASOUP intake: " + line); }

}  // namespace

void RefreshThreadFromAsoup(const AsoupTrainRecord& r) {
  // A record without a locomotive number leaves the thread alone: the three fields are copied
  // together and would blank what the thread holds.
  if (r.crew.numLoc[0] == 0) return;
  THemGlobal& g = HEM_global();
  if (!g.graphOn) return;
  Vect_thread& v = g.vReal;
  for (int32_t i = 0; i < v.Count(); ++i) {
    HemThread* t = v.At(i);
    if (t == nullptr || t->TrainNumber() != r.trainNumber) continue;
    // At most 14 characters of the index are compared, fewer when the thread's field is shorter.
    // The index tells apart trains that share a number.
    if (std::strncmp(t->ident.index, r.trainIndex.c_str(), std::min<size_t>(14, sizeof t->ident.index)) != 0) continue;
    // The thread's identification begins with the locomotive and crew
    // fields in the record's own layout.
    AsoupLocoCrew crew;
    // The block is copied out, changed in three fields and copied back, so its other fields keep
    // the thread's values.
    std::memcpy(&crew, &t->ident, sizeof crew);
    std::memcpy(crew.numLoc, r.crew.numLoc, sizeof crew.numLoc);
    std::memcpy(crew.driver, r.crew.driver, sizeof crew.driver);
    std::memcpy(crew.crewTime, r.crew.crewTime, sizeof crew.crewTime);
    std::memcpy(&t->ident, &crew, sizeof crew);
    return;
  }
}

bool AcceptAsoupMessage(std::string_view oemText) {
  const std::string text = plat::FromUtf8(plat::ToUtf8(oemText, plat::CodePage::Cp866), plat::CodePage::Cp1251);
  AsoupMessageBatch batch(text, AsoupTemplates());
  for (const AsoupMessageBatch::Rejected& r : batch.rejected) {
    const char* name = AsoupFieldName(r.code);
    LogError("%s", ("АСОУП: сообщение " + r.type + " в строке " + std::to_string(r.line) + " не разобрано: поле " +
                    std::to_string(r.code) + " (" + (name ? name : "") + ") = \"" + r.value + "\"")
                       .c_str());
  }
  // False only when nothing was parsed; a batch with some rejects and one good message is still
  // accepted.
  if (batch.messages.empty() && batch.cancels.empty()) return false;

  AsoupMessageStore& store = AsoupStore();
  const int32_t now = spy::Now();
  AsoupEntryList outgoing;
  for (std::unique_ptr<AsoupMessage>& owned : batch.messages) {
    // The store and the outgoing list both hold the message, hence the shared pointer.
    std::shared_ptr<AsoupMessage> m(std::move(owned));
    AsoupTrainRecord record;
    const bool event = AsoupToTrainRecord(*m, record, now);
    if (event) Identify(record, 0);
    Trace(m->code + " " + m->FieldText(asoup_code::kTrainIndex) + " " + m->FieldText(asoup_code::kTrainNumber) +
          " op " + m->FieldText(asoup_code::kOperation) + " action " + std::to_string(event ? record.action : 0));
    // A message that gives no train event is stored and sent on as well.
    AsoupStoreAdd(store, m, now);
    outgoing.push_back({now, m});
  }
  for (std::unique_ptr<AsoupMessage>& owned : batch.cancels) {
    std::shared_ptr<AsoupMessage> cancel(std::move(owned));
    // The cancel itself is sent on even when it matches nothing in the store.
    outgoing.push_back({now, cancel});
    const std::shared_ptr<AsoupMessage> cancelled = AsoupStoreFindCancelled(store, *cancel);
    if (!cancelled) {
      Trace(cancel->code + " cancels nothing");
      continue;
    }
    AsoupTrainRecord record;
    if (AsoupToTrainRecord(*cancelled, record, now)) Identify(record, 1);
    Trace(cancel->code + " cancels " + cancelled->code + " of " + cancelled->FieldText(asoup_code::kTrainNumber));
    AsoupStoreRemove(store, cancelled.get());
  }
  SendAsoupEntries(outgoing, nullptr);
  Trace("store: " + std::to_string(store.entries.size()));
  return true;
}
