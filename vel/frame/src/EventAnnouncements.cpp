// The announcements of events: the event announcement of a sound element's
// name, the station alarms of the settings and the main frame's answer to
// the message of a sound element.
#include <cstdio>
#include <cstring>
#include <string>

#include "Se/StationIdentity.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Se/composition/Composition.h"
#include "Tu/SoundReminders.h"
#include "frame/EventSounds.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

std::string SoundValue(const std::string& key, size_t capacity) {
  std::string value(capacity + 1, '\0');
  ProfileReadString("звук", key.c_str(), "", value.data(), static_cast<int>(value.size()));
  value.resize(std::strlen(value.c_str()));
  return value;
}

std::string Text(uint32_t id) {
  const ResourceText t(id);
  return t.narrow ? t.narrow : "";
}

// "hh:mm" of the game clock's time of day.
std::string GameHourMinute() {
  const int32_t now = GameClock::Instance().CurrentGameTime();
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u", static_cast<unsigned>((now / 3600) % 24),
                static_cast<unsigned>((now / 60) % 60));
  return text;
}

std::string StationName(int station) {
  char name[64] = {};
  return StationNameOf(station, name, sizeof name) ? name : "";
}

wl::THandle MainHandle() {
  wl::TApplication* app = wl::GetApplicationObject();
  wl::TWindow* frame = app ? app->GetMainWindow() : nullptr;
  return frame ? frame->GetHandle() : wl::kNoHandle;
}

// A format of the dictionary with one %s filled; a format without it (or
// with more than that) is shown as it stands, followed by the value.
std::string FillOne(const std::string& format, const std::string& value) {
  const size_t at = format.find("%s");
  if (at == std::string::npos || format.find('%', at + 2) != std::string::npos) return format + value;
  return format.substr(0, at) + value + format.substr(at + 2);
}

// The lamp file of a two-letter code; empty when no pair of the dictionary
// names it (a later pair overrides an earlier one).
std::string LampFileOf(const std::string& code) {
  struct Pair {
    uint32_t a, b;
    const char* file;
  };
  static const Pair pairs[] = {
      {kTextSoundKgA, kTextSoundKgB, "kg_lamp"},   {kTextSoundNbA, kTextSoundNbB, "nb_lamp"},
      {kTextSoundDtA, kTextSoundDtB, "dt_lamp"},   {kTextSoundSwA, kTextSoundSwB, "sw_lamp"},
      {kTextSoundKdsA, kTextSoundKdsB, "kds_lamp"}, {kTextSoundKaA, kTextSoundKaB, "ka_lamp"},
      {kTextSoundKsA, kTextSoundKsB, "ks_lamp"},   {kTextSoundKpsA, kTextSoundKpsB, "kps_lamp"},
      {kTextSoundKbA, kTextSoundKbB, "kb_lamp"},
  };
  std::string file;
  for (const Pair& p : pairs)
    if (code == Text(p.a) || code == Text(p.b)) file = p.file;
  return file;
}

}  // namespace

SoundList PlayEventSound(const std::string& announcement) {
  TVelSoundHiddenWindow* window = TVelSoundHiddenWindow::Instance();
  if (!window || announcement.empty()) return {};
  const int station = static_cast<uint8_t>(announcement.back());
  std::string text = announcement.substr(0, announcement.size() - 1);
  const StationRecord* record = station > 0 ? SeGlobal().Station(station) : nullptr;
  if (!record) return {};
  const std::string scheme(record->SchemeName, strnlen(record->SchemeName, sizeof record->SchemeName));
  const std::string stationName = scheme.substr(0, scheme.find('.'));
  if (stationName.empty()) return {};
  if (const std::string alias = SoundValue(text, 49); !alias.empty()) text = alias;
  // The letters are written as their 1251 bytes, the code page of the
  // announcement texts, so that every compiler reads them as one char.
  if (text.size() < 4 || text.size() > 5 || (text[0] != '\xCA' && text[0] != '\xEA')) return {};  // К, к

  SoundList files = {window->PathOf("atten.wav"), window->PathOf(stationName + ".wav")};
  switch (text[1]) {
    case '\xCD': case '\xED': files.push_back(window->PathOf("nechgorl.wav")); break;  // Н, н
    case '\xD7': case '\xF7': files.push_back(window->PathOf("chetgorl.wav")); break;  // Ч, ч
    case '\xCE': case '\xEE': break;  // О, о
    default: return {};
  }
  const std::string lamp = LampFileOf(text.substr(2, 2));
  if (lamp.empty()) return {};
  files.push_back(window->PathOf(lamp + ".wav"));
  if (text.size() == 5 && text[4] >= '1' && text[4] <= '5') files.push_back(window->PathOf(std::string(1, text[4]) + ".wav"));
  // A name that left the sound folder became an empty path: nothing of it plays.
  for (const std::string& f : files)
    if (f.empty()) return {};
  return files;
}

