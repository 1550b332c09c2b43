#pragma once
// The schema of the model's record store DB_MNS: record types with their
// byte images, fields, keys and sets, by the numbers that the code uses.
//
// Record type = 10000 + index, set = 20000 + index, field = record index ×
// 1000 + position within the record (group parts and compound keys counted).
// Images are packed, little-endian, exactly as the store keeps them.
#include <cstddef>
#include <cstdint>

namespace recstore {

// A database address: file number in the high byte, slot below. 0 = none.
using DbAddr = uint32_t;

// Record types.
inline constexpr int OBJ_REC = 10000;
inline constexpr int SENSE_REC = 10001;
inline constexpr int SLIDE_REC = 10002;
inline constexpr int ROUTE_REC = 10003;
inline constexpr int OR__REC = 10004;
inline constexpr int BUTTON_REC = 10005;
inline constexpr int BR__REC = 10006;
inline constexpr int MS_REC = 10007;
inline constexpr int PE_REC = 10008;
inline constexpr int WAG_REC = 10009;
inline constexpr int LOK_REC = 10010;
inline constexpr int LBR_REC = 10011;

// Sets.
inline constexpr int SLAVE_SET = 20000;
inline constexpr int SLIDE_SET = 20001;
inline constexpr int OBJ_OR_SET = 20002;
inline constexpr int ROUTE_OR_SET = 20003;
inline constexpr int BUTN_BR_SET = 20004;
inline constexpr int ROUTE_BR_SET = 20005;
inline constexpr int WL_SET = 20006;
inline constexpr int LBR_SET = 20007;

// Fields.
enum : int {
  OBJNAME = 0, OBJ_X, OBJ_Y, OBJTYPE, STAT_COUNT, STATE, CODE, ICCLR, PRO_12, GRADIENT, TWIN,
  EXTENT_WAY, STAGE_END, OBJ_NATURE, HARD_GROUP, HARD_START, HARD_BITS, HARD_POS, OBJ_IN_ROUTE,
  OBJ_BROKED, OBJ_COORD,

  SNS_FONT = 1000, SNS_COLOR, SNS_X, SNS_Y, SNS_DATA, SENSE_COORD,

  SLIDE_DATA = 2000,

  SEMA_FIRST = 3000, ROUTE_TYPE, ROUTE_DIR,

  OR_STATE = 4000, SEMA_HP,

  BUTTON_NAME = 5000, BUTTON_X, BUTTON_Y, BUTTON_COORD,

  ORD_NUMBER = 6000, HP_PREV_LAMP,

  TIME_EV_MS = 7000, TIP_MS, ADD_MS, STATNUM_MS,

  NOMER_PE = 8000, USLNR_PE, INDEX_PE, LITER_PE, TIP_PE, LEN_PE, TIMEG_PE, TIMEH_PE, G_PE, SG_PE,
  PG_PE, H_PE, SH_PE, PH_PE, ARRIVAL_WAY_PE, DEPARTURE_WAY_PE, KODF_PE, KODN_PE, MASSA_PE,
  OSOTM_PE, ARRIVAL_PE, DEPARTURE_PE, DRAGS_COUNT_PE, TIMEPO_PE, PO_PE, FPO_PE, VBAD_PE,
  ADDOPEN_PE, LAST_CHANGE_TIME_PE, TIMEOPEN_PE, ABANDON_IOWAY, OUT_OF_OBSCURE_PE, SIGNAL_PE,
  SIGNAL_OBJ, SPEEDING_UP_ACC, V_BEG, T_BEG, DISTANCEG_TO_JOINT, DISTANCEH_TO_JOINT, V_END,
  V_LIMIT, CAUSE_LIMIT, FLAG_FIXING, TRAVERSED_PATH, LAST_SWITCHJOINT, TIMEORIGSTOP, FEATURES,
  TIME_CHECK_UP, TIME_PREV_CHECK_UP, ESR1_CHECK_UP, ESR2_CHECK_UP,

  NPP_WAG = 9000, NOMER_WAG, LEN_WAG, NETTO_WAG, BRUTTO_WAG, KODN_WAG, KLIENT_WAG, GRUZ_WAG,
  PODSH_WAG, OS1_WAG, OS2_WAG, OS3_WAG, PLOMBA_WAG, KONTSG_WAG, KONTSP_WAG, KONTKG_WAG,
  KONTKP_WAG, PRIMETS_WAG, HREN_WAG, WAY_DEST_WAG, BEGIN_TO_TIME_VAN, END_TO_TIME_VAN, ESR_PNP,
  DCC_ADDR, DIR_WAG, HOOKF_WAG,

