// The reminder list of the sound elements.
#include "Tu/SoundReminders.h"

#include <vector>

#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "Se/SoundMessages.h"
#include "wl/window.h"
#include "qzlib/GameSlots.h"
#include "qzlib/ModelSettings.h"

namespace {

// The sound message with both bytes 8 announces the element again.
constexpr wl::WPARAM kAnnounceAgain = 0x0808;

// One pending announcement; due is an absolute game time, so a later change of the delay does not
// move it.
struct Reminder {
  uint32_t key;
  int32_t due;  // game second
};

// The sound reminders of the game in hand.
constinit const GameSlot<std::vector<Reminder>> kRemindersSlot("sound reminders");

std::vector<Reminder>& Reminders() { return *kRemindersSlot; }

int32_t ReminderDelay() { return CurrentModelSettings().LampSoundSeconds(); }

}  // namespace

// Adding does not look for the key first: a key added twice has two entries, and a removal takes
// the earliest added one only. Key 0 is ignored both ways.
void SoundReminder(uint32_t key, int add) {
  if (key == 0) return;
  std::vector<Reminder>& list = Reminders();
  if (add) {
    list.push_back({key, GameClock::Instance().CurrentGameTime() + ReminderDelay()});
    return;
  }
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->key == key) {
      list.erase(it);
      return;
    }
}

// Sends what has come due, comparing with one reading of the clock. An entry due at 1030 waits at
// 1029 and goes at 1030.
void SoundReminderPass() {
  std::vector<Reminder>& list = Reminders();
  if (list.empty()) return;
  const int32_t now = GameClock::Instance().CurrentGameTime();
  wl::TApplication* app = wl::GetApplicationObject();
  wl::TWindow* frame = app ? app->GetMainWindow() : nullptr;
  for (auto it = list.begin(); it != list.end();) {
    if (it->due > now) {
      ++it;
      continue;
    }
    if (frame && frame->IsWindow()) frame->PostMessage(kMsgElementSound, kAnnounceAgain, static_cast<wl::LPARAM>(it->key));
    // A due entry leaves the list even when there was no window to post to, so it is announced at
    // most once. erase gives the next valid iterator, which is why the loop header has no
    // increment.
    it = list.erase(it);
  }
}

size_t SoundReminderCount() { return Reminders().size(); }
