// The uncoupling debug sheet: its two pages, the checks of an uncoupling,
// the commands it sends over LocoNet and the timer that ends it.
#include "Layout/DbgHitch.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "Layout/LayoutShell.h"
#include "Layout/LocoNet.h"
#include "wl/dialog.h"
#include "wl/msgbox.h"

namespace {

// The decoders and the locomotive speak 8-bit addresses; an address outside
// 1..255 is refused, never cut to its low bits.
constexpr long kMaxHitchAddress = 255;
constexpr long kMaxHitchSpeed = 255;

// The number chosen in a command box: 1..8.
constexpr int kHitchCommandCount = 8;

// A whole decimal number (blanks around it allowed); -1 for anything else,
// a value past the 8-bit range stays past it.
long WholeNumber(const std::string& text) {
  size_t from = 0, to = text.size();
  while (from < to && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
  while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1]))) --to;
  if (from == to) return 0;
  long value = 0;
  for (size_t i = from; i < to; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    value = std::min(value * 10 + (text[i] - '0'), 1000000L);
  }
  return value;
}

std::string EditText(const wl::TWindow& page, int id) {
  auto* e = dynamic_cast<wl::TEdit*>(page.ChildWithId(id));
  return e ? e->GetText() : std::string();
}

// The number chosen in a combo box; 0 when none or the empty entry.
long ComboNumber(const wl::TWindow& page, int id) {
  auto* c = dynamic_cast<wl::TComboBox*>(page.ChildWithId(id));
  if (!c) return 0;
  const int at = c->GetSelIndex();
  return at < 0 ? 0 : std::max(0L, WholeNumber(c->GetString(at)));
}

void FillCombo(wl::TWindow& page, int id, int count) {
  auto* c = dynamic_cast<wl::TComboBox*>(page.ChildWithId(id));
  if (!c) return;
  c->ClearList();
  c->AddString("");
  for (int n = 1; n <= count; ++n) c->AddString(std::to_string(n).c_str());
}

bool Checked(const wl::TWindow& page, int id) {
  auto* b = dynamic_cast<wl::TCheckBox*>(page.ChildWithId(id));
  return b && b->GetCheck() == wl::TCheckBox::BF_CHECKED;
}

// A check of the uncoupling that failed, with its text.
struct HitchRefusal {
  const char* text;
};

}  // namespace

// ---------------------------------------------------------------------------
// The information page

const TInfoHitch::RowIds TInfoHitch::kRowIds[kRows] = {
    {1000, 1009, 105}, {1003, 1010, 106}, {1006, 1011, 108}, {1004, 1012, 110},
    {1005, 1013, 112}, {1007, 1014, 114}, {1008, 1015, 116}};

TInfoHitch::TInfoHitch() : TPropertyPageLng(nullptr, kTemplateId) {}

void TInfoHitch::SetupWindow() {
  TPropertyPageLng::SetupWindow();
  if (auto* b = dynamic_cast<wl::TCheckBox*>(ChildWithId(kDirection0))) b->SetCheck(wl::TCheckBox::BF_CHECKED);
  for (const RowIds& r : kRowIds) {
    FillCombo(*this, r.first, kHitchCommandCount);
    FillCombo(*this, r.second, kHitchCommandCount);
  }
}

int TInfoHitch::DirectionChoice() const { return Checked(*this, kDirection1) && !Checked(*this, kDirection0) ? 1 : 0; }

long TInfoHitch::RowAddress(int row) const {
  if (row < 0 || row >= kRows) return 0;
  return WholeNumber(EditText(*this, kRowIds[row].address));
}

uint8_t TInfoHitch::RowCommand(int row, bool second) const {
  if (row < 0 || row >= kRows) return 0;
  return static_cast<uint8_t>(ComboNumber(*this, second ? kRowIds[row].second : kRowIds[row].first) & kLocoUncoupleBits);
}

// ---------------------------------------------------------------------------
// The uncoupling page

const int TActHitch::kVehicleIds[kVehicles] = {1006, 1011, 1013, 1015, 1017, 1019};
const int TActHitch::kPlaceIds[kPlaces] = {1003, 1004, 1010, 1012, 1014, 1016, 1018};

DEFINE_RESPONSE_TABLE1(TActHitch, TPropertyPageLng,
  wl::EvCommand(TActHitch::kUncoupleForward, &TActHitch::CmForward),
  wl::EvCommand(TActHitch::kUncoupleBackward, &TActHitch::CmBackward))

TActHitch::TActHitch(TInfoHitch& info) : TPropertyPageLng(nullptr, kTemplateId), info_(info) {}

