/*
 * Fills a list window from the participant records of the results database and sends
 * registrations, deletions and log-ons back through IDBPupilManager. Records are kept in UTF-8,
 * while sorting, length limits and message texts use the program's code page. AuthenticationDialog
 * reads the database into records_ with LoadBuffer, then sorts and shows them with Fill; after a
 * change both run again in that order, followed by the state of the delete button.
 * AddNewUserDialog runs inside CmRegister, and its result decides whether the list is read again
 * or the outer dialog ends as well.
 */
#include "Net/Pupil/Authentication.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "Net/ParticipantManager.h"
#include "com/Orchestrix.h"
#include "com/Tallyhold.h"
#include "com/bstr.h"
#include "platform/codepage.h"
#include "platform/systemtime.h"
#include "qzlib/error.h"
#include "wl/datetimepicker.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/msgbox.h"
#include "wl/uicp.h"

namespace {

constexpr int kList = 7122, kLogOnButton = 668, kRegisterButton = 7121, kDeleteButton = 663, kCloseButton = 667;
// The commands 662 and 902 have the same numbers as the results kRegistered and kCancelled, but
// the handlers name the result themselves when they call Destroy.
constexpr int kSexButton = 661, kSurnameEdit = 655, kNameEdit = 656, kPatronymicEdit = 657, kGroupEdit = 658,
              kEducationCombo = 666, kBirthPicker = 650, kRegisterCommand = 662, kCancelCommand = 902;
// The texts of the registration read as the program's code page, at most
// this many bytes each.
constexpr size_t kFieldBytes = 127;
constexpr const char* kImpossibleText = "Регистрация невозможна. Работа программы будет завершена";

// Text and caption come in code page 1251 and are converted here, so callers must not pass UTF-8.
// A null owner, or one without a window, gives a box without an owner.
int Box(wl::TWindow* owner, const std::string& text, const char* caption, unsigned type = wl::MB_OK) {
  return wl::MessageBox(owner && owner->IsWindow() ? owner->GetHandle() : wl::kNoHandle, Cp1251ToUi(text).c_str(),
                        Cp1251ToUi(caption).c_str(), type);
}

// strcmp promises only the sign of its result; reducing it to -1, 0 or 1 lets CompareParticipants
// multiply it by the direction. Bytes compare as unsigned, so Cyrillic letters sort after ASCII
// ones.
int CompareBytes(const std::string& a, const std::string& b) {
  const int c = std::strcmp(a.c_str(), b.c_str());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A column's text in the program's code page, at most 255 bytes.
std::string ColumnBytes(const ParticipantRecord& r, ParticipantColumn column) {
  // The surname is preset so that a column value outside the enumeration still points at a text.
  const std::string* text = &r.surname;
  switch (column) {
    case ParticipantColumn::Surname: text = &r.surname; break;
    case ParticipantColumn::Name: text = &r.name; break;
    case ParticipantColumn::Patronymic: text = &r.patronymic; break;
    case ParticipantColumn::Group: text = &r.group; break;
  }
  // The cut follows the conversion, so the limit counts code page bytes and not UTF-8 bytes, of
  // which a Cyrillic letter takes two.
  return plat::FromUtf8(*text).substr(0, 255);
}

// A null BSTR stands for an empty text. The string is copied and stays the caller's to free.
std::string Utf8Of(BSTR text) { return text ? com::BstrToUtf8(text) : std::string(); }

ParticipantRecord RecordOf(const tagNetUserStruct& u) {
  ParticipantRecord r;
  r.id = u.m_pupil_ID;
  r.surname = Utf8Of(u.m_Surname);
  r.name = Utf8Of(u.m_Name);
  r.patronymic = Utf8Of(u.m_Patronymic);
  r.group = Utf8Of(u.m_Group);
  r.education = Utf8Of(u.m_Education);
  r.sex = u.m_Sex;
  r.birthYear = u.m_Birth_time.wYear;
  r.birthMonth = u.m_Birth_time.wMonth;
  r.birthDay = u.m_Birth_time.wDay;
  return r;
}

// As usual for std::tm, tm_year counts from 1900 and tm_mon from 0; the callers add these offsets
// themselves.
std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// An edit's text as the program's code page reads it, cut to its bytes and
// given back as UTF-8.
std::string FieldText(wl::TDialog* dialog, int id) {
  auto* edit = dynamic_cast<wl::TEdit*>(dialog->GetDlgItem(id));
  const std::string utf8 = edit ? edit->GetTextUtf8() : std::string();
  // Cutting between the two conversions cannot split a character: 127 Cyrillic letters are 127
  // bytes here and 254 bytes in the UTF-8 result. A missing edit gives an empty text, which
  // CmRegister treats as a field not filled in.
  return plat::ToUtf8(plat::FromUtf8(utf8).substr(0, kFieldBytes));
}

}  // namespace

int CompareParticipants(const ParticipantRecord& a, const ParticipantRecord& b, ParticipantColumn column,
                        int direction) {
  const int c = CompareBytes(ColumnBytes(a, column), ColumnBytes(b, column));
  // This return bypasses the direction: sorted descending by group, the surnames А and Б of one
  // group still give -1. Equal surnames give 0 and leave the order to the stable sort in Fill.
  if (c == 0 && column != ParticipantColumn::Surname)
    return CompareBytes(ColumnBytes(a, ParticipantColumn::Surname), ColumnBytes(b, ParticipantColumn::Surname));
  return c * direction;
}

// ---- AddNewUserDialog ----

DEFINE_RESPONSE_TABLE1(AddNewUserDialog, TRpcDialog, wl::EvCommand(kRegisterCommand, &AddNewUserDialog::CmRegister),
                       wl::EvCommand(wl::IDOK, &AddNewUserDialog::CmRegister),
                       wl::EvCommand(kCancelCommand, &AddNewUserDialog::CmCancelRegistration),
                       wl::EvCommand(wl::IDCANCEL, &AddNewUserDialog::CmCancelRegistration))

AddNewUserDialog::AddNewUserDialog(wl::TWindow* parent, IDBPupilManager* pupils, int16_t& lastAge)
    : TRpcDialog(parent, wl::TResId(kTemplate)), pupils_(pupils), lastAge_(lastAge) {}

void AddNewUserDialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  if (auto* sex = dynamic_cast<wl::TCheckBox*>(GetDlgItem(kSexButton))) sex->SetCheck(wl::TCheckBox::BF_CHECKED);
  if (auto* education = dynamic_cast<wl::TComboBox*>(GetDlgItem(kEducationCombo))) {
    education->ClearList();
    // The three resource ids are consecutive, and CmRegister turns the selected index back into an
    // id the same way, so the entries must stay in this order.
    for (uint32_t id = kTextEducationFirst; id < kTextEducationFirst + 3; ++id)
      education->AddString(Cp1251ToUi(ResourceText(id).narrow).c_str());
    education->SetSelIndex(0);
  }
  if (auto* birth = dynamic_cast<wl::TDateTimePicker*>(GetDlgItem(kBirthPicker))) {
    SYSTEMTIME date{};
    // With a last age of 20 in 2024 the picker starts at 1 January 2004.
    date.wYear = static_cast<uint16_t>(LocalNow().tm_year + 1900 - lastAge_);
    date.wMonth = 1;
    date.wDay = 1;
    birth->SetTime(date);
  }
}

