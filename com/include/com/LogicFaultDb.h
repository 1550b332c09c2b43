#pragma once
// The logic-fault database client: an in-process component, class
// {3AACBB5D-C1EA-4691-BC3A-22BF7592088C}, that the logic-fault control's
// synchroniser (vel/Lgk) and its periodic clearing create. Its five
// operations follow IUnknown's three; the second is not used.
#include <cstddef>
#include <cstdint>

#include "com/com.h"

inline constexpr CLSID CLSID_LogicFaultDbClient = com::GuidLiteral("{3AACBB5D-C1EA-4691-BC3A-22BF7592088C}");

#pragma pack(push, 1)
// One event of the logic-fault control, 1538 bytes, zero unless set; texts
// end inside their fields except the preset comment, which may fill its 254.
struct LgkEventRecord {
  int32_t kind = 0;                 // 2 start, 3 stop, 4/5 KTS on/off, 6 alarm, 7 confirmed, 9 cleared
  char stationName[100] = {};       // the station's short name
  int32_t stationCode = 0;
  int32_t spanStationCode = 0;      // the span's other end, for objects of type 1
  char objectName[20] = {};         // without the station-number byte
  int32_t objectClass = 0;
  int32_t faultType = 0;            // 0 to 17
  char presetComment[254] = {};     // the first bytes of the entry's comment file
  int32_t eventTime = 0;            // game seconds
  int32_t alarmTime = 0;
  int32_t secondFlag = 0;
  int32_t hasCommentFile = 0;
  int32_t confirmationTime = 0;     // or the clearing time
  char confirmedBy[100] = {};       // "предустановлен" in an alarm
  char position[20] = {};           // "Должность" of the confirming person
  char comment[1000] = {};
  uint16_t reserved = 0;
  uint16_t trailer = 0;
};
#pragma pack(pop)
static_assert(sizeof(LgkEventRecord) == 1538);
static_assert(offsetof(LgkEventRecord, stationCode) == 104 && offsetof(LgkEventRecord, objectName) == 112);
static_assert(offsetof(LgkEventRecord, faultType) == 136 && offsetof(LgkEventRecord, presetComment) == 140);
static_assert(offsetof(LgkEventRecord, eventTime) == 394 && offsetof(LgkEventRecord, alarmTime) == 398);
static_assert(offsetof(LgkEventRecord, confirmationTime) == 410 && offsetof(LgkEventRecord, confirmedBy) == 414);
static_assert(offsetof(LgkEventRecord, position) == 514 && offsetof(LgkEventRecord, comment) == 534);
static_assert(offsetof(LgkEventRecord, trailer) == 1536);

// The workstation's registration. The fields keep their order; the three
// texts are the platform's pointers (owned by the caller for the call's
// length), so the record is not a fixed 32-byte image on 64 bits.
struct LgkRegistrationRecord {
  const char* compositionName = nullptr;  // the composition path's entry name
  uint32_t compositionCrc = 0;            // CRC-32 of its content, 0 when unreadable
  uint32_t compositionSize = 0;           // low 32 bits
  const char* moduleName = nullptr;       // [database] "НазваниеМодуля"
  const char* stationList = nullptr;      // per station: code, '\n', name, '\n'
  int32_t stationListLength = 0;          // characters
  uint32_t writeTimeHigh = 0;             // last write, as a file time (100 ns since 1601)
  uint32_t writeTimeLow = 0;
};

struct ILogicFaultDbClient : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{CDED9528-51B9-4D0E-9A13-8E3DD8774BFC}");
  // The full path of the connection-parameters file (UTF-16).
  virtual HRESULT Connect(BSTR path) = 0;
  virtual HRESULT Reserved() = 0;
  virtual HRESULT Send(LgkEventRecord record) = 0;
  virtual HRESULT Register(LgkRegistrationRecord record, int32_t* clientId) = 0;
  // Removes the records older than `span` seconds before `now`.
  virtual HRESULT Clear(int32_t now, int32_t span, int32_t flag) = 0;
};
