#pragma once
// The reminders of the sound elements: a sound element whose alarm was
// switched on is announced again [звук] "лампа_звук" game seconds later,
// until it is switched off.
#include <cstddef>
#include <cstdint>

// Adds (add 1) or removes (add 0) the reminder of the element with the
// record address `key`; a zero key does nothing.
void SoundReminder(uint32_t key, int add);
// The main tick's pass: every reminder that has fallen due is removed and
// the sound message 0x0808 of its element is posted to the main window.
void SoundReminderPass();
// The reminders still waiting, in the order they were added.
size_t SoundReminderCount();