void AddNewUserDialog::CmCancelRegistration() { Destroy(kCancelled); }

// Checks the fields, asks about a birth date in the future, then hands one record to the database.
// The early returns before the database call leave the dialog open with its input.
void AddNewUserDialog::CmRegister() {
  const std::string surname = FieldText(this, kSurnameEdit), name = FieldText(this, kNameEdit),
                    patronymic = FieldText(this, kPatronymicEdit), group = FieldText(this, kGroupEdit);
  if (surname.empty() || name.empty() || patronymic.empty() || group.empty()) {
    Box(this, "Для регистрации, пожалуйста, заполните все поля", "Ошибка", wl::MB_OK | wl::MB_ICONERROR);
    return;
  }
  auto* sexButton = dynamic_cast<wl::TCheckBox*>(GetDlgItem(kSexButton));
  const int sex = sexButton && sexButton->GetCheck() == wl::TCheckBox::BF_CHECKED ? 1 : 0;
  SYSTEMTIME birth{};
  if (auto* picker = dynamic_cast<wl::TDateTimePicker*>(GetDlgItem(kBirthPicker))) picker->GetTime(birth);
  const std::tm now = LocalNow();
  // Dates become numbers of the form yyyymmdd, so that 5 March 2024 is 20240305 and a plain
  // integer comparison orders them.
  const int today = (now.tm_year + 1900) * 10000 + (now.tm_mon + 1) * 100 + now.tm_mday;
  if (birth.wYear * 10000 + birth.wMonth * 100 + birth.wDay > today &&
      Box(this, "Дата рождения превышает текущее время компьютера. Продолжить?", "Предупреждение",
          wl::MB_YESNO | wl::MB_ICONWARNING) != wl::IDYES)
    return;
  // A difference of calendar years, without month and day, so SetupWindow's subtraction gives the
  // same birth year again within the same year. It is stored through the reference before the
  // database answers, so a refused registration changes the next starting date too.
  lastAge_ = static_cast<int16_t>(now.tm_year + 1900 - birth.wYear);
  // Stays empty when no entry is selected. Otherwise the text is read again from the resources by
  // index, capped at 2, the last of the three levels.
  std::string education;
  // The entries are the three levels' texts, in their order.
  if (auto* combo = dynamic_cast<wl::TComboBox*>(GetDlgItem(kEducationCombo)); combo && combo->GetSelIndex() >= 0)
    education = plat::ToUtf8(
        std::string(ResourceText(kTextEducationFirst + static_cast<uint32_t>(std::min(combo->GetSelIndex(), 2))).narrow)
            .substr(0, kFieldBytes));
  tagNetUserStruct user{};
  user.m_Surname = com::BstrFromUtf8(surname);
  user.m_Name = com::BstrFromUtf8(name);
  user.m_Patronymic = com::BstrFromUtf8(patronymic);
  user.m_Group = com::BstrFromUtf8(group);
  user.m_Education = com::BstrFromUtf8(education);
  user.m_Sex = sex;
  user.m_Birth_time.wYear = birth.wYear;
  user.m_Birth_time.wMonth = birth.wMonth;
  user.m_Birth_time.wDay = birth.wDay;
  // The database writes its answer only for a refusal: untouched, a
  // success means 0.
  constexpr I4 kUntouched = -1000;
  // This value remains when there is no database interface, and leads to the data access message
  // below.
  I4 answer = 2;
  HRESULT hr = S_OK;
  if (pupils_) {
    answer = kUntouched;
    hr = pupils_->AddNewUser(user, &answer);
    // An untouched answer becomes 0 only if the call succeeded. With a failed call it stays at
    // -1000 and ends the dialog as impossible; an answer the database did write is shown whatever
    // the call returned.
    if (answer == kUntouched && SUCCEEDED(hr)) answer = 0;
  }
  // The strings were allocated above and remain this method's own, so they are freed before any of
  // the ways out below.
  for (BSTR text : {user.m_Surname, user.m_Name, user.m_Patronymic, user.m_Group, user.m_Education})
    SysFreeString(text);
  if (answer == kUntouched) {
    // The database call itself broke: the program cannot go on.
    Box(this, kImpossibleText, "Ошибка", wl::MB_OK | wl::MB_ICONERROR);
    Destroy(kImpossible);
    return;
  }
  switch (answer) {
    case 0:
      Box(this, ResourceText(kTextRegistrationDone).narrow, "Сообщение", wl::MB_OK | wl::MB_ICONINFORMATION);
      break;
    case 1: Box(this, "Ошибка открытия БД!", "Ошибка", wl::MB_OK | wl::MB_ICONERROR); break;
    case 2: Box(this, "Ошибка доступа к данным БД!", "Ошибка", wl::MB_OK | wl::MB_ICONERROR); break;
    case 3: Box(this, "Игрок с такими данными уже зарегистрирован!", "Ошибка", wl::MB_OK | wl::MB_ICONERROR); break;
    case 4: Box(this, "Игрока  добавить не удалось!", "Ошибка", wl::MB_OK | wl::MB_ICONERROR); break;
    default: break;
  }
  // A refusal reported above ends with the same result as a success, so CmRegister reads the list
  // again in both cases.
  Destroy(kRegistered);
}

