// The schema tables of DB_MNS.
#include "recstore/schema.h"

#include <algorithm>
#include <iterator>

namespace recstore {
namespace {

using K = FieldKind;
constexpr int8_t kNoKey = -1;

#define F(name, kind, width, offset) {name, #name, K::kind, width, offset, kNoKey, {0, 0}}
#define FK(name, kind, width, offset, file) {name, #name, K::kind, width, offset, file, {0, 0}}
#define FC(name, a, b, file) {name, #name, K::kCompound, 4, 0, file, {a, b}}

const FieldInfo kFields[] = {
    FK(OBJNAME, kText, 13, 0, 8),
    F(OBJ_X, kInt16, 2, 13),
    F(OBJ_Y, kInt16, 2, 15),
    F(OBJTYPE, kChar, 1, 17),
    F(STAT_COUNT, kChar, 1, 18),
    F(STATE, kGroup, 6, 19),
    F(CODE, kGroupPart, 1, 19),
    F(ICCLR, kGroupPart, 1, 20),
    F(PRO_12, kText, 4, 25),
    F(GRADIENT, kChar, 1, 29),
    F(TWIN, kAddress, 4, 30),
    F(EXTENT_WAY, kInt16, 2, 34),
    F(STAGE_END, kChar, 1, 36),
    F(OBJ_NATURE, kChar, 1, 37),
    F(HARD_GROUP, kChar, 1, 38),
    F(HARD_START, kChar, 1, 39),
    F(HARD_BITS, kChar, 1, 40),
    F(HARD_POS, kInt16, 2, 41),
    F(OBJ_IN_ROUTE, kAddress, 4, 43),
    F(OBJ_BROKED, kChar, 1, 47),
    FC(OBJ_COORD, OBJ_X, OBJ_Y, 7),

    F(SNS_FONT, kInt16, 2, 0),
    F(SNS_COLOR, kChar, 1, 2),
    F(SNS_X, kInt16, 2, 3),
    F(SNS_Y, kInt16, 2, 5),
    F(SNS_DATA, kText, 5, 7),
    FC(SENSE_COORD, SNS_Y, SNS_X, 7),

    F(SLIDE_DATA, kText, 84, 0),

    F(SEMA_FIRST, kAddress, 4, 0),
    F(ROUTE_TYPE, kChar, 1, 4),
    F(ROUTE_DIR, kChar, 1, 5),

    F(OR_STATE, kChar, 1, 0),
    F(SEMA_HP, kInt16, 2, 1),

    FK(BUTTON_NAME, kText, 13, 0, 8),
    F(BUTTON_X, kInt16, 2, 13),
    F(BUTTON_Y, kInt16, 2, 15),
    FC(BUTTON_COORD, BUTTON_X, BUTTON_Y, 7),

    F(ORD_NUMBER, kInt16, 2, 0),
    F(HP_PREV_LAMP, kInt16, 2, 2),

    FK(TIME_EV_MS, kInt32, 4, 0, 7),
    F(TIP_MS, kChar, 1, 4),
    F(ADD_MS, kAddress, 4, 5),
    F(STATNUM_MS, kChar, 1, 9),

    FK(NOMER_PE, kInt32, 4, 0, 7),
    FK(USLNR_PE, kInt16, 2, 4, 7),
    F(INDEX_PE, kText, 15, 6),
    F(LITER_PE, kText, 6, 21),
    F(TIP_PE, kChar, 1, 27),
    F(LEN_PE, kInt16, 2, 28),
    F(TIMEG_PE, kInt32, 4, 30),
    F(TIMEH_PE, kInt32, 4, 34),
    FK(G_PE, kAddress, 4, 38, 7),
    F(SG_PE, kAddress, 4, 42),
    F(PG_PE, kAddress, 4, 46),
    FK(H_PE, kAddress, 4, 50, 7),
    F(SH_PE, kAddress, 4, 54),
    F(PH_PE, kAddress, 4, 58),
    F(ARRIVAL_WAY_PE, kAddress, 4, 62),
    F(DEPARTURE_WAY_PE, kAddress, 4, 66),
    F(KODF_PE, kInt16, 2, 70),
    F(KODN_PE, kInt16, 2, 72),
    F(MASSA_PE, kInt16, 2, 74),
    F(OSOTM_PE, kChar, 1, 76),
    F(ARRIVAL_PE, kChar, 1, 77),
    F(DEPARTURE_PE, kChar, 1, 78),
    F(DRAGS_COUNT_PE, kChar, 1, 79),
    F(TIMEPO_PE, kInt32, 4, 80),
    F(PO_PE, kAddress, 4, 84),
    F(FPO_PE, kChar, 1, 88),
    F(VBAD_PE, kInt16, 2, 89),
    F(ADDOPEN_PE, kAddress, 4, 91),
    F(LAST_CHANGE_TIME_PE, kUInt32, 4, 95),
    F(TIMEOPEN_PE, kInt32, 4, 99),
    F(ABANDON_IOWAY, kAddress, 4, 103),
    F(OUT_OF_OBSCURE_PE, kInt16, 2, 107),
    F(SIGNAL_PE, kText, 10, 109),
    F(SIGNAL_OBJ, kAddress, 4, 119),
    F(SPEEDING_UP_ACC, kInt32, 4, 123),
    F(V_BEG, kInt32, 4, 127),
    F(T_BEG, kInt32, 4, 131),
    F(DISTANCEG_TO_JOINT, kInt32, 4, 135),
    F(DISTANCEH_TO_JOINT, kInt32, 4, 139),
    F(V_END, kInt32, 4, 143),
    F(V_LIMIT, kInt32, 4, 147),
    F(CAUSE_LIMIT, kInt32, 4, 151),
    F(FLAG_FIXING, kInt32, 4, 155),
    F(TRAVERSED_PATH, kInt32, 4, 159),
    F(LAST_SWITCHJOINT, kInt32, 4, 163),
    F(TIMEORIGSTOP, kInt32, 4, 167),
    F(FEATURES, kInt32, 4, 171),
    F(TIME_CHECK_UP, kInt32, 4, 175),
    F(TIME_PREV_CHECK_UP, kInt32, 4, 179),
    F(ESR1_CHECK_UP, kInt32, 4, 183),
    F(ESR2_CHECK_UP, kInt32, 4, 187),

    FK(NPP_WAG, kInt16, 2, 0, 7),
    FK(NOMER_WAG, kInt32, 4, 2, 7),
    F(LEN_WAG, kChar, 1, 6),
    F(NETTO_WAG, kChar, 1, 7),
    F(BRUTTO_WAG, kChar, 1, 8),
    F(KODN_WAG, kInt32, 4, 9),
    F(KLIENT_WAG, kInt32, 4, 13),
    F(GRUZ_WAG, kInt32, 4, 17),
    F(PODSH_WAG, kChar, 1, 21),
    F(OS1_WAG, kChar, 1, 22),
    F(OS2_WAG, kChar, 1, 23),
    F(OS3_WAG, kChar, 1, 24),
    F(PLOMBA_WAG, kChar, 1, 25),
    F(KONTSG_WAG, kChar, 1, 26),
    F(KONTSP_WAG, kChar, 1, 27),
    F(KONTKG_WAG, kChar, 1, 28),
    F(KONTKP_WAG, kChar, 1, 29),
    F(PRIMETS_WAG, kText, 20, 30),
    F(HREN_WAG, kChar, 1, 50),
    F(WAY_DEST_WAG, kAddress, 4, 51),
    F(BEGIN_TO_TIME_VAN, kInt32, 4, 55),
    F(END_TO_TIME_VAN, kInt32, 4, 59),
    F(ESR_PNP, kInt32, 4, 63),
    F(DCC_ADDR, kInt32, 4, 67),
    F(DIR_WAG, kChar, 1, 71),
    F(HOOKF_WAG, kText, 2, 72),

    FK(NOMER_LOK, kInt32, 4, 0, 7),
    F(TIP_LOK, kText, 8, 4),
    F(POD_LOK, kInt16, 2, 12),
    F(DEPO_LOK, kText, 5, 14),
    F(DOROGA_LOK, kText, 3, 19),
    F(HREN_LOK, kChar, 1, 22),
    F(POINT_TO_LOK, kInt16, 2, 23),
    F(STATUS_TO_LOK, kInt16, 2, 25),
    F(ENTRY_TIME_LOK, kInt32, 4, 27),
    F(BEGIN_TO_TIME_LOK, kInt32, 4, 31),
    F(END_TO_TIME_LOK, kInt32, 4, 35),
    F(DIR_LOK, kChar, 1, 39),
    F(LEN_LOK, kChar, 1, 40),
    F(HOOKF_LOK, kText, 2, 41),

    F(FIOM_LBR, kText, 10, 0),
    F(TNM_LBR, kInt16, 2, 10),
    F(FIOP_LBR, kText, 10, 12),
    F(TNP_LBR, kInt16, 2, 22),
    F(TIMENR_LBR, kInt32, 4, 24),
    F(HREN_LBR, kChar, 1, 28),
};
#undef F
#undef FK
#undef FC

#define R(name, size, file) {name, #name, size, file}
const RecordInfo kRecords[kRecordTypes] = {
    R(OBJ_REC, 48, 0),    R(SENSE_REC, 12, 1),  R(SLIDE_REC, 84, 0),   R(ROUTE_REC, 6, 2),
    R(OR__REC, 3, 2),     R(BUTTON_REC, 17, 2), R(BR__REC, 4, 2),      R(MS_REC, 10, 1),
    R(PE_REC, 191, 4),    R(WAG_REC, 74, 4),    R(LOK_REC, 43, 4),     R(LBR_REC, 29, 4),
};
#undef R

#define S(name, owner, m1, m2, next) {name, #name, owner, {m1, m2}, next}
const SetInfo kSetTable[kSets] = {
    S(SLAVE_SET, OBJ_REC, OBJ_REC, 0, false),
    S(SLIDE_SET, OBJ_REC, SLIDE_REC, 0, false),
    S(OBJ_OR_SET, OBJ_REC, OR__REC, 0, true),
    S(ROUTE_OR_SET, ROUTE_REC, OR__REC, 0, false),
    S(BUTN_BR_SET, BUTTON_REC, BR__REC, 0, true),
    S(ROUTE_BR_SET, ROUTE_REC, BR__REC, 0, false),
    S(WL_SET, PE_REC, WAG_REC, LOK_REC, true),
    S(LBR_SET, LOK_REC, LBR_REC, 0, false),
};
#undef S

const FileInfo kFileTable[kFiles] = {{0, false}, {1, false}, {2, false}, {4, false}, {7, true}, {8, true}};

}  // namespace

const RecordInfo* FindRecordInfo(int type) {
  if (type < OBJ_REC || type >= OBJ_REC + kRecordTypes) return nullptr;
  return &kRecords[type - OBJ_REC];
}

const FieldInfo* FindFieldInfo(int field) {
  auto it = std::lower_bound(std::begin(kFields), std::end(kFields), field,
                             [](const FieldInfo& f, int n) { return f.number < n; });
  return it != std::end(kFields) && it->number == field ? &*it : nullptr;
}

const SetInfo* FindSetInfo(int set) {
  if (set < SLAVE_SET || set >= SLAVE_SET + kSets) return nullptr;
  return &kSetTable[set - SLAVE_SET];
}

const FieldInfo* AllFields(int* count) {
  *count = static_cast<int>(std::size(kFields));
  return kFields;
}
const RecordInfo* AllRecords() { return kRecords; }
const SetInfo* AllSets() { return kSetTable; }
const FileInfo* AllFiles() { return kFileTable; }

}  // namespace recstore
