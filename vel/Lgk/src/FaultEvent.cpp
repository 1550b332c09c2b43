/*
 * Holds an entry of the fault protocol: its message, times, author, signer and journals. The
 * constructors go through the default one, which sets the time stamp and the game time; Screen and
 * Request then fill in the fields of their sort. An entry travels as a fixed-size record through
 * ToTransfer and FromTransfer, or as a stream through Save and Load. Surnames sit in fixed 30-byte
 * fields that may lack a terminator, so they are read with a width limit.
 */
#include "Lgk/FaultEvent.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>

#include "Lgk/FaultFile.h"
#include "Simulate/SimulationClock.h"

namespace {

// A process fact (the machine's time zone), not a game's state.
std::atomic<int32_t> g_localTimeCorrection{0};

// Clearing the whole field first keeps the tail of a longer, earlier surname from showing through.
// A surname of 30 bytes or more fills the field and leaves no terminating zero.
void CopySurname(char (&field)[30], std::string_view surname) {
  std::memset(field, 0, sizeof field);
  qz::CopyView(field, surname.substr(0, sizeof field));
}

// Ends the text at the first zero or, if there is none, at the full width, so a completely filled
// field is read without running past it. The view points into the field and lives no longer than
// it does.
std::string_view FieldText(const char* field, size_t width) {
  const void* end = std::memchr(field, 0, width);
  return {field, end ? static_cast<size_t>(static_cast<const char*>(end) - field) : width};
}

}  // namespace

int32_t LocalTimeCorrection() { return g_localTimeCorrection.load(); }

void SetLocalTimeCorrection() {
  // The broken-down local time taken back as universal time: the same as
  // converting it with the time zone removed, without touching the
  // process's environment (which other threads may read at the same time).
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  const time_t back = timegm(&local);
  g_localTimeCorrection.store(static_cast<int32_t>(now - back));
}

int32_t FaultTimeStamp() { return static_cast<int32_t>(time(nullptr)) + LocalTimeCorrection(); }

FaultEvent::FaultEvent() : timeStamp(FaultTimeStamp()) { head.gameTime = SimSecond(); }

FaultEvent::FaultEvent(std::string text, int32_t authorPost, std::string_view authorSurname, int32_t kind,
                       int32_t journal, int32_t state)
    : FaultEvent() {
  message = std::move(text);
  head.kind = kind;
  head.journal = journal;
  head.state = state;
  SetAuthor(authorPost, authorSurname);
}

// Copying the whole head replaces the game time just set by the default constructor, so the entry
// keeps the time in plain; timeStamp remains that of the creation.
FaultEvent::FaultEvent(const FaultEventHead& plain, std::string text) : FaultEvent() {
  head = plain;
  message = std::move(text);
}

FaultEvent FaultEvent::Screen(std::string text) {
  FaultEvent e;
  e.message = std::move(text);
  e.head.kind = 1;
  e.head.journal = kJournalScreen;
  return e;
}

FaultEvent FaultEvent::Request(std::string text, std::string requestText, int32_t state) {
  FaultEvent e;
  e.message = std::move(text);
  e.extra = std::move(requestText);
  e.head.kind = 1;
  e.head.journal = kJournalRequest;
  e.head.state = state;
  return e;
}

void FaultEvent::SetAuthor(int32_t post, std::string_view surname) {
  head.authorPost = post;
  CopySurname(head.authorSurname, surname);
}

// Signing also records the current game second, so a second signature replaces the signer and the
// time together.
void FaultEvent::SetSigner(int32_t post, std::string_view surname) {
  head.signerPost = post;
  CopySurname(head.signerSurname, surname);
  head.signTime = SimSecond();
}

