// The process-wide recorder: its start (recording or view mode), the
// channel layer's record and replay calls, the flush once a minute and at
// exit, and the menu's black-box commands.
#include "BlackBox/BlackBoxMain.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "BlackBox/BlackBoxDialogs.h"
#include "qzlib/Exchange.h"
#include "qzlib/autorestart.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/menu.h"
#include "wl/msgbox.h"
#include "wl/types.h"

namespace {
// Created on first use, so it does not depend on the order in which other files' globals are set
// up.
std::unique_ptr<BlackBox>& Main() {
  static std::unique_ptr<BlackBox> recorder;
  return recorder;
}

bool g_closeRegistered = false;

void CloseAtExit() { BlackBoxClose(); }

std::string FormatStamp(int32_t stamp, const char* format) {
  const time_t t = stamp;
  struct tm parts {};
  localtime_r(&t, &parts);
  char text[50] = {};
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

int Ask(const std::string& text, const std::string& caption) {
  return wl::MessageBox(wl::kNoHandle, text.c_str(), caption.c_str(),
                        wl::MB_YESNO | wl::MB_ICONERROR | wl::MB_TASKMODAL);
}
}  // namespace

// Fills in the message line and the box if the caller gave none. The other notifications may stay
// empty, as BlackBox tests them before calling.
void CreateMainBlackBox(ParcelLengthFn length, BlackBoxNotifications notifications) {
  if (!notifications.messageLine) notifications.messageLine = [](const std::string& text) {
    Mprintf("%s", text.c_str());
  };
  if (!notifications.box) notifications.box = [](const std::string& text, const std::string& caption) {
    wl::MessageBox(wl::kNoHandle, text.c_str(), caption.c_str(), wl::MB_OK | wl::MB_TOPMOST);
  };
  Main() = std::make_unique<BlackBox>("main bbx", std::move(notifications), length);
}

void DestroyMainBlackBox() { Main().reset(); }

BlackBox* MainBlackBox() { return Main().get(); }

bool BlackBoxRecording() { return Main() && Main()->Recording(); }

// Does nothing in view mode or before the file is open, so callers need not check the mode.
void BlackBoxRecord(int32_t stamp, uint8_t kind, const uint8_t* payload, int length) {
  if (BlackBoxRecording()) Main()->Append(stamp, kind, payload, length);
}

// The counterpart for view mode: refuses while recording and otherwise passes on what is due by
// the game clock.
bool BlackBoxNextRecord(BbxRecord& out) {
  BlackBox* box = Main().get();
  if (!box || !box->IsOpen() || box->Recording()) return false;
  return box->NextDue(out, GameClock::Instance().CurrentGameTime());
}

// Due from 60 seconds after the last flush, which bounds how long records wait in a block that
// fills slowly.
void BlackBoxFlushIfDue(int32_t now) {
  BlackBox* box = Main().get();
  if (box && box->Recording() && static_cast<int64_t>(now) - box->LastFlush() > 59) box->Flush();
}

// Flushes without closing the file, so it may run both as restart hook and at exit; the second run
// finds an empty buffer unless something was recorded in between.
void BlackBoxClose() {
  if (BlackBoxRecording()) Main()->Flush();
}

// BlackBoxStart appends the file name without a separator, so the result has to end with one.
std::string BlackBoxFolder() {
  char folder[1024] = {};
  ProfileReadPath("пути", "ЧерныйЯщик", "", folder, sizeof folder, true);
  // Without the key: beside the settings file, not wherever the program
  // happens to be started.
  if (!folder[0]) return IniFolder(true);
  return folder;
}

int32_t BlackBoxStoragePeriod() {
  char text[32] = {};
  ProfileReadString("настройка", "Хранение", "7", text, sizeof text);
  const long days = std::strtol(text, nullptr, 10);
  // At most ten years, so that the seconds fit the header's field.
  return static_cast<int32_t>(std::clamp<long>(days, 1, 3650) * 86400);
}

// Needs the file open for writing, as CutToFirstBlock does nothing otherwise. An answer other than
// yes ends the program, unless the debug setting is off: then the records are deleted whatever the
// answer.
void CheckFutureRecords(bool localExchange) {
  BlackBox* box = Main().get();
  int32_t newest = 0;
  if (!box || localExchange || !box->TimeRange(nullptr, &newest)) return;
  const int32_t now = GameClock::Instance().CurrentGameTime();
  if (now >= newest) return;
  const std::string text = "В черном ящике есть записи позже текущего времени.\nПоследняя запись: " +
                           FormatStamp(newest, "%d.%m.%y %H:%M:%S\n\r") + "Текущее время: " +
                           FormatStamp(now, "%d.%m.%y %H:%M:%S\n\r") + "Удалить записи черного ящика?";
  const int answer = Ask(text, "Черный ящик");
  if (ProfileReadBool("отладка", "ЗапросНаУдалениеЧерногоЯщика", true) && answer != wl::IDYES) std::exit(0);
  box->CutToFirstBlock();
}

namespace {
// A paused clock is resumed for the change and paused again, so the jump keeps the pause.
void MoveClockTo(int32_t when) {
  GameClock& clock = GameClock::Instance();
  const bool paused = clock.IsPaused();
  if (paused) clock.Resume();
  clock.Set(when, clock.RunningSpeed());
  if (paused) clock.Pause();
}

bool StartFromBlackBox() {
  char start[64] = {};
  ProfileReadString("настройка", "Начало", "", start, sizeof start);
  return strcasecmp(start, "<StartBbx>") == 0;
}
}  // namespace

// Recording opens the ring, deals with records from the future and then buffers the start text as
// a record. View mode opens the same file read-only and brings the game clock into the recorded
// range.
void BlackBoxStart(const BlackBoxStartParts& parts) {
  BlackBox* box = Main().get();
  if (!box) SYSTEM_FAILURE_HERE("A");
  const std::string path = BlackBoxFolder() + "system.bbx";
  if (!parts.viewMode) {
    std::string text = RunBanner() + "\n" + MncFolderListing();
    if (text.size() > 4095) text.resize(4095);
    // Must precede the opening, because a newly created file gets this text in block 0.
    box->SetStartText(text.c_str());
    if (!box->OpenForWriting(path)) SystemFailure("Ошибка при открытии черного ящика <" + path + ">!");
    CheckFutureRecords(parts.localExchange);
    // Takes effect in memory at once, where Flush compares against it, and reaches the file with
    // the next header write.
    box->Header().period = BlackBoxStoragePeriod();
    if (!g_closeRegistered) {
      // At exit, and before the automatic restart starts the new instance.
      g_closeRegistered = true;
      // Exit handlers run in reverse order of registration. The recorder's static was set up by
      // the call to Main above, so this flush runs before it is destroyed.
      std::atexit(&CloseAtExit);
      AutoRestart::Instance().AddReleaseHook(&BlackBoxClose);
    }
    // Comes after the check for future records, so the mark of this start is not part of the range
    // checked there.
    box->AppendText(GameClock::Instance().CurrentGameTime(), box->StartText().c_str());
    return;
  }

  if (!box->OpenForReading(path)) SystemFailure("Ошибка при открытии черного ящика <" + path + ">!");
  if (!parts.lineSectionTitle.empty() && parts.setCaption) parts.setCaption("Просмотр ЧЯ." + parts.lineSectionTitle);
  const int32_t now = GameClock::Instance().CurrentGameTime();
  int32_t oldest = 0, newest = 0;
  // No range, for example with block 0 alone, is fatal only if the settings take the start time
  // from the black box; otherwise viewing goes on with the clock as it is.
  if (!box->TimeRange(&oldest, &newest)) {
    if (StartFromBlackBox())
      SystemFailure(
          "В AMBRIN.INI указано, что время запуска\n берется с начала черного ящика.\n Попытка чтения времени из "
          "SYSTEM.BBX\n завершилась неудачей.");
    return;
  }
  // A clock still in its first hour from zero moves to the oldest record without a question.
  if (now < 3600) {
    MoveClockTo(oldest);
    return;
  }
  // Up to 60 seconds before the oldest record are tolerated: with 100000 as the oldest, 99940
  // passes and 99939 asks. Declining leaves the clock alone.
  if (static_cast<int64_t>(now) < static_cast<int64_t>(oldest) - 60 || now > newest) {
    const std::string text = "Текущее время " + FormatStamp(now, "%d.%m.%y %H:%M\n\r") +
                             "не попадает в записи черного ящика: с " + FormatStamp(oldest, "%d.%m.%y %H:%M") +
                             " по " + FormatStamp(newest, "%d.%m.%y %H:%M") + ".\n\rПерейти к началу записей?";
    if (Ask(text, "Просмотр черного ящика") == wl::IDYES) MoveClockTo(oldest);
  }
}

// The commands stay in both modes as long as the file is open.
void AdjustBlackBoxMenu(wl::TMenu& menu) {
  BlackBox* box = Main().get();
  if (box && box->IsOpen()) return;
  for (unsigned id : {kCmCopyBlackBox, kCmBlackBoxArchive, kCmServerArchive, kCmBlackBoxRecordView})
    menu.RemoveCommandEverywhere(id);
}
