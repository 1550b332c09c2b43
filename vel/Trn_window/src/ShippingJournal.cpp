/*
 * Keeps the list of open shipping windows, shows a siding's message journal, and pops up a notice
 * when freight work on a front is finished. Every TShipping enters the list when constructed and
 * leaves it when destroyed, and FindShippingWindow searches it by key and kind. The journal
 * fetches entries one by one from the model, remembers how far it got in next_, and continues from
 * there on each event of kind 7. The notices come from a single listener, which asks the model
 * whether the siding wants them before it opens a window.
 */
#include "Trn_window/ShippingJournal.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "Lgk/ListPrint.h"
#include "Net/ModelInterface.h"
#include "Se/StationIdentity.h"
#include "TrnYards/ShipYard.h"
#include "platform/codepage.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/geometry.h"
#include "wl/listview.h"
#include "wl/window.h"
#include "wl/uicp.h"

namespace {

// The pointers are not owned. As a function-local static the list is built on first use, whichever
// window comes first.
std::vector<TShipping*>& OpenShipping() {
  static std::vector<TShipping*> open;
  return open;
}

// A journal entry as the window fetches it; number 0: none.
struct FetchedEntry {
  int32_t time = 0, number = 0;
  std::string text, wagons;
};

// Works in two calls: the first gives the sizes, the second fills buffers of those sizes. The
// result has number 0 when there is no entry or a call fails, which ends the loop in FillJournal.
FetchedEntry FetchEntry(const std::string& key, int32_t index) {
  FetchedEntry entry;
  try {
    int32_t wagonsSize = 0;
    const int32_t textSize = model::rpcshipGetFrontTextSize(key.c_str(), index, &wagonsSize);
    if (textSize <= 0 || wagonsSize < 0) return entry;
    // The extra byte gives the wagon buffer real storage even when its size is 0; the second call
    // is told about that byte too.
    std::vector<char> text(static_cast<size_t>(textSize)), wagons(static_cast<size_t>(wagonsSize) + 1);
    int32_t time = 0, number = 0;
    if (model::rpcshipGetFrontTexts(key.c_str(), index, &time, &number, textSize, text.data(), wagonsSize + 1,
                                    wagons.data()) == 0)
      return entry;
    entry.time = time;
    entry.number = number;
    // strnlen stops at the buffer's end if the text fills it without a terminator.
    entry.text.assign(text.data(), strnlen(text.data(), text.size()));
    entry.wagons.assign(wagons.data(), strnlen(wagons.data(), wagons.size()));
  } catch (const rpc::CallError&) {
    // The server is gone: the filling ends here and is tried again later.
    entry.number = 0;
  }
  return entry;
}

std::string StatisticsText(const std::string& key) {
  // A zero answer leads to another try with 200 bytes more: 600, 800 and so on up to
  // kStatisticsRoom. An exception ends the tries at once, and both ways out lead to the error
  // text.
  for (int32_t room = 600; room <= WndPNPmagazin::kStatisticsRoom; room += 200) {
    std::vector<char> buffer(static_cast<size_t>(room));
    // Set anew each round, because the call receives its address and may change it.
    int32_t size = room;
    try {
      if (model::rpcgetCommonInfo(key.c_str(), &size, buffer.data()) != 0)
        return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
    } catch (const rpc::CallError&) {
      break;
    }
  }
  return "ОШИБКА функции rpcgetCommonInfo";
}

std::string ClockText(int32_t seconds) {
  const std::time_t moment = seconds;
  std::tm local{};
  localtime_r(&moment, &local);
  char text[16] = {};
  std::strftime(text, sizeof text, "%H:%M", &local);
  return text;
}

}  // namespace

TShipping::TShipping(TDescrShipYard* yard, int kind, int32_t stationNumber)
    : HeirVelStation(stationNumber), SidingEventWindow(yard ? yard->sidingKey : std::string()), yard_(yard),
      key_(yard ? yard->sidingKey : std::string()), kind_(kind) {
  // Registration happens before a window handle exists. A null yard is accepted and gives an empty
  // key.
  OpenShipping().push_back(this);
}