// The post is returned even when surname is null or length is 0, so a caller may ask for the post
// alone. length includes the terminator: with length 5, "Petrov" is cut to "Petr".
int32_t FaultEvent::GetPerson(bool signer, char* surname, size_t length) const {
  const char* field = signer ? head.signerSurname : head.authorSurname;
  if (surname != nullptr && length > 0) {
    const std::string_view text = FieldText(field, 30);
    const size_t n = std::min(text.size(), length - 1);
    qz::CopyView(surname, text.substr(0, n));
    surname[n] = '\0';
  }
  return signer ? head.signerPost : head.authorPost;
}

// The journal is tested as a bit, so a request that is also in other journals still matches, while
// kind and state must be exactly equal.
bool FaultEvent::IsRequestIn(int32_t state) const {
  return head.kind == 1 && (head.journal & kJournalRequest) != 0 && head.state == state;
}

// Leaves faultName, faultKey, station, otherStation and extra of out as they were; the event does
// not fill them. The text fields are cleared before copying, so no old bytes travel with the
// record.
void FaultEvent::ToTransfer(FaultListTransferRecord& out) const {
  out.kind = head.kind;
  out.gameTime = head.gameTime;
  out.authorPost = head.authorPost;
  std::memset(out.authorSurname, 0, sizeof out.authorSurname);
  std::memcpy(out.authorSurname, head.authorSurname, sizeof head.authorSurname);
  out.signTime = head.signTime;
  out.signerPost = head.signerPost;
  std::memset(out.signerSurname, 0, sizeof out.signerSurname);
  std::memcpy(out.signerSurname, head.signerSurname, sizeof head.signerSurname);
  out.state = head.state;
  out.journal = head.journal;
  std::memset(out.message, 0, sizeof out.message);
  // A longer message is cut to the field and then has no terminator; FromTransfer reads it back
  // through FieldText for that reason.
  qz::CopyView(out.message, std::string_view(message).substr(0, sizeof out.message));
  out.timeStamp = timeStamp;
  out.number = number;
}

FaultEvent FaultEvent::FromTransfer(const FaultListTransferRecord& in) {
  FaultEvent e;
  e.head.kind = in.kind;
  e.head.gameTime = in.gameTime;
  e.head.authorPost = in.authorPost;
  std::memcpy(e.head.authorSurname, in.authorSurname, sizeof e.head.authorSurname);
  e.head.signTime = in.signTime;
  e.head.signerPost = in.signerPost;
  std::memcpy(e.head.signerSurname, in.signerSurname, sizeof e.head.signerSurname);
  e.head.state = in.state;
  e.head.journal = in.journal;
  e.message = std::string(FieldText(in.message, sizeof in.message));
  e.timeStamp = in.timeStamp;
  e.extra = std::string(FieldText(in.extra, sizeof in.extra));
  e.number = in.number;
  return e;
}

void FaultEvent::Save(qz::ByteWriter& w) const {
  w.I32(timeStamp);
  w.I32(number);
  faultfile::write_string(w, message);
  faultfile::write_string(w, extra);
  // The head is written as raw memory, so changing its fields, their order or their padding
  // changes the stream format.
  faultfile::write_block(w, &head, sizeof head);
}

void FaultEvent::Load(qz::ByteReader& r) {
  timeStamp = faultfile::read_i32(r);
  number = faultfile::read_i32(r);
  faultfile::read_string(r, message);
  faultfile::read_string(r, extra);
  faultfile::read_block(r, &head, sizeof head);
}

// Lists the journals in table order, whatever the mask: the ДУ-46 and screen bits together give
// "ДУ-46, экран". A bit that is not in the table adds nothing, and a mask of 0 gives an empty
// text.
std::string JournalTexts(int32_t journal) {
  static constexpr struct { int32_t bit; const char* text; } kJournals[] = {
      {kJournalDu46, "ДУ-46"}, {kJournalVt100, "ВТ-100"}, {kJournalScreen, "экран"}};
  std::string out;
  for (const auto& j : kJournals) {
    if ((journal & j.bit) == 0) continue;
    if (!out.empty()) out += ", ";
    out += j.text;
  }
  return out;
}