// ---- AuthenticationDialog ----

DEFINE_RESPONSE_TABLE1(AuthenticationDialog, TRpcDialog,
                       wl::EvCommand(kLogOnButton, &AuthenticationDialog::CmLogOn),
                       wl::EvCommand(kRegisterButton, &AuthenticationDialog::CmRegister),
                       wl::EvCommand(kDeleteButton, &AuthenticationDialog::CmDelete),
                       wl::EvCommand(kCloseButton, &AuthenticationDialog::CmClose),
                       wl::EvChildNotify(kList, wl::LVN_DBLCLK, &AuthenticationDialog::ListNotice))

AuthenticationDialog::AuthenticationDialog(int mode, wl::TWindow* parent, IUnknown* reports)
    : TRpcDialog(parent, wl::TResId(kTemplate)), mode_(mode), list_(new wl::TListView(this, kList)) {
  // If the object does not offer the interface, pupils_ stays null, which the methods using it
  // check for.
  if (reports) reports->QueryInterface(IDBPupilManager::iid, pupils_.PutVoid());
}

// Defined here because the header only declares IDBPupilManager, and releasing the ComPtr needs
// the complete type.
AuthenticationDialog::~AuthenticationDialog() = default;

void AuthenticationDialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  shown_ = true;
  closed_ = false;
  if (wl::TWindow* close = GetDlgItem(kCloseButton)) close->Show(wl::SW_HIDE);
  auto enable = [this](int id, bool on) {
    if (wl::TWindow* w = GetDlgItem(id)) w->EnableWindow(on);
  };
  // The registry gets registering without log-on. The other modes get log-on without deleting, and
  // only the local trainer may register from the start; a pupil waits for EnableRegistration.
  if (mode_ == kRegistry) {
    enable(kRegisterButton, true);
    enable(kLogOnButton, false);
  } else {
    enable(kDeleteButton, false);
    enable(kRegisterButton, mode_ == kLocalTrainer);
    enable(kLogOnButton, true);
  }
  // The positions must match ParticipantColumn and the column numbers used in Fill and RowName.
  const std::pair<uint32_t, int> columns[] = {
      {kTextSurnameColumn, 120}, {kTextNameColumn, 100}, {kTextPatronymicColumn, 120}, {kTextGroupColumn, 80}};
  int at = 0;
  for (auto [text, width] : columns) list_->InsertColumn(at++, plat::ToUtf8(ResourceText(text).narrow), width);
  // The order matters: Fill shows what LoadBuffer has read, and the delete button depends on
  // whether records_ is empty.
  LoadBuffer();
  Fill();
  SetDeleteButton();
}

