#pragma once
// One entry of a fault's protocol: what happened to the fault and who did
// what (a status change, a journal entry of ДУ-46 or ВТ-100, a request to a
// repair service and its answer, a message on the screen), and the record
// in which a list of entries crosses to a list view.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qzlib/ByteImage.h"

#pragma pack(push, 1)
// The plain part of an entry, saved and copied as one block. The texts of
// the entry are kept beside it, never inside.
struct FaultEventHead {
  int32_t kind;  // source flags; 2: made by the user; 1: a request or an answer
  int32_t gameTime;
  int32_t authorPost;
  char authorSurname[30];  // zero-filled; a 30-letter name has no terminator
  int32_t signTime;
  int32_t signerPost;  // 0 when unsigned
  char signerSurname[30];
  int32_t state;    // of a request: 2 waiting, 4 answer, 0 answered in time, 3 late
  int32_t journal;  // 1 ДУ-46, 2 ВТ-100, 4 screen, 8 request
};
#pragma pack(pop)
static_assert(sizeof(FaultEventHead) == 88);
static_assert(offsetof(FaultEventHead, gameTime) == 4 && offsetof(FaultEventHead, authorPost) == 8);
static_assert(offsetof(FaultEventHead, authorSurname) == 12 && offsetof(FaultEventHead, signTime) == 42);
static_assert(offsetof(FaultEventHead, signerPost) == 46 && offsetof(FaultEventHead, signerSurname) == 50);
static_assert(offsetof(FaultEventHead, state) == 80 && offsetof(FaultEventHead, journal) == 84);

#pragma pack(push, 1)
// An entry on its way to a list view (locally or over the remote call);
// the sender zero-fills it first.
struct FaultListTransferRecord {
  char faultName[256];  // at most 255 letters, zero-terminated
  int32_t station;      // of the fault's object
  int32_t otherStation;  // the span's other station, 0 off a span
  int32_t kind;
  int32_t gameTime;
  int32_t authorPost;
  char authorSurname[32];  // readers take 30
  int32_t signTime;
  int32_t signerPost;
  char signerSurname[32];
  int32_t state;
  int32_t journal;
  char message[1024];  // the first 1024 bytes, not terminated when full
  int32_t timeStamp;
  char extra[32];  // left zero by the sender
  int32_t number;
  int32_t faultKey;
};
#pragma pack(pop)
static_assert(sizeof(FaultListTransferRecord) == 1424);
static_assert(offsetof(FaultListTransferRecord, station) == 256 && offsetof(FaultListTransferRecord, kind) == 264);
static_assert(offsetof(FaultListTransferRecord, authorSurname) == 276 &&
              offsetof(FaultListTransferRecord, signTime) == 308);
static_assert(offsetof(FaultListTransferRecord, signerSurname) == 316 &&
              offsetof(FaultListTransferRecord, state) == 348);
static_assert(offsetof(FaultListTransferRecord, message) == 356 &&
              offsetof(FaultListTransferRecord, timeStamp) == 1380);
static_assert(offsetof(FaultListTransferRecord, extra) == 1384 && offsetof(FaultListTransferRecord, number) == 1416);
static_assert(offsetof(FaultListTransferRecord, faultKey) == 1420);

// Journal bits.
constexpr int32_t kJournalDu46 = 1, kJournalVt100 = 2, kJournalScreen = 4, kJournalRequest = 8;
// Request states.
constexpr int32_t kRequestInTime = 0, kRequestWaiting = 2, kRequestLate = 3, kRequestAnswer = 4;

class FaultEvent {
 public:
  // An empty entry stamped now.
  FaultEvent();
  // A message with its author, kind, journal bits and state.
  FaultEvent(std::string message, int32_t authorPost, std::string_view authorSurname, int32_t kind,
             int32_t journal, int32_t state);
  // A copy of another entry's plain part with a message of its own.
  FaultEvent(const FaultEventHead& head, std::string message);

  // A message for the screen: kind 1, journal bits 4, no author.
  static FaultEvent Screen(std::string message);
  // A request or an answer: kind 1, journal bits 8, the request's text as
  // the extra text.
  static FaultEvent Request(std::string message, std::string extra, int32_t state);

  void SetAuthor(int32_t post, std::string_view surname);
  // The signing game time becomes the game's current second.
  void SetSigner(int32_t post, std::string_view surname);
  // The post of the author (or the signer) and at most `length` letters of
  // the surname.
  int32_t GetPerson(bool signer, char* surname, size_t length) const;

  // Is this a request-or-answer entry (kind 1, journal bit 8) in `state`?
  bool IsRequestIn(int32_t state) const;

  // Fields 264 to 1416 of the transfer record.
  void ToTransfer(FaultListTransferRecord& out) const;
  static FaultEvent FromTransfer(const FaultListTransferRecord& in);

  // The entry's saved form in the fault manager's block: time stamp,
  // number, message, extra text, plain part.
  void Save(qz::ByteWriter& w) const;
  void Load(qz::ByteReader& r);

  FaultEventHead head{};
  std::string message;
  int32_t timeStamp = 0;  // system time plus the local time correction
  int32_t number = 0;     // given when the manager stores the entry
  std::string extra;
};

// The journals of the bits, "ДУ-46, ВТ-100, экран" order, joined by ", ".
std::string JournalTexts(int32_t journal);

// The seconds added to the system time in every entry's time stamp; 0 until
// the fault manager sets it once (the difference between the current
// calendar time and its local broken-down form taken back as universal time).
int32_t LocalTimeCorrection();
void SetLocalTimeCorrection();
// The system time plus the correction.
int32_t FaultTimeStamp();