TShipping::~TShipping() { std::erase(OpenShipping(), this); }

std::string TShipping::Title() const {
  std::string title = (yard_ ? yard_->name : std::string()) + "  ст.";
  // A nonzero station number names the station; with 0, as the journal passes, the yard's own
  // station code is used.
  if (StationNumber() != 0) return title + StationTitle(StationRecordByIndex(StationNumber()));
  return title + (yard_ ? StationDisplayName(yard_->stationCode) : std::string());
}

TShipping* FindShippingWindow(const std::string& key, int kind) {
  // The IsWindow test passes over objects not yet created and those already closed but still
  // waiting for their posted delete.
  for (TShipping* window : OpenShipping())
    if (window->Kind() == kind && window->Key() == key && window->Window().IsWindow()) return window;
  return nullptr;
}

DEFINE_RESPONSE_TABLE1(WndPNPmagazin, TRpcDialog, wl::EvMessage(WM_SIDING_NOTIFY, &WndPNPmagazin::EvSidingNotify),
                       wl::EvCommand(WndPNPmagazin::kClose, &WndPNPmagazin::CmClose),
                       wl::EvCommand(WndPNPmagazin::kPrint, &WndPNPmagazin::CmPrint))

WndPNPmagazin::WndPNPmagazin(TDescrShipYard* yard)
    : TRpcDialog(nullptr, wl::TResId(kSidingJournalDialog)), TShipping(yard, 2, 0) {
  list_ = new wl::TListViewSpec(this, kList, "WndPNPlist", 4);
  statistics_ = new wl::TEdit(this, kStatistics);
}

void WndPNPmagazin::SetupWindow() {
  TRpcDialog::SetupWindow();
  SetCaption(Cp1251ToUi("Журнал сообщений ПНП " + Title()).c_str());
  struct Column {
    const char* title;
    int width;
  } const columns[] = {{"№", 30}, {"Время", 60}, {"Сообщение", 160}, {"Вагоны", 100}};
  for (int i = 0; i < 4; ++i) list_->InsertColumn(i, plat::ToUtf8(columns[i].title), columns[i].width);
  FillJournal();
  list_->LoadColumns();
  PlaceAtCursor(this);
}

void WndPNPmagazin::SidingEvent(const SidingMessage& message) {
  // Only kind 7 matters here, and the message carries no data because FillJournal finds new
  // entries by itself.
  if (message.kind == 7 && IsWindow()) SendMessage(WM_SIDING_NOTIFY, 0, 0);
}

wl::LRESULT WndPNPmagazin::EvSidingNotify(wl::WPARAM, wl::LPARAM) {
  FillJournal();
  return 1;
}

void WndPNPmagazin::FillJournal() {
  // Rows are appended, never rebuilt. With next_ at 5, an event fetches entry 5 onwards and leaves
  // the rows above alone. After a failed call next_ has not moved, so the same entry is asked for
  // next time.
  for (FetchedEntry entry = FetchEntry(Key(), next_); entry.number != 0; entry = FetchEntry(Key(), next_)) {
    const int item = list_->AddItem(std::to_string(entry.number));
    list_->SetItemLines(item, 1, ClockText(entry.time));
    list_->SetItemLines(item, 2, plat::ToUtf8(entry.text));
    list_->SetItemLines(item, 3, plat::ToUtf8(entry.wagons));
    ++next_;
  }
  // Keeps the newest entry in view; an empty list would give index -1.
  if (list_->ItemCount() > 0) list_->EnsureItemVisible(list_->ItemCount() - 1);
  statistics_->SetText("");
  statistics_->SetText(Cp1251ToUi(StatisticsText(Key())).c_str());
}

void WndPNPmagazin::CmClose() { CloseWindow(wl::IDCANCEL); }