void AuthenticationDialog::CleanupWindow() {
  // The flags change before the base class takes the window down, so EnableRegistration and Reload
  // do nothing from here on, and the callback finds the dialog no longer shown.
  closed_ = true;
  shown_ = false;
  TRpcDialog::CleanupWindow();
  if (onClosed_) onClosed_();
}

void AuthenticationDialog::EnableRegistration(bool on) {
  // A request that comes too early is dropped and not remembered; SetupWindow then sets the button
  // by the mode alone.
  if (!shown_ || closed_) return;
  if (wl::TWindow* w = GetDlgItem(kRegisterButton)) w->EnableWindow(on);
}

// Reading clears the flag, so several registrations between two calls are reported as one.
bool AuthenticationDialog::TakeParticipantAdded() { return std::exchange(participantAdded_, false); }

void AuthenticationDialog::LoadBuffer() {
  records_.clear();
  if (!pupils_) return;
  I4 count = 0;
  if (pupils_->GetUsersCount(&count) != S_OK || count <= 0) return;
  I4 got = 0;
  tagNetUserStruct* users = nullptr;
  if (pupils_->GetAllUsers(&got, &users) != S_OK || !users) return;
  // The count and the list come from two calls and may differ: with a count of 5 and 7 users
  // delivered, 5 are kept, but the loop still runs over all 7 to free their strings.
  const I4 taken = std::min(count, got);
  for (I4 i = 0; i < got; ++i) {
    if (i < taken) records_.push_back(RecordOf(users[i]));
    for (BSTR text : {users[i].m_Surname, users[i].m_Name, users[i].m_Patronymic, users[i].m_Group,
                      users[i].m_Education})
      SysFreeString(text);
  }
  // The array goes last, since the string pointers freed in the loop lie inside it.
  CoTaskMemFree(users);
}

