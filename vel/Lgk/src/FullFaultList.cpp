// The full fault list: the loading through the fault procedures, its
// filters, order and force questions, and the dialog over them.
#include "Lgk/FullFaultList.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Lgk/FaultBlank.h"
#include "Lgk/FaultDialogs.h"
#include "Lgk/FaultEvent.h"
#include "Lgk/FaultEventViews.h"
#include "Lgk/FaultManager.h"
#include "Lgk/FaultModelServices.h"
#include "Lgk/ListPrint.h"
#include "Net/ModelInterface.h"
#include "Net/StationRights.h"
#include "Net/TeamFeature.h"
#include "Net/UserList.h"
#include "Se/StationIdentity.h"
#include "com/Tallyhold.h"
#include "com/bstr.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "wl/dialog.h"
#include "wl/listview.h"
#include "wl/msgbox.h"
#include "wl/rpcdialog.h"
#include "wl/uicp.h"

namespace {

// Room for keys in one load; faults beyond the first 100 do not reach the list.
constexpr int kMaxFaults = 100;
constexpr size_t kText1 = 255, kText2 = 100, kText3 = 1024;

// The duty of the teacher's and every other non-pupil workstation.
constexpr int32_t kTeacherDuty = 130;

// Text of a fixed field up to its zero, or the whole field when it has none.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// The workstation's user, once for the process: the user who signs is the
// one of this workstation, whatever game it plays.
struct IdentityState {
  FaultUserIdentity id;
  // Tells GetFaultUserIdentity whether it still has to fill the identity itself.
  bool initialised = false;
};
IdentityState& IdentityHolder() {
  static IdentityState state;
  return state;
}
FaultUserIdentity& Identity() { return IdentityHolder().id; }

// Read from the settings at each call. Details of train faults are shown only when it is on.
bool ProtocolDebug() { return ProfileReadBool("настройка", "отладка", false); }

}  // namespace

// ------------------------------------------------------------- the rules

bool FaultListShows(const FaultListItem& item, uint32_t filter, int32_t first, int32_t second) {
  // The pair matches in either order: place 7/5 shows an item of 5/7. A single station is the pair
  // with 0, so place 5/0 shows items of station 5 alone and hides those of 5/7. Place 0/0 switches
  // this test off.
  if (first != 0 || second != 0) {
    const int32_t a = qz::Value(item.station), b = qz::Value(item.secondStation);
    if (!((a == first && b == second) || (a == second && b == first))) return false;
  }
  switch (qz::Value(item.statusClass)) {
    case 1: return (filter & kFaultListScheduled) != 0;
    case 2: return (filter & kFaultListStarted) != 0;
    case 4: return (filter & kFaultListActive) != 0;
    case 8: return (filter & kFaultListFinished) != 0;
    // An item of another class, such as 0 for an unlisted status, has no filter bit and is not
    // hidden by the check boxes.
    default: return true;
  }
}

int FaultListImage(const FaultListItem& item) {
  const int on = item.enabled != 0 ? 1 : 0;
  // Image numbers: 0 disabled, 1 enabled, and the same two plus 2 for a finished fault. An enabled
  // finished fault thus gets 3.
  return qz::Value(item.statusClass) == 8 ? 2 + on : on;
}

uint32_t FaultListRowColor(const FaultListItem& item) {
  switch (qz::Value(item.statusClass)) {
    case 2: return 0xB4FFFF;
    case 4: return 0x5050FF;
    default: return wl::TListView::kDefaultColor;
  }
}