void TActHitch::SetupWindow() {
  TPropertyPageLng::SetupWindow();
  for (int id : kVehicleIds) FillCombo(*this, id, kVehicles);
}

void TActHitch::Uncouple(int flag) {
  if (running_) return;
  try {
    const long loco = info_.RowAddress(0);
    if (loco < 1 || loco > kMaxHitchAddress) throw HitchRefusal{"Не указан адрес локомотива"};
    int place = -1;
    for (int c = 0; c < kPlaces && place < 0; ++c)
      if (Checked(*this, kPlaceIds[c])) place = c;
    if (place < 0) throw HitchRefusal{"Не указано место расцепа"};
    // The vehicles on either side of the place: the locomotive at the two
    // ends, else the row chosen in the vehicle box beside the place.
    const long firstRow = place == 0 ? 0 : ComboNumber(*this, kVehicleIds[place - 1]);
    const long secondRow = place == kPlaces - 1 ? 0 : ComboNumber(*this, kVehicleIds[place]);
    if ((place != 0 && firstRow == 0) || (place != kPlaces - 1 && secondRow == 0))
      throw HitchRefusal{"Не указаны номера расцепляемых вагонов"};
    const long first = info_.RowAddress(static_cast<int>(firstRow));
    const long second = info_.RowAddress(static_cast<int>(secondRow));
    if (first < 1 || first > kMaxHitchAddress || second < 1 || second > kMaxHitchAddress)
      throw HitchRefusal{"Не указаны адреса декодеров для расцепа"};
    const int a = static_cast<int>(firstRow), b = static_cast<int>(secondRow);
    if (!info_.RowCommand(a, false) || !info_.RowCommand(a, true) || !info_.RowCommand(b, false) ||
        !info_.RowCommand(b, true))
      throw HitchRefusal{"Не описаны все команды декодеров для расцепа"};
    const long speed = WholeNumber(EditText(*this, kSpeed));
    if (speed < 1 || speed > kMaxHitchSpeed)
      throw HitchRefusal{"Неверная скорость.\r\nСкорость расцепа может быть от 1 до 255."};

    const auto locomotive = static_cast<uint16_t>(loco);
    LocoNetSetDirection(locomotive, flag == info_.DirectionChoice());
    LocoNetUncouple(static_cast<uint16_t>(first), info_.RowCommand(a, true), static_cast<uint16_t>(second),
                    info_.RowCommand(b, false));
    LocoNetSetSpeed(locomotive, static_cast<uint8_t>(speed));
    first_ = static_cast<uint8_t>(first);
    second_ = static_cast<uint8_t>(second);
    running_ = true;
    SetTimer(kTimerId, kTimerMs);
  } catch (const HitchRefusal& refusal) {
    wl::MessageBox(GetHandle(), refusal.text, kDbgHitchCaption, wl::MB_TOPMOST | wl::MB_ICONERROR);
  }
}

void TActHitch::EndUncoupling() {
  KillTimer(kTimerId);
  running_ = false;
  if (LocoNetSetFunctionBits(first_, 0, kLocoUncoupleBits)) LocoNetSetFunctionBits(second_, 0, kLocoUncoupleBits);
}

void TActHitch::EvTimer(unsigned timerId) {
  if (timerId != kTimerId) {
    TPropertyPageLng::EvTimer(timerId);
    return;
  }
  if (running_) EndUncoupling();
  else KillTimer(kTimerId);
}

// Closing the page with an uncoupling running ends it at once, so no
// decoder is left with its uncoupling bits on.
void TActHitch::CleanupWindow() {
  if (running_) EndUncoupling();
  TPropertyPageLng::CleanupWindow();
}

// ---------------------------------------------------------------------------
// The sheet

TDbgHitchPages::TDbgHitchPages() : info(std::make_unique<TInfoHitch>()), act(std::make_unique<TActHitch>(*info)) {}

TDbgHitch::TDbgHitch(wl::TWindow* parent)
    : wl::TPropertySheet(parent, reinterpret_cast<const char*>(u8"Отладка маневровой работы")) {
  AddPage(*info);
  AddPage(*act);
}

void RunDbgHitch(wl::TWindow* parent) {
  // Sheets closed before are let go of here; an open one stays beside the
  // new one, as each command makes its own sheet.
  if (parent) {
    std::vector<wl::TWindow*> closed;
    for (wl::TWindow* c : parent->Children())
      if (dynamic_cast<TDbgHitch*>(c) && !c->IsWindow()) closed.push_back(c);
    for (wl::TWindow* c : closed) delete c;
  }
  auto* sheet = new TDbgHitch(parent);  // the parent deletes it
  if (!sheet->Create()) {
    delete sheet;
    return;
  }
  sheet->Show(wl::SW_SHOW);
}