void AuthenticationDialog::Fill() {
  // Sorts records_ itself, so Participants() follows the shown order. Records that compare equal
  // keep their previous order.
  std::stable_sort(records_.begin(), records_.end(), [this](const ParticipantRecord& a, const ParticipantRecord& b) {
    return CompareParticipants(a, b, sortColumn_, direction_) < 0;
  });
  list_->DeleteAllItems();
  for (const ParticipantRecord& r : records_) {
    const int row = list_->InsertItem(-1, r.surname);
    // The handlers take the participant's id from here, so they need not match row numbers with
    // records_.
    list_->SetItemData(row, r.id);
    list_->SetItemText(row, 1, r.name);
    list_->SetItemText(row, 2, r.patronymic);
    list_->SetItemText(row, 3, r.group);
  }
}

// Works on the records already loaded, without asking the database. The chosen column and
// direction also hold for later reloads.
void AuthenticationDialog::SortByColumn(ParticipantColumn column) {
  if (column == sortColumn_) {
    direction_ = -direction_;
  } else {
    sortColumn_ = column;
    direction_ = 1;
  }
  Fill();
}

void AuthenticationDialog::SetDeleteButton() {
  if (wl::TWindow* w = GetDlgItem(kDeleteButton)) w->EnableWindow(mode_ == kRegistry && !records_.empty());
}

void AuthenticationDialog::Reload() {
  if (!shown_ || closed_) return;
  LoadBuffer();
  Fill();
  if (mode_ == kRegistry) SetDeleteButton();
}

// Converts to the code page because the result goes into a text for Box.
std::string AuthenticationDialog::RowName(int row) const {
  return plat::FromUtf8(list_->GetItemText(row, 0)) + " " + plat::FromUtf8(list_->GetItemText(row, 1)) + " " +
         plat::FromUtf8(list_->GetItemText(row, 2));
}

void AuthenticationDialog::ListNotice() { CmLogOn(); }

void AuthenticationDialog::CmLogOn() {
  // A double click on the list also arrives here, so the disabled button alone would not keep the
  // registry from logging on.
  if (mode_ == kRegistry) return;
  const int row = list_->GetSelectedIndex();
  if (row < 0) {
    Box(this, "Участник не выбран", "Ошибка", wl::MB_OK | wl::MB_ICONEXCLAMATION);
    return;
  }
  const int32_t id = static_cast<int32_t>(list_->GetItemData(row));
  I4 answer = 0;
  // A missing database interface counts as a failed call and ends the dialog in the same way.
  const HRESULT hr = pupils_ ? pupils_->CheckOutPupil(id, &answer) : E_FAIL;
  if (hr != S_OK) {
    Box(this, kImpossibleText, "Ошибка", wl::MB_OK | wl::MB_ICONERROR);
    closed_ = true;
    Destroy(kImpossible);
    return;
  }
  // The participant is already logged on: the dialog stays open for another choice.
  if (answer == 0) {
    char text[512];
    std::snprintf(text, sizeof text, "%s уже зарегистрирован(а)!", RowName(row).c_str());
    Box(this, text, "Ошибка", wl::MB_OK | wl::MB_ICONEXCLAMATION);
    return;
  }
  // The id is stored before the callback runs, and the callback runs before Destroy, while the
  // dialog still exists.
  if (answer == 1) {
    loggedOn_ = id;
    if (onLoggedOn_) onLoggedOn_(id);
  }
  closed_ = true;
  Destroy(kLoggedOn);
}

