#pragma once
// The siding messages: every event of a cargo yard on the workstation that
// runs the model is a 1052-byte record (kind, value, the siding key and the
// participant it addresses) sent as network message 'k' to every client
// with the view right of the yard's station and applied once on the sender.
// Applying it sets the yard's two lamps in the model memory, posts the
// operator's questions to the main MDI client and tells the siding's open
// windows. GUI thread, or a thread that holds the model lock.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TDescrShipYard;

// The window message that carries a siding event (wParam, lParam the yard):
// to the main MDI client, 0 opens the notice that the work is done, a unit
// key the driver's question; to a siding window, the event itself.
inline constexpr uint32_t WM_SIDING_NOTIFY = 0x528;

inline constexpr size_t kSidingMessageSize = 1052;
inline constexpr size_t kSidingKeyChars = 20;
inline constexpr size_t kSidingNameChars = 1024;

struct SidingMessage {
  uint32_t kind = 0;
  int32_t value = 0;
  std::string key;   // at most 20 characters
  std::string name;  // the addressed participant; empty: nobody in particular
};

// The record's bytes: kind at 0, value at 4, the key at 8 (not terminated
// when it fills its 20 bytes), the name at 28.
std::array<uint8_t, kSidingMessageSize> PackSidingMessage(const SidingMessage& message);
// None unless the bytes are exactly one record; key and name are read
// within their fields.
std::optional<SidingMessage> ReadSidingMessage(const uint8_t* bytes, size_t size);

// Whether the participant name is this workstation's own (entry 0 of the
// client table, over at most 1024 characters); an empty or missing name is
// own except on a pupil's workstation.
bool IsOwnParticipant(const char* name);

// The client the yard's questions go to: on the server of a networked game
// the client (row 1 up) that may operate the yard's station with the
// smallest address (a client of address 0 only until the next that
// qualifies); none in every other exchange mode.
std::optional<std::string> ChooseSidingOperator(const TDescrShipYard& yard);

// Builds the record, sends it to the clients with the view right of the
// yard's station and applies it here; false without a yard.
bool SendSidingMessage(const TDescrShipYard* yard, int32_t kind, int32_t value);
// The lamps and the main window's questions of one message.
void ApplySidingMessage(TDescrShipYard* yard, const SidingMessage* message);
// ApplySidingMessage, then the yard's open siding windows.
void DeliverSidingEvent(TDescrShipYard* yard, const SidingMessage& message);
// A message 'k' as the network brought it: accepted only from the model's
// workstation (this one, address and port 0, or the server of a pupil) and
// only for a yard of the registry.
void ReceiveSidingMessage(const uint8_t* bytes, size_t size, uint32_t address, uint16_t port);
// Sets the yard's completion notice and applies a kind 9 message here.
void SetCompletionNotice(TDescrShipYard& yard, bool flag);

// The yard of the registry a message names (its key compared within the
// message's 20 characters), or none.
TDescrShipYard* YardOfMessage(const SidingMessage& message);

// An open window of a siding that wants its events; it is listed while it
// lives. With an empty siding key it hears every siding's events.
class SidingEventWindow {
 public:
  explicit SidingEventWindow(std::string siding);
  virtual ~SidingEventWindow();
  SidingEventWindow(const SidingEventWindow&) = delete;
  SidingEventWindow& operator=(const SidingEventWindow&) = delete;
  const std::string& Siding() const { return siding_; }
  virtual void SidingEvent(const SidingMessage& message) = 0;

 private:
  std::string siding_;
};