  NOMER_LOK = 10000, TIP_LOK, POD_LOK, DEPO_LOK, DOROGA_LOK, HREN_LOK, POINT_TO_LOK,
  STATUS_TO_LOK, ENTRY_TIME_LOK, BEGIN_TO_TIME_LOK, END_TO_TIME_LOK, DIR_LOK, LEN_LOK, HOOKF_LOK,

  FIOM_LBR = 11000, TNM_LBR, FIOP_LBR, TNP_LBR, TIMENR_LBR, HREN_LBR,
};

// Record images.
#pragma pack(push, 1)
struct ObjRec {
  static constexpr int kType = OBJ_REC;
  char OBJNAME[13];
  int16_t OBJ_X;
  int16_t OBJ_Y;
  char OBJTYPE;
  char STAT_COUNT;
  struct {
    char CODE;
    char ICCLR;
  } STATE[3];
  char PRO_12[2][2];
  char GRADIENT;
  DbAddr TWIN;
  int16_t EXTENT_WAY;
  char STAGE_END;
  char OBJ_NATURE;
  char HARD_GROUP;
  char HARD_START;
  char HARD_BITS;
  int16_t HARD_POS;
  DbAddr OBJ_IN_ROUTE;
  char OBJ_BROKED;
};
static_assert(sizeof(ObjRec) == 48);
static_assert(offsetof(ObjRec, HARD_POS) == 41 && offsetof(ObjRec, OBJ_BROKED) == 47);

struct SenseRec {
  static constexpr int kType = SENSE_REC;
  int16_t SNS_FONT;
  char SNS_COLOR;
  int16_t SNS_X;
  int16_t SNS_Y;
  char SNS_DATA[5];
};
static_assert(sizeof(SenseRec) == 12);

struct SlideRec {
  static constexpr int kType = SLIDE_REC;
  char SLIDE_DATA[84];
};
static_assert(sizeof(SlideRec) == 84);

struct RouteRec {
  static constexpr int kType = ROUTE_REC;
  DbAddr SEMA_FIRST;
  char ROUTE_TYPE;
  char ROUTE_DIR;
};
static_assert(sizeof(RouteRec) == 6);

struct OrRec {
  static constexpr int kType = OR__REC;
  char OR_STATE;
  int16_t SEMA_HP;
};
static_assert(sizeof(OrRec) == 3);

struct ButtonRec {
  static constexpr int kType = BUTTON_REC;
  char BUTTON_NAME[13];
  int16_t BUTTON_X;
  int16_t BUTTON_Y;
};
static_assert(sizeof(ButtonRec) == 17);

struct BrRec {
  static constexpr int kType = BR__REC;
  int16_t ORD_NUMBER;
  int16_t HP_PREV_LAMP;
};
static_assert(sizeof(BrRec) == 4);

struct MsRec {
  static constexpr int kType = MS_REC;
  int32_t TIME_EV_MS;
  char TIP_MS;
  DbAddr ADD_MS;
  char STATNUM_MS;
};
static_assert(sizeof(MsRec) == 10);

struct PeRec {
  static constexpr int kType = PE_REC;
  int32_t NOMER_PE;
  int16_t USLNR_PE;
  char INDEX_PE[15];
  char LITER_PE[6];
  char TIP_PE;
  int16_t LEN_PE;
  int32_t TIMEG_PE;
  int32_t TIMEH_PE;
  DbAddr G_PE;
  DbAddr SG_PE;
  DbAddr PG_PE;
  DbAddr H_PE;
  DbAddr SH_PE;
  DbAddr PH_PE;
  DbAddr ARRIVAL_WAY_PE;
  DbAddr DEPARTURE_WAY_PE;
  int16_t KODF_PE;
  int16_t KODN_PE;
  int16_t MASSA_PE;
  char OSOTM_PE;
  char ARRIVAL_PE;
  char DEPARTURE_PE;
  char DRAGS_COUNT_PE;
  int32_t TIMEPO_PE;
  DbAddr PO_PE;
  char FPO_PE;
  int16_t VBAD_PE;
  DbAddr ADDOPEN_PE;
  uint32_t LAST_CHANGE_TIME_PE;
  int32_t TIMEOPEN_PE;
  DbAddr ABANDON_IOWAY;
  int16_t OUT_OF_OBSCURE_PE;
  char SIGNAL_PE[10];
  DbAddr SIGNAL_OBJ;
  int32_t SPEEDING_UP_ACC;
  int32_t V_BEG;
  int32_t T_BEG;
  int32_t DISTANCEG_TO_JOINT;
  int32_t DISTANCEH_TO_JOINT;
  int32_t V_END;
  int32_t V_LIMIT;
  int32_t CAUSE_LIMIT;
  int32_t FLAG_FIXING;
  int32_t TRAVERSED_PATH;
  int32_t LAST_SWITCHJOINT;
  int32_t TIMEORIGSTOP;
  int32_t FEATURES;
  int32_t TIME_CHECK_UP;
  int32_t TIME_PREV_CHECK_UP;
  int32_t ESR1_CHECK_UP;
  int32_t ESR2_CHECK_UP;
};
static_assert(sizeof(PeRec) == 191);
static_assert(offsetof(PeRec, G_PE) == 38 && offsetof(PeRec, H_PE) == 50 &&
              offsetof(PeRec, SIGNAL_OBJ) == 119);

struct WagRec {
  static constexpr int kType = WAG_REC;
  int16_t NPP_WAG;
  int32_t NOMER_WAG;
  char LEN_WAG;
  char NETTO_WAG;
  char BRUTTO_WAG;
  int32_t KODN_WAG;
  int32_t KLIENT_WAG;
  int32_t GRUZ_WAG;
  char PODSH_WAG;
  char OS1_WAG;
  char OS2_WAG;
  char OS3_WAG;
  char PLOMBA_WAG;
  char KONTSG_WAG;
  char KONTSP_WAG;
  char KONTKG_WAG;
  char KONTKP_WAG;
  char PRIMETS_WAG[20];
  char HREN_WAG;
  DbAddr WAY_DEST_WAG;
  int32_t BEGIN_TO_TIME_VAN;
  int32_t END_TO_TIME_VAN;
  int32_t ESR_PNP;
  int32_t DCC_ADDR;
  char DIR_WAG;
  char HOOKF_WAG[2];
};
static_assert(sizeof(WagRec) == 74);

struct LokRec {
  static constexpr int kType = LOK_REC;
  int32_t NOMER_LOK;
  char TIP_LOK[8];
  int16_t POD_LOK;
  char DEPO_LOK[5];
  char DOROGA_LOK[3];
  char HREN_LOK;
  int16_t POINT_TO_LOK;
  int16_t STATUS_TO_LOK;
  int32_t ENTRY_TIME_LOK;
  int32_t BEGIN_TO_TIME_LOK;
  int32_t END_TO_TIME_LOK;
  char DIR_LOK;
  char LEN_LOK;
  char HOOKF_LOK[2];
};
static_assert(sizeof(LokRec) == 43);

struct LbrRec {
  static constexpr int kType = LBR_REC;
  char FIOM_LBR[10];
  int16_t TNM_LBR;
  char FIOP_LBR[10];
  int16_t TNP_LBR;
  int32_t TIMENR_LBR;
  char HREN_LBR;
};
static_assert(sizeof(LbrRec) == 29);
#pragma pack(pop)

// The schema tables, for the engine, the dictionary and the tests.
enum class FieldKind : uint8_t {
  kChar,       // one 8-bit value
  kInt16,      // signed
  kInt32,      // signed
  kUInt32,     // unsigned
  kAddress,    // database address
  kText,       // char array, NUL-padded text
  kGroup,      // array of entries made of the following group parts
  kGroupPart,  // part of each entry of the group before it; not a field of its own
  kCompound,   // compound key of other fields; has no bytes of its own
};

struct FieldInfo {
  int number;
  const char* name;
  FieldKind kind;
  uint16_t width;   // bytes in the image (for a compound key: of the key value)
  uint16_t offset;  // within the image (0 for a compound key)
  int8_t keyFile;   // file number of its key, -1 when the field is no key
  int components[2];  // compound key: the fields in key order, both ascending
};

struct RecordInfo {
  int number;
  const char* name;
  uint16_t size;      // image bytes
  uint8_t file;       // number of the data file that holds its records
};

struct SetInfo {
  int number;
  const char* name;
  int owner;          // record type
  int members[2];     // record types; 0 when unused
  bool orderNext;     // true: after the current member; false: last
};

struct FileInfo {
  uint8_t number;     // the ".00N" of its name and the high byte of its addresses
  bool keyFile;
};

inline constexpr int kRecordTypes = 12;
inline constexpr int kSets = 8;
inline constexpr int kFiles = 6;

const RecordInfo* FindRecordInfo(int type);
const FieldInfo* FindFieldInfo(int field);
const SetInfo* FindSetInfo(int set);
// All fields in number order; `count` receives their number (140).
const FieldInfo* AllFields(int* count);
const RecordInfo* AllRecords();  // kRecordTypes entries
const SetInfo* AllSets();        // kSets entries
const FileInfo* AllFiles();      // kFiles entries

}  // namespace recstore