void AuthenticationDialog::CmRegister() {
  int result = 0;
  {
    // The block destroys the registration dialog before this one is destroyed or its list rebuilt.
    // lastAge_ goes by reference and so carries over to the next registration.
    AddNewUserDialog registration(this, pupils_.Get(), lastAge_);
    result = registration.Execute();
  }
  if (result == AddNewUserDialog::kImpossible) {
    // The registry of the teacher's server closes; the other modes end.
    closed_ = true;
    Destroy(kImpossible);
    return;
  }
  if (result == AddNewUserDialog::kCancelled) return;
  LoadBuffer();
  Fill();
  SetDeleteButton();
  // The registry signals the change through the participant manager's refresh flag; if attaching
  // fails, the registration still stands. The other modes leave a mark for TakeParticipantAdded.
  if (mode_ == kRegistry) {
    CParticipantManager pm;
    int32_t on = 1;
    if (SUCCEEDED(pm.Attach())) pm.pIPM->SetRefreshFlag(&on);
  } else {
    participantAdded_ = true;
  }
}

void AuthenticationDialog::CmDelete() {
  std::vector<int> selected;
  for (int row = 0; row < list_->GetItemCount(); ++row)
    if (list_->IsItemSelected(row)) selected.push_back(row);
  if (selected.empty()) {
    Box(this, "Не выбран ни один игрок!", "Ошибка", wl::MB_OK | wl::MB_ICONERROR);
    return;
  }
  const bool one = selected.size() == 1;
  if (Box(this, one ? "Вы действительно хотите удалить игрока?" : "Вы действительно хотите удалить игроков?",
          "Предупреждение", wl::MB_YESNO | wl::MB_ICONWARNING) != wl::IDYES)
    return;
  CParticipantManager pm;
  // Without the manager it cannot be told who is in the running game, so nothing is deleted.
  if (FAILED(pm.Attach())) return;
  // A participant of the running game stays.
  std::vector<I4> deletion;
  for (int row : selected) {
    const int32_t id = static_cast<int32_t>(list_->GetItemData(row));
    tagPartData p{};
    int32_t at = -1;
    // S_OK means that the manager knows the participant, who is then left out. With three selected
    // and one of them playing, DeletePupils below gets the counts 3 and 2.
    if (pm.pIPM->GetPupilByDB_ID(id, &p, &at) != S_OK) deletion.push_back(id);
  }
  // No case below handles -1, so no message appears if the answer is never written.
  I4 answer = -1;
  if (pupils_) {
    // The call takes the address of a pointer, hence the local variable; the ids themselves remain
    // in the vector, which outlives the call.
    I4* ids = deletion.data();
    pupils_->DeletePupils(static_cast<I4>(selected.size()), static_cast<I4>(deletion.size()), &ids, &answer);
  }
  switch (answer) {
    case 0:
      Box(this, one ? "Игрок успешно удален! " : "Игроки успешно удалены! ", "Сообщение",
          wl::MB_OK | wl::MB_ICONINFORMATION);
      break;
    case 1:
      Box(this, "Одного или нескольких игроков удалить не удалось, \nт.к. некоторые из них задействованы в активной игре",
          "Ошибка", wl::MB_OK | wl::MB_ICONERROR);
      break;
    case 2: Box(this, "Ошибка доступа к данным БД!", "Ошибка", wl::MB_OK | wl::MB_ICONERROR); break;
    default: break;
  }
  // The list is read again whatever the answer was, so it shows what the database now holds.
  LoadBuffer();
  Fill();
  SetDeleteButton();
  int32_t on = 1;
  pm.pIPM->SetRefreshFlag(&on);
}

void AuthenticationDialog::CmClose() { Destroy(wl::IDCANCEL); }
