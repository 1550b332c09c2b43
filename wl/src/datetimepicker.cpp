// The date-time picker on the toolkit's date-time editor.
//
// The editor runs in UTC so that it does plain calendar arithmetic on the
// wall-clock fields it is given: the values are local times already, and a
// local-time editor would shift or refuse the times that daylight saving
// skips or repeats.
#include <QDateTimeEdit>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "impl.h"
#include "wl/datetimepicker.h"

namespace wl {

namespace {

const QDateTime kEarliest(QDate(1601, 1, 1), QTime(0, 0, 0), Qt::UTC);
const QDateTime kLatest(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);

bool IsZero(const SYSTEMTIME& t) {
  static const SYSTEMTIME zero{};
  return std::memcmp(&t, &zero, sizeof t) == 0;
}

bool IsCalendarTime(const SYSTEMTIME& t) {
  return t.wYear >= 1601 && t.wYear <= 9999 && QDate::isValid(t.wYear, t.wMonth, t.wDay) && t.wHour < 24 &&
         t.wMinute < 60 && t.wSecond < 60;
}

QDateTime ToQt(const SYSTEMTIME& t) {
  return QDateTime(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond), Qt::UTC);
}

SYSTEMTIME FromQt(const QDateTime& dt) {
  SYSTEMTIME t{};
  QDate d = dt.date();
  QTime tm = dt.time();
  t.wYear = static_cast<uint16_t>(d.year());
  t.wMonth = static_cast<uint16_t>(d.month());
  t.wDayOfWeek = static_cast<uint16_t>(d.dayOfWeek() % 7);  // Sunday 0
  t.wDay = static_cast<uint16_t>(d.day());
  t.wHour = static_cast<uint16_t>(tm.hour());
  t.wMinute = static_cast<uint16_t>(tm.minute());
  t.wSecond = static_cast<uint16_t>(tm.second());
  return t;
}

SYSTEMTIME LocalNow() {
  time_t now = time(nullptr);
  tm local{};
  if (!localtime_r(&now, &local)) return FromQt(kEarliest);
  SYSTEMTIME t{};
  t.wYear = static_cast<uint16_t>(local.tm_year + 1900);
  t.wMonth = static_cast<uint16_t>(local.tm_mon + 1);
  t.wDay = static_cast<uint16_t>(local.tm_mday);
  t.wHour = static_cast<uint16_t>(local.tm_hour);
  t.wMinute = static_cast<uint16_t>(local.tm_min);
  t.wSecond = static_cast<uint16_t>(std::min(local.tm_sec, 59));  // a leap second shows as :59
  return IsCalendarTime(t) ? FromQt(ToQt(t)) : FromQt(kEarliest);
}

// The picker's format letters in the toolkit's form. Literal text goes out
// quoted, so that letters the toolkit would read as fields stay text. Empty
// when the format is refused.
QString TranslateFormat(const QString& in) {
  struct Field {
    char letter;
    const char* forms[4];  // by run length 1..4; null: not a field
  };
  // The toolkit has no one-digit year and no one-letter AM/PM marker: "y"
  // shows two digits, "t" the whole marker. Its "h" is a 12-hour field only
  // beside an AM/PM marker.
  static const Field kFields[] = {
      {'d', {"d", "dd", "ddd", "dddd"}}, {'M', {"M", "MM", "MMM", "MMMM"}},
      {'y', {"yy", "yy", "yyyy", "yyyy"}}, {'h', {"h", "hh", nullptr, nullptr}},
      {'H', {"H", "HH", nullptr, nullptr}}, {'m', {"m", "mm", nullptr, nullptr}},
      {'s', {"s", "ss", nullptr, nullptr}}, {'t', {"AP", "AP", nullptr, nullptr}},
  };
  QString out, literal;
  bool anyField = false;
  auto flushLiteral = [&] {
    if (literal.isEmpty()) return;
    out += QLatin1Char('\'');
    for (QChar c : literal) {
      if (c == QLatin1Char('\'')) out += QLatin1String("''");
      else out += c;
    }
    out += QLatin1Char('\'');
    literal.clear();
  };
  for (qsizetype i = 0; i < in.size();) {
    QChar c = in[i];
    if (c == QLatin1Char('\'')) {
      if (i + 1 < in.size() && in[i + 1] == QLatin1Char('\'')) {  // '' outside text: one quote
        literal += c;
        i += 2;
        continue;
      }
      qsizetype j = i + 1;
      for (;; ++j) {
        if (j >= in.size()) return QString();  // unterminated
        if (in[j] != QLatin1Char('\'')) {
          literal += in[j];
        } else if (j + 1 < in.size() && in[j + 1] == QLatin1Char('\'')) {
          literal += in[j];
          ++j;
        } else {
          break;
        }
      }
      i = j + 1;
      continue;
    }
    if (c.unicode() < 128 && c.isLetter()) {
      const Field* field = nullptr;
      for (const Field& f : kFields)
        if (f.letter == c.toLatin1()) field = &f;
      qsizetype run = 1;
      while (i + run < in.size() && in[i + run] == c) ++run;
      if (!field || run > 4 || !field->forms[run - 1]) return QString();
      flushLiteral();
      out += QLatin1String(field->forms[run - 1]);
      anyField = true;
      i += run;
      continue;
    }
    literal += c;
    ++i;
  }
  flushLiteral();
  return anyField ? out : QString();
}

// The editor of the picker: its arrows, the Up and Down keys, Page Up and
// Down and the wheel all come to stepBy, which asks the picker's window
// (UDN_DELTAPOS) instead of stepping the section under the cursor.
class PickerEdit : public QDateTimeEdit {
 public:
  PickerEdit(QWidget* parent, THandle handle) : QDateTimeEdit(parent), handle_(handle) {}