int StationSoundAlarm(const std::string& name, int station) {
  if (name.empty() || name.size() > 12 || station == 0) return 0;
  const std::string value = SoundValue(name + "_" + std::to_string(station), 299);
  const size_t comma = value.find(',');
  if (comma == std::string::npos || comma == 0) return 0;
  const std::string message = value.substr(0, std::min<size_t>(comma, 200));
  std::string file = value.substr(comma + 1);
  if (const size_t next = file.find(','); next != std::string::npos) file.resize(next);
  if (file.empty()) return 0;
  // The system's simple sound facility plays nothing here, so there is
  // nothing of it to stop.
  if (file != "NULL") SoundWindowPlayFile(file.c_str(), kSoundStopFirst);
  if (message == "NULL") return 1;
  const std::string caption = GameHourMinute() + " -- ст. " + StationName(station);
  wl::MessageBox(MainHandle(), message.c_str(), caption.c_str(), wl::MB_TOPMOST | wl::MB_ICONWARNING);
  SoundWindowStop();
  return 1;
}

void ElementSoundMessage(wl::WPARAM wParam, wl::LPARAM lParam) {
  const unsigned changed = static_cast<unsigned>(wParam >> 8) & 0xFF, state = static_cast<unsigned>(wParam) & 0xFF;
  const auto address = static_cast<recstore::DbAddr>(lParam);
  const o_base element(address);
  if (element.Address() == 0) return;
  const std::string fullName = element.FullName();
  if (changed == 8 && state == 8 && ProfileReadBool("отладка", "ПоказыватьОкноОшибочнойСитуации", true) &&
      !fullName.empty()) {
    const int station = static_cast<uint8_t>(fullName.back());
    const std::string name = fullName.substr(0, fullName.size() - 1);
    if (!StationSoundAlarm(name, station)) {
      SoundWindowPlayList(PlayEventSound(fullName), kSoundStopFirst);
      const std::string head = plat::Lower1251(name.substr(0, 4));
      if (head != plat::Lower1251(Text(kTextSoundQuietA)) && head != plat::Lower1251(Text(kTextSoundQuietB))) {
        const std::string stationName = StationName(station);
        const std::string text = GameHourMinute() + " -- " +
                                 FillOne(Text(kTextSoundNoticeStation), stationName.empty() ? "???" : stationName) +
                                 FillOne(Text(kTextSoundNoticeObject), name);
        wl::MessageBox(MainHandle(), text.c_str(), Text(kTextSoundNoticeCaption).c_str(),
                       wl::MB_TOPMOST | wl::MB_ICONWARNING);
        SoundWindowStop();
      }
    }
  }
  if (changed & 1) SoundReminder(address, static_cast<int>(state & 1));
}

wl::TResponseEntry ElementSoundEntry() {
  return {wl::TResponseEntry::Message, kMsgElementSound, 0, 0,
          [](wl::TWindow&, wl::WPARAM w, wl::LPARAM l) -> wl::LRESULT {
            ElementSoundMessage(w, l);
            return 0;
          },
          {}};
}