// Three-way comparison, below 0 when a comes first; the key is a column's sortKey. Keys without a
// case give 0, and the stable sort in Fill then keeps the load order.
int FaultListComparator(const FullFaultEntry& a, size_t aPos, const FullFaultEntry& b, size_t bPos, int key) {
  const auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (key) {
    case 1: {
      const int c = a.text2.compare(b.text2);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Positions in the loaded list differ for different entries, so these keys give load order, or
    // its reverse when descending.
    case 2: case 5: return sign(aPos, bPos);
    case 3: return sign(qz::Value(a.item.startTime), qz::Value(b.item.startTime));
    case 4: {
      // Compares as unsigned bytes, so that bytes above 127, such as Cyrillic letters in 1251,
      // sort after digits whatever the signedness of char.
      const auto* x = reinterpret_cast<const unsigned char*>(a.item.trainIndex);
      const auto* y = reinterpret_cast<const unsigned char*>(b.item.trainIndex);
      const size_t nx = strnlen(a.item.trainIndex, sizeof a.item.trainIndex);
      const size_t ny = strnlen(b.item.trainIndex, sizeof b.item.trainIndex);
      for (size_t i = 0; i < std::min(nx, ny); ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
      // When one index is the start of the other, the shorter comes first: "12" before "123".
      return sign(nx, ny);
    }
    default: return 0;
  }
}

std::string ForceQuestion(int count, bool completion) {
  if (count <= 0) return {};
  // Both stems take the same endings, "ить" and "ения", so one format serves both questions. A
  // count of 3 gives "неисправности", 7 gives "неисправностей". A count of 0 or less gives an
  // empty question.
  const char* stem = completion ? "заверш" : "удал";
  char text[200];
  if (count == 1)
    std::snprintf(text, sizeof text, "Вы действительно хотите %sить неисправность?", stem);
  else
    std::snprintf(text, sizeof text, "Для %sения выбрано %d неисправност%s!\nВы действительно хотите их %sить?", stem,
                  count, count < 5 ? "и" : "ей", stem);
  return text;
}

ForceButtonState ForceButtons(const std::vector<const FullFaultEntry*>& selected,
                              bool (*canAct)(const FullFaultEntry&)) {
  // Decides both buttons from the whole selection. Only active faults, none of them on a switch:
  // both are on. Only faults that are not active: removal alone. A mix, such as two active and one
  // finished, turns both off, as does a single item on which the user may not act.
  if (selected.empty()) return {};
  size_t active = 0, other = 0;
  bool activeOnSwitch = false;
  for (const FullFaultEntry* e : selected) {
    // Stopping here leaves the two counts short of the selection's size, which turns "all" false
    // below. It also spares the remaining canAct calls, which can be costly for trains.
    if (!canAct(*e)) break;
    if (qz::Value(e->item.statusClass) == 4) {
      ++active;
      // Kind 1 is set by DescribeObject for a switch. One active fault on a switch blocks both
      // buttons for the selection.
      if (qz::Value(e->item.target) != 2 && qz::Value(e->item.objectKind) == 1) activeOnSwitch = true;
    } else {
      ++other;
    }
  }
  const bool all = active + other == selected.size();
  ForceButtonState s;
  if (all && active == selected.size() && !activeOnSwitch) {
    s.complete = s.remove = true;
  } else {
    s.remove = all && active == 0;
  }
  return s;
}

// ---------------------------------------------------------- the loading

bool ListFaultKeys(int32_t& count, int32_t* keys) {
  // On entry count is the room in keys, on return the number of keys written. A refused or failed
  // call gives 0 and false.
  if (count <= 0 || keys == nullptr) {
    count = 0;
    return false;
  }
  int32_t n = count;
  try {
    if (model::rpcfaultGetFullList(&n, keys, 0, 0, kStatusWaiting) == 0) n = 0;
  } catch (const std::exception& e) {
    LogError("Список неисправностей: %s", e.what());
    n = 0;
  }
  // The answer is held to the caller's room: with room for 100, an answer of 130 becomes 100 and a
  // negative one becomes 0.
  count = std::clamp<int32_t>(n, 0, count);
  return count > 0;
}

// Asks for the keys, then for one report per key. A fault whose report is refused or throws is
// skipped, so the result can be shorter than the key list, but it keeps the order of the keys.
// That order is the default order of the dialog.
std::vector<FullFaultEntry> LoadFullFaultList(bool restricted) {
  std::vector<FullFaultEntry> entries;
  int32_t keys[kMaxFaults];
  int32_t count = kMaxFaults;
  if (!ListFaultKeys(count, keys)) return entries;
  for (int32_t i = 0; i < count; ++i) {
    FullFaultEntry e;
    char item[sizeof(FaultListItem)] = {};
    char t1[kText1] = {}, t2[kText2] = {}, t3[kText3] = {};
    // The lengths go in as the room of each buffer and come back changed by the call, so they are
    // set anew for each fault.
    int32_t n1 = sizeof t1, n2 = sizeof t2, n3 = sizeof t3;
    try {
      if (model::rpcfaultGetReport(keys[i], 0, sizeof item, item, &n1, t1, &n2, t2, &n3, t3) == 0) continue;
    } catch (const std::exception& ex) {
      LogError("Отчёт неисправности %d: %s", static_cast<int>(keys[i]), ex.what());
      continue;
    }
    // The report is the raw bytes of a FaultListItem, hence the copy by memcpy and the reading of
    // its numbers through qz::Value.
    std::memcpy(&e.item, item, sizeof e.item);
    const int32_t cls = qz::Value(e.item.statusClass);
    // A restricted user does not get scheduled or started faults at all; hiding their check boxes
    // in the dialog is then only a matter of appearance.
    if (restricted && (cls == 1 || cls == 2)) continue;
    // Texts end inside their buffers, whatever length the answer claims.
    e.text1 = Field(t1, sizeof t1);
    e.text2 = Field(t2, sizeof t2);
    e.text3 = Field(t3, sizeof t3);
    entries.push_back(std::move(e));
  }
  return entries;
}

// The server is never restricted. On another workstation only an administrator gets the full list.
bool FullFaultListRestricted() { return ExchangeMode() != Exchange::Server && !IsAdministrator(); }

// An empty vector means that no snapshot could be had, whatever the reason; otherwise the size is
// kUnitSnapshotSize. Callers must test for empty before they index it.
std::vector<char> FaultUnitSnapshot(int32_t unit) {
  std::vector<char> snapshot(kUnitSnapshotSize, 0);
  // Room for 20 characters and the zero, the length to which InitFaultUserIdentity cuts a pupil's
  // role.
  char role[21] = {};
  GetFaultUserIdentity(role, sizeof role, nullptr, 0);
  try {
    // Where the model runs here the movement makes the snapshot (the
    // movement links this library, so it is asked through its services).
    if (IsModelLocal()) {
      FaultModelServices* services = TheFaultModelServices();
      if (services == nullptr ||
          services->UnitSnapshotFor(unit, kUnitSnapshotSize, snapshot.data(), role) == 0)
        return {};
    } else if (rpcclient::rpcgetPeSnapshot(unit, kUnitSnapshotSize, snapshot.data(), role) == 0) {
      return {};
    }
  } catch (const std::exception&) {
    return {};
  }
  return snapshot;
}

// Decides whether this user may complete or remove the fault. Object faults are judged by station
// rights, train faults by two flags in the unit's snapshot, so a train costs a request to the
// model.
bool CanActOnFaultItem(const FullFaultEntry& entry) {
  const FaultListItem& item = entry.item;
  if (qz::Value(item.target) != 2) {
    const int32_t a = qz::Value(item.station), b = qz::Value(item.secondStation);
    // A fault with a single object belongs to its first station. Without one, rights at either
    // station are enough, and a second station of 0 does not count.
    if (qz::Value(item.address) != 0) return !IsStationViewOnly(a);
    return !IsStationViewOnly(a) || (b != 0 && !IsStationViewOnly(b));
  }
  const std::vector<char> snapshot = FaultUnitSnapshot(qz::Value(item.address));
  // The empty test comes first because the two flags are read by position.
  return !snapshot.empty() && snapshot[kUnitSnapshotInAreaAt] != 0 && snapshot[kUnitSnapshotFaultyAt] != 0;
}

// ------------------------------------------------------------ the user

namespace {

// The user's surname (1251, at most 100 characters); empty when the reports
// object is missing or does not know the user.
std::string SurnameOfUser(IUnknown* reports, int32_t userId) {
  com::ComPtr<IDBPupilManager> pupils;
  if (reports == nullptr || FAILED(com::ComPtr<IUnknown>(reports).As(pupils))) return {};
  // Zeroed, so strings that the call does not set stay null and are skipped when freeing.
  tagNetUserStruct user{};
  std::string surname;
  if (pupils->GetUserByID(userId, &user) == S_OK && user.m_Surname != nullptr) surname = com::BstrTo1251(user.m_Surname);
  // The strings are the caller's to free, and this is done even when the call fails. The surname
  // was already copied out above.
  for (BSTR text : {user.m_Surname, user.m_Name, user.m_Patronymic, user.m_Group, user.m_Education})
    if (text != nullptr) SysFreeString(text);
  if (surname.size() > 100) surname.resize(100);
  return surname;
}

}  // namespace

// Sets name, role and duty together; calling it again replaces them. User 0 is taken as the
// teacher.
void InitFaultUserIdentity(IUnknown* reports, int32_t userId) {
  FaultUserIdentity& id = Identity();
  id.name = userId != 0 ? SurnameOfUser(reports, userId) : "Преподаватель";
  IdentityHolder().initialised = true;
  if (ExchangeMode() == Exchange::Pupil) {
    char role[1024] = {};
    ProfileReadString("сеть", "роль", "", role, sizeof role);
    std::string text(role);
    // The role counts up to its first underscore: "ДСП_2" becomes "ДСП", which DutyByName finds as
    // code 130. A role that is not in the table gives duty 0.
    if (const size_t cut = text.find('_'); cut != std::string::npos) text.resize(cut);
    if (text.size() > 20) text.resize(20);
    id.role = text;
    DutyRecord duty{};
    id.duty = DutyByName(text, duty) ? qz::Value(duty.code) : 0;
  } else {
    // The table in FaultRecords has no such short name, so the duty code is set directly and not
    // looked up.
    id.role = "ДНЦО";
    id.duty = kTeacherDuty;
  }
}

// Returns the duty code and copies role and name, either of which may be null when it is not
// wanted. The first call fills the identity if nobody has done so yet.
int32_t GetFaultUserIdentity(char* role, size_t roleSize, char* name, size_t nameSize) {
  if (!IdentityHolder().initialised) InitFaultUserIdentity();
  const FaultUserIdentity& id = Identity();
  const auto copy = [](const std::string& from, char* to, size_t size) {
    if (to == nullptr || size == 0) return;
    // Longer text is cut to leave room for the zero: a buffer of 21 gets at most 20 bytes.
    const size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
  };
  copy(id.role, role, roleSize);
  copy(id.name, name, nameSize);
  return id.duty;
}

// ------------------------------------------------------------- the dialog

namespace {

constexpr int kTemplate = 102;
// Control ids of the dialog template. The ids of the apply and close buttons also serve as the
// result with which the dialog ends.
enum : int {
  kObjectsList = 101, kTrainsList = 102, kPlaceFrame = 105, kAnyPlace = 107, kByStation = 109, kByHaul = 108,
  kStations = 111, kHauls = 110, kShowScheduled = 106, kShowStarted = 103, kShowActive = 114,
  kShowFinished = 104, kTabs = 112, kDetails = 907, kComplete = 930, kDelete = 903, kPrint = 909,
  kApply = 901, kClose = 902,
};

struct ColumnSpec {
  const char* title;
  int width;
  // Key for FaultListComparator, not a column number; two columns may not be told apart by it
  // alone.
  int sortKey;
};
// The position in the table is the column number used in Fill, so a new or moved column must be
// changed in both places. The column counts are also repeated in the list constructors and in
// CmPrint. Column 0 carries only the image.
constexpr ColumnSpec kObjectColumns[] = {
    {"", 20, 7}, {"Тип неисправности", 177, 0}, {"Неисправный объект", 177, 1}, {"Станция", 177, 2},
    {"Начало", 100, 3}};
constexpr ColumnSpec kTrainColumns[] = {
    {"", 20, 7}, {"Тип неисправности", 177, 0}, {"Поезд №", 80, 5}, {"Индекс", 88, 4},
    {"Начало", 100, 3}, {"Местонахождение", 100, 6}};

std::string Utf8(const std::string& cp1251) { return plat::ToUtf8(cp1251); }

// Works on one copy of the faults, entries_, loaded when the dialog is made. Rows hold an index
// into it as item data, so rows can be sorted and filtered freely, but replacing entries_ makes
// the shown rows stale until ShowList runs. The view is always rebuilt from entries_, filter_,
// place_ and the sort state. Changed enable marks stay in this copy until CmApply hands them to
// the manager; closing drops them.
class FullFaultList : public TRpcDialog {
 public:
  explicit FullFaultList(wl::TWindow* parent)
      : TRpcDialog(parent, kTemplate),
        restricted_(FullFaultListRestricted()),
        tabs_(new wl::TTabControl(this, kTabs)),
        objects_(new wl::TListWindowEx(this, kObjectsList, nullptr, "\\FaultsList\\Object", 5)),
        trains_(new wl::TListWindowEx(this, kTrainsList, nullptr, "\\FaultsList\\Trains", 6)),
        stations_(new wl::TComboBox(this, kStations)),
        hauls_(new wl::TComboBox(this, kHauls)),
        any_(new wl::TRadioButton(this, kAnyPlace)),
        byStation_(new wl::TRadioButton(this, kByStation)),
        byHaul_(new wl::TRadioButton(this, kByHaul)) {
    // This order is relied on twice: StatusChanged pairs the boxes with its bits by position, and
    // SetupWindow checks box 2, the active faults.
    for (int id : {kShowScheduled, kShowStarted, kShowActive, kShowFinished}) checks_.push_back(new wl::TCheckBox(this, id));
    // Loaded before the window is set up because FillPlaces takes the hauls from these entries.
    entries_ = LoadFullFaultList(restricted_);
    filter_ |= kFaultListRefresh;
  }

  DECLARE_RESPONSE_TABLE(FullFaultList)
 public:
  // The columns and the places must exist before TabChanged, which goes on through PlaceChanged to
  // ShowList and so fills the lists for the first time.
  void SetupWindow() override {
    TRpcDialog::SetupWindow();
    tabs_->Add(Utf8("С объектами ЭЦ"));
    tabs_->Add(Utf8("С поездами"));
    AddColumns(*objects_, kObjectColumns);
    AddColumns(*trains_, kTrainColumns);
    FillPlaces();
    if (restricted_) {
      for (int id : {kComplete, kDelete, kApply, kShowScheduled, kShowStarted})
        if (wl::TWindow* w = GetDlgItem(id)) w->Show(wl::SW_HIDE);
      // With the delete button hidden, the print button moves into its place. The rectangle comes
      // in screen coordinates and has to be converted to the dialog's own.
      wl::TWindow* print = GetDlgItem(kPrint);
      wl::TWindow* del = GetDlgItem(kDelete);
      if (print && del) {
        const wl::TRect r = del->GetWindowRect();
        const wl::TPoint at = ScreenToClient(wl::TPoint(r.left, r.top));
        print->MoveWindow(wl::TRect(at.x, at.y, at.x + r.Width(), at.y + r.Height()));
      }
    }
    any_->SetCheck(wl::TCheckBox::BF_CHECKED);
    // Matches the starting value of filter_, which shows active faults only.
    checks_[2]->SetCheck(wl::TCheckBox::BF_CHECKED);
    TabChanged();
    UpdateButtons();
  }

  void Destroy(int retVal = 0) override {
    // The columns are saved while the list windows still exist, before the base class closes the
    // dialog.
    objects_->SaveColumns();
    trains_->SaveColumns();
    TRpcDialog::Destroy(retVal);
  }

  bool IdleAction(long idleCount) override {
    // Only the first idle step after some activity refreshes the buttons, since the check of a
    // selected train may ask the model for a snapshot.
    if (idleCount == 0) UpdateButtons();
    return TRpcDialog::IdleAction(idleCount);
  }

 private:
  template <size_t N>
  void AddColumns(wl::TListWindowEx& list, const ColumnSpec (&columns)[N]) {
    for (size_t i = 0; i < N; ++i)
      list.InsertColumn(static_cast<int>(i), Utf8(columns[i].title), columns[i].width);
    list.SetMultipleSelection(true);
    list.LoadColumns();
    // Column 1 gets the mark to agree with the starting value of sortColumn_; ColumnClicked later
    // takes the mark off that column.
    list.SetSortImage(1, true);
  }

  void FillPlaces() {
    stations_->ClearList();
    stationCodes_.clear();
    std::vector<int32_t> codes;
    StationCodes(codes);
    for (int32_t code : codes) {
      char name[64] = {};
      // A code without a name is added to neither the box nor stationCodes_, so that an index in
      // the box stays valid for the vector.
      if (!FormatStationName(code, name, sizeof name)) continue;
      stations_->AddString(Cp1251ToUi(name).c_str());
      stationCodes_.push_back(code);
    }
    if (!stationCodes_.empty()) stations_->SetSelIndex(0);
    // The hauls are those of the game's faults: the pairs of stations at
    // the ends of a faulty haul.
    hauls_->ClearList();
    haulPairs_.clear();
    for (const FullFaultEntry& e : entries_) {
      const std::pair<int32_t, int32_t> pair{qz::Value(e.item.station), qz::Value(e.item.secondStation)};
      // Items with one station are not hauls, and a pair already listed is not added again.
      if (pair.second == 0 || std::find(haulPairs_.begin(), haulPairs_.end(), pair) != haulPairs_.end()) continue;
      haulPairs_.push_back(pair);
      hauls_->AddString(Cp1251ToUi(StationPairText(pair.first, pair.second)).c_str());
    }
    if (!haulPairs_.empty()) hauls_->SetSelIndex(0);
  }

  // Tab 1 is the second one added in SetupWindow.
  bool OnTrains() const { return tabs_->GetSel() == 1; }
  wl::TListWindowEx& Current() const { return OnTrains() ? *trains_ : *objects_; }

  // Only switches visibility, as ShowList fills both lists. Trains are not filtered by place: the
  // radio buttons go back to any place first, and PlaceChanged then reads them and clears place_.
  // Returning to the objects therefore starts at any place too.
  void TabChanged() {
    const bool trains = OnTrains();
    objects_->Show(trains ? wl::SW_HIDE : wl::SW_SHOW);
    trains_->Show(trains ? wl::SW_SHOW : wl::SW_HIDE);
    if (trains) {
      any_->SetCheck(wl::TCheckBox::BF_CHECKED);
      byStation_->SetCheck(wl::TCheckBox::BF_UNCHECKED);
      byHaul_->SetCheck(wl::TCheckBox::BF_UNCHECKED);
      stations_->EnableWindow(false);
      hauls_->EnableWindow(false);
    }
    byStation_->EnableWindow(!trains);
    byHaul_->EnableWindow(!trains);
    PlaceChanged();
  }

  // Reads the place anew from the controls, so it serves the radio buttons and both boxes alike.
  // It leaves exactly one of the place and refresh bits set, which is why the list is rebuilt at
  // the end in either case.
  void PlaceChanged() {
    const bool station = byStation_->GetCheck() == wl::TCheckBox::BF_CHECKED;
    const bool haul = byHaul_->GetCheck() == wl::TCheckBox::BF_CHECKED;
    if (!station && !haul) {
      filter_ = (filter_ | kFaultListRefresh) & ~kFaultListPlaceOn;
      place_ = {0, 0};
    } else {
      filter_ = (filter_ | kFaultListPlaceOn) & ~kFaultListRefresh;
      stations_->EnableWindow(station);
      hauls_->EnableWindow(haul);
      // With nothing selected in the box the place remains 0/0, which FaultListShows takes as no
      // place filter.
      place_ = {0, 0};
      if (station) {
        const int i = stations_->GetSelIndex();
        if (i >= 0 && static_cast<size_t>(i) < stationCodes_.size()) place_ = {stationCodes_[i], 0};
      } else {
        const int i = hauls_->GetSelIndex();
        if (i >= 0 && static_cast<size_t>(i) < haulPairs_.size()) place_ = haulPairs_[i];
      }
    }
    if (!station && !haul) {
      stations_->EnableWindow(false);
      hauls_->EnableWindow(false);
    }
    if ((filter_ & (kFaultListPlaceOn | kFaultListRefresh)) != 0) ShowList();
  }

  void StatusChanged() {
    // In the order of checks_.
    const uint32_t bits[] = {kFaultListScheduled, kFaultListStarted, kFaultListActive, kFaultListFinished};
    for (size_t i = 0; i < checks_.size(); ++i) {
      if (checks_[i]->GetCheck() == wl::TCheckBox::BF_CHECKED)
        filter_ |= bits[i];
      else
        filter_ &= ~bits[i];
    }
    ShowList();
  }

  // Rebuilds both lists, the hidden one too, so changing tabs needs no new fill. The rows are
  // deleted, and the selection goes with them.
  void ShowList() {
    objects_->DeleteAllItems();
    trains_->DeleteAllItems();
    std::vector<size_t> objects, trains;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (!FaultListShows(entries_[i].item, filter_, place_.first, place_.second)) continue;
      (qz::Value(entries_[i].item.target) == 2 ? trains : objects).push_back(i);
    }
    Fill(*objects_, objects, sortKey_[0], descending_[0], false);
    Fill(*trains_, trains, sortKey_[1], descending_[1], true);
  }

  void Fill(wl::TListWindowEx& list, std::vector<size_t>& rows, int key, bool descending, bool trains) {
    std::stable_sort(rows.begin(), rows.end(), [&](size_t a, size_t b) {
      const int c = FaultListComparator(entries_[a], a, entries_[b], b, key);
      // Descending order tests c > 0 and does not negate the ascending test: equal entries must
      // give false both ways, or the comparison would break the strict ordering that stable_sort
      // requires.
      return descending ? c > 0 : c < 0;
    });
    for (size_t at : rows) {
      const FullFaultEntry& e = entries_[at];
      const int row = list.InsertItem(-1, "", FaultListImage(e.item));
      // The index into entries_ is what ties the row to its fault once the rows are sorted.
      list.SetItemData(row, static_cast<intptr_t>(at));
      list.SetItemBackground(row, FaultListRowColor(e.item));
      list.SetItemText(row, 1, Utf8(e.text1));
      const std::string place = Utf8(Field(e.item.placeName, sizeof e.item.placeName));
      const std::string start = Utf8(Field(e.item.startText, sizeof e.item.startText));
      if (!trains) {
        list.SetItemText(row, 2, Utf8(e.text2));
        list.SetItemText(row, 3, place);
        list.SetItemText(row, 4, start);
      } else {
        std::string index = Field(e.item.trainIndex, sizeof e.item.trainIndex);
        // Shown with dashes between its parts: "1234 56 7890" becomes "1234-56-7890".
        std::replace(index.begin(), index.end(), ' ', '-');
        list.SetItemText(row, 2, Utf8(Field(e.item.trainNumber, sizeof e.item.trainNumber)));
        list.SetItemText(row, 3, Utf8(index));
        list.SetItemText(row, 4, start);
        list.SetItemText(row, 5, place);
      }
    }
  }

  // Gives indices into entries_, not row numbers, and only for the list on the current tab.
  std::vector<size_t> Selected() const {
    std::vector<size_t> out;
    const wl::TListWindowEx& list = Current();
    for (int row = 0; row < list.GetItemCount(); ++row)
      if (list.IsItemSelected(row)) out.push_back(static_cast<size_t>(list.GetItemData(row)));
    return out;
  }

  void UpdateButtons() {
    const std::vector<size_t> selected = Selected();
    const auto classOf = [&](size_t i) { return qz::Value(entries_[i].item.statusClass); };
    if (wl::TWindow* w = GetDlgItem(kPrint)) w->EnableWindow(Current().GetItemCount() > 0);
    if (wl::TWindow* w = GetDlgItem(kDetails))
      w->EnableWindow(selected.size() == 1 && classOf(selected[0]) != 1 && classOf(selected[0]) != 2);
    // These pointers hold only while entries_ is unchanged, so they are built for this one call.
    std::vector<const FullFaultEntry*> chosen;
    for (size_t i : selected) chosen.push_back(&entries_[i]);
    const ForceButtonState s = ForceButtons(chosen, &CanActOnFaultItem);
    if (wl::TWindow* w = GetDlgItem(kComplete)) w->EnableWindow(s.complete);
    if (wl::TWindow* w = GetDlgItem(kDelete)) w->EnableWindow(s.remove);
  }

  // Changes the local copy alone. The changed flag stays set even when a second toggle restores
  // the old value, so CmApply then sends that value once more.
  void ToggleMark(size_t at) {
    if (restricted_) return;
    FaultListItem& item = entries_[at].item;
    item.enabled = item.enabled != 0 ? 0 : 1;
    item.changed = 1;
    wl::TListWindowEx& list = Current();
    // The rows are sorted, so the row is found by its stored index. Only its image changes, which
    // keeps the selection and the scroll position.
    for (int row = 0; row < list.GetItemCount(); ++row)
      if (static_cast<size_t>(list.GetItemData(row)) == at) list.SetItemImage(row, FaultListImage(item));
  }

  void CmObjects() { DoubleClicked(); }
  void CmTrains() { DoubleClicked(); }

  // A single click on the image column toggles the clicked row's mark.
  void ClickedObjects() { ClickedRow(*objects_); }
  void ClickedTrains() { ClickedRow(*trains_); }
  void ClickedRow(wl::TListWindowEx& list) {
    const int row = list.ClickedRow();
    // Clicks beside the image column, or on no row, are left alone.
    if (list.ClickedColumn() != 0 || row < 0 || row >= list.GetItemCount()) return;
    ToggleMark(static_cast<size_t>(list.GetItemData(row)));
  }

  // The clicked column's key becomes the list's sort key, ascending; the
  // sort column clicked again reverses the direction.
  void ObjectsColumn() { ColumnClicked(*objects_, 0, kObjectColumns); }
  void TrainsColumn() { ColumnClicked(*trains_, 1, kTrainColumns); }
  template <size_t N>
  void ColumnClicked(wl::TListWindowEx& list, int which, const ColumnSpec (&columns)[N]) {
    const int column = list.ClickedColumn();
    if (column < 0 || static_cast<size_t>(column) >= N) return;
    if (column == sortColumn_[which]) {
      // The same column again only turns the direction; the key stays.
      descending_[which] = !descending_[which];
    } else {
      // The old mark is removed before sortColumn_ is overwritten, as its column is not known
      // afterwards.
      list.SetSortImage(sortColumn_[which], false);
      sortColumn_[which] = column;
      sortKey_[which] = columns[column].sortKey;
      descending_[which] = false;
    }
    list.SetSortDescending(descending_[which]);
    list.SetSortImage(column, true);
    ShowList();
  }
  // Toggles the mark and opens the details. CmDetails makes its own checks, so a scheduled fault
  // is only toggled.
  void DoubleClicked() {
    const std::vector<size_t> selected = Selected();
    if (selected.size() != 1) return;
    ToggleMark(selected[0]);
    CmDetails();
  }

  void CmDetails() {
    const std::vector<size_t> selected = Selected();
    if (selected.size() != 1) return;
    const FaultListItem& item = entries_[selected[0]].item;
    const int32_t cls = qz::Value(item.statusClass), key = qz::Value(item.faultKey);
    // Faults that are scheduled or started have no details to show.
    if (cls == 1 || cls == 2) return;
    if (qz::Value(item.target) == 2) {
      if (ProtocolDebug()) RunFaultCompletedView(this, key);
      return;
    }
    int32_t status = 0;
    try {
      // The status is asked from the model because the entries date from the last load and the
      // fault may have been repaired since. If the call fails, nothing opens.
      if (model::rpcfaultGetState(key, &status) == 0) return;
    } catch (const std::exception&) {
      return;
    }
    // Relies on the numeric order of the statuses: those below kStatusRepaired open the journal,
    // the others the view of a completed fault.
    if (status < kStatusRepaired)
      ShowFaultJournal(this, static_cast<uint32_t>(qz::Value(item.address)), key);
    else
      RunFaultCompletedView(this, key);
  }

  // The protocols are the model's: on a workstation without it (a
  // pupil's, which may not delete) nothing is removed.
  static void RemoveFaultFromProtocols(int32_t key) {
    if (FaultManagerFacade* facade = GetFaultManager()) facade->Manager().RemoveFromProtocols(key);
  }

  void CmComplete() { Force(true); }
  void CmDelete() { Force(false); }

  // Completes or deletes the selected faults after one question for them all. One event head,
  // signed by this workstation's user, is sent for each fault, and a call that throws is logged
  // without stopping the rest.
  void Force(bool completion) {
    const std::vector<size_t> selected = Selected();
    if (selected.empty()) return;
    wl::MessageBeep(wl::MB_ICONQUESTION);
    if (wl::MessageBox(GetHandle(), Cp1251ToUi(ForceQuestion(static_cast<int>(selected.size()), completion)).c_str(),
                       Cp1251ToUi("Предупреждение").c_str(),
                       wl::MB_YESNO | wl::MB_ICONQUESTION | wl::MB_SETFOREGROUND) == wl::IDNO)
      return;
    FaultEventHead head{};
    head.kind = 2;
    head.journal = 4;
    head.state = 4;
    head.gameTime = 0;  // the model stamps its own second
    // One byte longer than the field, so a surname may fill authorSurname completely, without a
    // closing zero there.
    char name[sizeof head.authorSurname + 1] = {};
    head.authorPost = GetFaultUserIdentity(nullptr, 0, name, sizeof name);
    std::memcpy(head.authorSurname, name, sizeof head.authorSurname);
    const char* text = completion ? "Принудительное завершение неисправности" : "Принудительное удаление неисправности";
    for (size_t at : selected) {
      FaultListItem& item = entries_[at].item;
      // Taken before the class is overwritten below, because the protocol question depends on the
      // old one.
      const int32_t cls = qz::Value(item.statusClass);
      try {
        model::rpcfaultCreate(qz::Value(item.faultKey), static_cast<int32_t>(sizeof head),
                              reinterpret_cast<const char*>(&head), text,
                              completion ? kStatusRepairedToo : kStatusDeleted);
      } catch (const std::exception& e) {
        LogError("Неисправность %d: %s", static_cast<int>(qz::Value(item.faultKey)), e.what());
      }
      // Asked for each deleted fault that was active or finished; scheduled and started ones go
      // without the question.
      if (!completion && (cls == 4 || cls == 8) &&
          wl::MessageBox(GetHandle(), Cp1251ToUi("Удалить из протоколов?").c_str(), Cp1251ToUi("Предупреждение").c_str(),
                         wl::MB_YESNO | wl::MB_ICONQUESTION) == wl::IDYES)
        RemoveFaultFromProtocols(qz::Value(item.faultKey));
      item.statusClass = 8;
    }
    // Must stay after the loop: the indices in selected belong to the old entries_. After a
    // completion nothing is reloaded, and the class set in the loop moves the faults to the
    // finished ones.
    if (!completion) entries_ = LoadFullFaultList(restricted_);
    ShowList();
  }

  void CmPrint() {
    if (OnTrains()) PrintListWindow(*trains_, 6, "Неисправности на поездах", "");
    else PrintListWindow(*objects_, 5, "Неисправности на объектах", "");
  }

  void CmApply() {
    // A pupil's workstation neither applies anything nor closes here.
    if (ExchangeMode() == Exchange::Pupil) return;
    if (FaultManagerFacade* facade = GetFaultManager())
      for (const FullFaultEntry& e : entries_)
        if (e.item.changed != 0) facade->Manager().EnableFault(qz::Value(e.item.faultKey), e.item.enabled != 0);
    Destroy(kApply);
  }
  void CmClose() { Destroy(kClose); }

  bool restricted_;
  wl::TTabControl* tabs_;
  wl::TListWindowEx* objects_;
  wl::TListWindowEx* trains_;
  wl::TComboBox* stations_;
  wl::TComboBox* hauls_;
  wl::TRadioButton* any_;
  wl::TRadioButton* byStation_;
  wl::TRadioButton* byHaul_;
  std::vector<wl::TCheckBox*> checks_;  // classes 1, 2, 4, 8
  std::vector<FullFaultEntry> entries_;
  uint32_t filter_ = kFaultListActive;
  // Station and 0, the two ends of a haul, or 0/0 for any place.
  std::pair<int32_t, int32_t> place_{0, 0};
  // For objects and trains; both starting keys give the order of loading.
  int sortKey_[2] = {2, 5};
  int sortColumn_[2] = {1, 1};  // the column with the sort mark
  bool descending_[2] = {false, false};
  // Runs parallel to the items of the stations box, as haulPairs_ does for the hauls box.
  std::vector<int32_t> stationCodes_;
  std::vector<std::pair<int32_t, int32_t>> haulPairs_;
};

// Several controls share a handler because PlaceChanged and StatusChanged read the state of their
// controls and do not depend on which one sent the event.
DEFINE_RESPONSE_TABLE1(FullFaultList, TRpcDialog,
                       wl::EvChildNotify(kTabs, wl::TCN_SELCHANGE, &FullFaultList::TabChanged),
                       wl::EvChildNotify(kObjectsList, wl::LVN_DBLCLK, &FullFaultList::CmObjects),
                       wl::EvChildNotify(kTrainsList, wl::LVN_DBLCLK, &FullFaultList::CmTrains),
                       wl::EvChildNotify(kObjectsList, wl::LVN_CLICK, &FullFaultList::ClickedObjects),
                       wl::EvChildNotify(kTrainsList, wl::LVN_CLICK, &FullFaultList::ClickedTrains),
                       wl::EvChildNotify(kObjectsList, wl::LVN_COLUMNCLICK, &FullFaultList::ObjectsColumn),
                       wl::EvChildNotify(kTrainsList, wl::LVN_COLUMNCLICK, &FullFaultList::TrainsColumn),
                       wl::EvChildNotify(kObjectsList, wl::LVN_SELCHANGE, &FullFaultList::UpdateButtons),
                       wl::EvChildNotify(kTrainsList, wl::LVN_SELCHANGE, &FullFaultList::UpdateButtons),
                       wl::EvChildNotify(kStations, wl::CBN_SELCHANGE, &FullFaultList::PlaceChanged),
                       wl::EvChildNotify(kHauls, wl::CBN_SELCHANGE, &FullFaultList::PlaceChanged),
                       wl::EvCommand(kAnyPlace, &FullFaultList::PlaceChanged),
                       wl::EvCommand(kByStation, &FullFaultList::PlaceChanged),
                       wl::EvCommand(kByHaul, &FullFaultList::PlaceChanged),
                       wl::EvCommand(kShowScheduled, &FullFaultList::StatusChanged),
                       wl::EvCommand(kShowStarted, &FullFaultList::StatusChanged),
                       wl::EvCommand(kShowActive, &FullFaultList::StatusChanged),
                       wl::EvCommand(kShowFinished, &FullFaultList::StatusChanged),
                       wl::EvCommand(kDetails, &FullFaultList::CmDetails),
                       wl::EvCommand(kComplete, &FullFaultList::CmComplete),
                       wl::EvCommand(kDelete, &FullFaultList::CmDelete),
                       wl::EvCommand(kPrint, &FullFaultList::CmPrint),
                       wl::EvCommand(kApply, &FullFaultList::CmApply),
                       wl::EvCommand(kClose, &FullFaultList::CmClose));

}  // namespace

// Each run makes a new dialog and so loads the faults afresh; filter, place and sort order start
// from their defaults.
int RunFullFaultListDialog(wl::TWindow* parent) {
  FullFaultList dialog(parent);
  return dialog.Execute();
}