  void stepBy(int steps) override {
    TWindow* picker = GetWindowPtr(handle_);
    if (!picker || steps == 0) return;
    NMUPDOWN info;
    info.hdr.hwndFrom = handle_;
    info.hdr.idFrom = static_cast<uintptr_t>(picker->Attr.Id);
    info.hdr.code = UDN_DELTAPOS;
    info.iDelta = -steps;  // the upper arrow counts down
    if (wl::SendMessage(handle_, WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info)) == 0)
      QDateTimeEdit::stepBy(steps);
  }

 protected:
  // The arrows work wherever the cursor is, up to the bounds.
  StepEnabled stepEnabled() const override {
    if (isReadOnly()) return StepNone;
    StepEnabled e = StepNone;
    if (dateTime() < maximumDateTime()) e |= StepUpEnabled;
    if (dateTime() > minimumDateTime()) e |= StepDownEnabled;
    return e;
  }

 private:
  THandle handle_;
};

PickerEdit* Editor(const TWindow* w) { return dynamic_cast<PickerEdit*>(w->Impl()->widget.data()); }

QDateTime Bound(bool present, const SYSTEMTIME& t, const QDateTime& none) { return present ? ToQt(t) : none; }

// Shows `value` (within lo..hi) with the range lo..hi. An editor without
// date fields narrows its range to the day of each value it is given,
// keeping the times of day of its old bounds, which can leave a single
// instant: so the widest range first, then the value, then the real range.
void ShowValue(PickerEdit* e, const QDateTime& value, const QDateTime& lo, const QDateTime& hi) {
  e->setDateTimeRange(kEarliest, kLatest);
  e->setDateTime(value);
  e->setDateTimeRange(lo, hi);
}

}  // namespace

TDateTimePicker::TDateTimePicker(TWindow* parent, int id, const char* title, int x, int y, int w, int h, TModule* module)
    : TControl(parent, id, title, x, y, w, h, module), value_(LocalNow()) {
  Attr.Style |= WS_BORDER;
}

TDateTimePicker::TDateTimePicker(TWindow* parent, int resourceId, TModule* module)
    : TControl(parent, resourceId, module), value_(LocalNow()) {}

void TDateTimePicker::MakeWidget() {
  auto* e = new PickerEdit(OwnerWidget(GetParent()), GetHandle());
  e->setTimeSpec(Qt::UTC);
  e->setCalendarPopup(false);
  Impl()->widget = e;
  PushToWidget();
}