void WndPNPmagazin::Destroy(int retVal) {
  // Taken before the base Destroy, which removes the window. A modal dialog is left to whoever
  // runs it.
  const bool modeless = IsWindow() && !IsModal();
  TRpcDialog::Destroy(retVal);
  if (!modeless || deletePosted_) return;
  // The object goes once the call that closed it has returned.
  deletePosted_ = true;
  wl::PostCall([this] { delete this; });
}

void WndPNPmagazin::CmPrint() {
  const std::string caption = GetCaption();
  // The statistics are taken from the control, so the printout matches what is on the screen.
  const std::string text = statistics_->GetText();
  PrintListWindow(*list_, 4, caption.c_str(), text.c_str());
}

namespace {

std::vector<WndPNPmessage*>& MessageWindows() {
  static std::vector<WndPNPmessage*> open;
  return open;
}

// Hears every siding's events for the message windows of kind 1.
class CompletionMessages final : public SidingEventWindow {
 public:
  CompletionMessages() : SidingEventWindow(std::string()) {}
  void SidingEvent(const SidingMessage& message) override {
    // Drops events of other kinds and those that concern another participant.
    if (message.kind != 1 || !IsOwnParticipant(message.name.c_str())) return;
    TDescrShipYard* yard = YardOfMessage(message);
    if (!yard) return;
    int32_t notice = 0;
    try {
      // 255 queries the same flag that the check box in the siding state window sets. A lost
      // server counts as no notice.
      notice = model::rpcshipSetState(yard->sidingKey.c_str(), 255);
    } catch (const rpc::CallError&) {
      return;
    }
    if (notice == 0) return;
    auto* window = new WndPNPmessage(yard, message.value);
    // Once created, the window deletes itself from Destroy; if creation fails, that path never
    // runs and it is deleted here.
    if (!window->Create()) delete window;
  }
};

}  // namespace

WndPNPmessage::WndPNPmessage(TDescrShipYard* yard, int32_t front)
    : TRpcDialog(nullptr, wl::TResId(kFrontDoneDialog)), yard_(yard), key_(yard ? yard->sidingKey : std::string()),
      front_(front) {
  text_ = new wl::TEdit(this, kText);
  MessageWindows().push_back(this);
}

WndPNPmessage::~WndPNPmessage() { std::erase(MessageWindows(), this); }

const std::vector<WndPNPmessage*>& WndPNPmessage::Open() { return MessageWindows(); }

void WndPNPmessage::SetupWindow() {
  TRpcDialog::SetupWindow();
  const std::string name = yard_ ? yard_->name : std::string();
  SetCaption(Cp1251ToUi("ПНП " + name + " ст." + (yard_ ? StationDisplayName(yard_->stationCode) : "")).c_str());
  // A front the yard lacks (a peer's message) is named by nothing.
  TShippingFront* front = yard_ ? yard_->FindFront(front_) : nullptr;
  text_->SetText(Cp1251ToUi("Завершены грузовые операции \r\n на ПНП \"" + name + "\" на фронте \"" +
                            (front ? front->Title() : std::string()) + "\"")
                     .c_str());
  PlaceAtCursor(this);
  KeepOnScreen();
}

void WndPNPmessage::Destroy(int retVal) {
  const bool modeless = IsWindow() && !IsModal();
  TRpcDialog::Destroy(retVal);
  if (!modeless || deletePosted_) return;
  deletePosted_ = true;
  // Tells the model that the notice was closed. The deletePosted_ test above makes this happen
  // once per window, and front 0 sends nothing.
  if (front_ != 0) {
    try {
      model::rpcshipMessage(key_.c_str(), front_);
    } catch (const rpc::CallError&) {
      // The server is gone: nobody is left to tell.
    }
  }
  wl::PostCall([this] { delete this; });
}

void InstallSidingMessageWindows() {
  // The first call creates the listener and later calls do nothing; it lives until the program
  // ends.
  static CompletionMessages messages;
}
