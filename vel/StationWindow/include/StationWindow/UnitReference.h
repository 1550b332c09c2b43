#pragma once
// The unit reference: what the model knows of one rolling unit in plain
// lines (its kind, number, marks and index, its mark text, speed, length
// and mass, its consist, with debugging its movement state), shown in the
// modeless reference lines window. The steps that need the model go to the
// local routine or to the server by IsModelLocal. GUI thread.
#include <cstdint>
#include <string>

#include "qzlib/QZ_TrustMem.h"
#include "wl/rpcdialog.h"

namespace wl {
class TListBox;
class TWindow;
}  // namespace wl

inline constexpr unsigned kUnitReferenceTemplate = 30;
inline constexpr int kUnitReferenceList = 101;

// The reference text block of a unit (the receiver frees it), or none when
// the marker text is longer than 13 characters. A marker that begins with
// "@" (blanks around it cut) and a unit not 0 take the unit for a record
// address, else for a unit number.
HeapBlock UnitReferenceText(int32_t unit, int32_t markerLength, const char* marker);

// The unit's reference in the reference lines window: only outside a
// simulator mode with [настройка] "Режим" exactly "управление", or with
// [настройка] "отладка" on.
void ShowUnitReference(wl::TWindow* parent, int32_t unit, const std::string& marker);

// The modeless window of a block of reference lines about rolling units:
// the lines in list 101; the number of the first line's second word is
// spoken. It owns the block until it has shown it.
class ZPoluPolnSpPe : public TRpcDialog {
 public:
  ZPoluPolnSpPe(wl::TWindow* parent, HeapBlock block, unsigned resId = kUnitReferenceTemplate,
                wl::TModule* module = nullptr);
  ~ZPoluPolnSpPe() override;

  void SetupWindow() override;
  // The window goes: the current sound stops (once).
  void Destroy(int retVal = 0) override;
  wl::TListBox* List() const { return list_; }

 private:
  void StopVoice();

  HeapBlock block_;
  wl::TListBox* list_;
  bool stopped_ = false;
};

// How the reference lines window speaks a unit's number (1..9999) and
// stops what it said; the start-up installs the sound window's. Without
// it nothing is said.
struct ReferenceVoice {
  void (*announce)(int number) = nullptr;
  void (*stop)() = nullptr;
};
void SetReferenceVoice(ReferenceVoice voice);
