#pragma once
// A repair crew's report to the pupils (network message 'e'): the fault, the
// kind of the report, who reports (the duty, at most 19 characters, and the
// crew's name, at most 29) and the text. Laid out as i32 fault, i32 kind, a
// 20-byte and a 30-byte zero-padded text, then the text with its zero.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FaultEventNotice {
  int32_t fault = 0;
  int32_t kind = 0;
  std::string duty;
  std::string crew;
  std::string text;
};

inline constexpr size_t kFaultNoticeDuty = 20;
inline constexpr size_t kFaultNoticeCrew = 30;
inline constexpr size_t kFaultNoticeHead = 8 + kFaultNoticeDuty + kFaultNoticeCrew;

// The payload: the duty and crew names cut to fit their fields with their
// zero, the text whole.
std::vector<uint8_t> PackFaultEventNotice(const FaultEventNotice& notice);
// None for a payload shorter than its head or whose text has no zero
// inside it; the two names end at their first zero or their field's end.
std::optional<FaultEventNotice> ReadFaultEventNotice(const uint8_t* data, size_t size);
// The report on the operator's screen: in the crew's message dialog that
// the start-up installs once (below); a program without it (a test of this
// layer) shows it in a box titled "Сообщение: " with the duty and the crew.
void ShowFaultEventNotice(const FaultEventNotice& notice);
void SetFaultNoticeViewer(void (*viewer)(const FaultEventNotice& notice));
bool FaultNoticeViewerInstalled();