void TDateTimePicker::PushToWidget() {
  PickerEdit* e = Editor(this);
  if (!e) return;
  QString format = FromUtf8(displayFormat_);
  if (format.isEmpty()) {
    // The short and long date forms of the interface languages.
    if ((Attr.Style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) format = QStringLiteral("HH:mm:ss");
    else if (Attr.Style & DTS_LONGDATEFORMAT) format = QStringLiteral("d MMMM yyyy");
    else format = QStringLiteral("dd.MM.yyyy");
  }
  // A format without date fields narrows the editor's range to the day it
  // holds, one without time fields clears the time of its value: range and
  // value are given again after it.
  e->setDisplayFormat(format);
  ShowValue(e, ToQt(value_), Bound(hasMin_, min_, kEarliest), Bound(hasMax_, max_, kLatest));
}

void TDateTimePicker::GetTime(SYSTEMTIME& time) const {
  if (PickerEdit* e = Editor(this)) time = FromQt(e->dateTime());
  else time = value_;
}

bool TDateTimePicker::SetTime(const SYSTEMTIME& time) {
  if (!IsCalendarTime(time)) return false;
  const QDateTime lo = Bound(hasMin_, min_, kEarliest), hi = Bound(hasMax_, max_, kLatest);
  const QDateTime v = std::clamp(ToQt(time), lo, hi);
  value_ = FromQt(v);
  if (PickerEdit* e = Editor(this)) ShowValue(e, v, lo, hi);
  return true;
}

bool TDateTimePicker::SetFormat(const char* format) {
  if (!format) return false;
  QString translated = TranslateFormat(FromCp(format));
  if (translated.isEmpty()) return false;
  if (PickerEdit* e = Editor(this)) {
    value_ = FromQt(e->dateTime());
    e->setDisplayFormat(translated);
    if (e->displayFormat() != translated) {  // refused by the toolkit
      PushToWidget();
      return false;
    }
  }
  displayFormat_ = translated.toStdString();
  PushToWidget();
  return true;
}

void TDateTimePicker::GetRange(SYSTEMTIME& min, SYSTEMTIME& max) const {
  min = hasMin_ ? min_ : SYSTEMTIME{};
  max = hasMax_ ? max_ : SYSTEMTIME{};
}

bool TDateTimePicker::SetRange(const SYSTEMTIME& min, const SYSTEMTIME& max) {
  bool withMin = !IsZero(min), withMax = !IsZero(max);
  if ((withMin && !IsCalendarTime(min)) || (withMax && !IsCalendarTime(max))) return false;
  if (withMin && withMax && ToQt(min) > ToQt(max)) return false;
  SYSTEMTIME current;
  GetTime(current);
  hasMin_ = withMin;
  hasMax_ = withMax;
  min_ = withMin ? FromQt(ToQt(min)) : SYSTEMTIME{};
  max_ = withMax ? FromQt(ToQt(max)) : SYSTEMTIME{};
  SetTime(current);  // held to the new range
  return true;
}

unsigned TDateTimePicker::Transfer(void* buffer, TTransferDirection direction) {
  if (!buffer) return sizeof(TDateTimePickerData);
  auto* data = static_cast<TDateTimePickerData*>(buffer);
  if (direction == tdGetData) {
    // The value into the buffer; the range comes from the buffer, as the
    // dialog's owner keeps it there.
    TDateTimePickerData io;
    std::memcpy(&io, data, sizeof io);
    GetTime(io.value);
    std::memcpy(data, &io, sizeof io);
    SetRange(io.min, io.max);
  } else if (direction == tdSetData) {
    TDateTimePickerData in;
    std::memcpy(&in, data, sizeof in);
    // The range first: a value is held to the range, and the old range must
    // not cut a new value that the buffer's own range allows.
    SetRange(in.min, in.max);
    SetTime(in.value);
  }
  return sizeof(TDateTimePickerData);
}

LRESULT TDateTimePicker::EvNotify(unsigned, NMHDR& info) {
  if (info.code != UDN_DELTAPOS) return 0;
  const int delta = reinterpret_cast<NMUPDOWN&>(info).iDelta;
  if (delta == 0) return 0;
  // One minute of wall-clock time: the editor's UTC arithmetic, so that
  // daylight saving never turns the step into an hour.
  SYSTEMTIME now;
  GetTime(now);
  QDateTime stepped = ToQt(now).addSecs(delta < 0 ? 60 : -60);
  if (stepped >= kEarliest && stepped <= kLatest) SetTime(FromQt(stepped));
  NMDATETIMECHANGE change;
  change.hdr.hwndFrom = GetHandle();
  change.hdr.idFrom = static_cast<uintptr_t>(Attr.Id);
  change.hdr.code = DTN_DATETIMECHANGE;
  change.dwFlags = GDT_VALID;
  GetTime(change.st);
  if (TWindow* parent = GetParent()) {
    THandle to = parent->GetHandle();
    if (auto* temp = dynamic_cast<TTempWindow*>(parent)) to = temp->Wrapped();
    wl::SendMessage(to, WM_NOTIFY, change.hdr.idFrom, reinterpret_cast<LPARAM>(&change));
  }
  return 1;  // the arrows do not step a second time
}

LRESULT TDateTimePicker::WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY && lParam) {
    TEventInfo ev{TResponseEntry::Message, msg, 0, 0, nullptr};
    if (Find(ev)) return ev.entry->handler(*this, wParam, lParam);
    return EvNotify(static_cast<unsigned>(wParam), *reinterpret_cast<NMHDR*>(lParam));
  }
  return TControl::WindowProc(msg, wParam, lParam);
}

}  // namespace wl
