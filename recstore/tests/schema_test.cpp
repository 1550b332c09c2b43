// The schema tables against the record images: a wrong width or offset in
// the table would make field access and keys read the wrong bytes.
#include "recstore/schema.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace recstore;

// A field's number is its record type's index times 1000 plus its place in the type, so number /
// 1000 groups the fields. The index is added to OBJ_REC to find the record, which needs the type
// codes to run on from OBJ_REC without a gap.
TEST(SchemaTest, FieldsTileEveryImageInNumberOrder) {
  int count = 0;
  const FieldInfo* fields = AllFields(&count);
  EXPECT_EQ(count, 140);
  std::map<int, std::vector<const FieldInfo*>> byType;
  for (int i = 0; i < count; ++i) byType[fields[i].number / 1000].push_back(&fields[i]);
  ASSERT_EQ(byType.size(), 12u);
  int compoundParts = 0;
  for (auto& [typeIndex, list] : byType) {
    const RecordInfo* record = FindRecordInfo(OBJ_REC + typeIndex);
    ASSERT_NE(record, nullptr);
    // The first byte no field has covered yet. Each plain field must start exactly here, so a gap
    // or an overlap fails at the field that causes it.
    int end = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      const FieldInfo& f = *list[i];
      EXPECT_EQ(f.number, typeIndex * 1000 + static_cast<int>(i)) << f.name;
      EXPECT_EQ(FindFieldInfo(f.number), &f);
      // A compound field has no bytes of its own to add: its width is the sum of its two
      // components, so it leaves `end` alone.
      if (f.kind == FieldKind::kCompound) {
        compoundParts += 2;
        for (int c : f.components) EXPECT_EQ(c / 1000, typeIndex) << f.name;
        EXPECT_EQ(FindFieldInfo(f.components[0])->width + FindFieldInfo(f.components[1])->width, f.width);
        continue;
      }
      // A group part does not move `end` either, or its width would be counted on top of the
      // tiling.
      if (f.kind == FieldKind::kGroupPart) continue;
      EXPECT_EQ(f.offset, end) << f.name;
      end = f.offset + f.width;
    }
    EXPECT_EQ(end, record->size) << record->name;
  }
  // Three compound fields with two components each.
  EXPECT_EQ(compoundParts, 6);
}

// Two neighbours of equal width could trade places and still tile the image, so offsets are also
// held against the structs. sizeof includes padding, so padding the table does not know of fails
// as well.
TEST(SchemaTest, ImagesMatchTheirStructs) {
  const std::map<int, size_t> sizes = {
      {OBJ_REC, sizeof(ObjRec)},     {SENSE_REC, sizeof(SenseRec)}, {SLIDE_REC, sizeof(SlideRec)},
      {ROUTE_REC, sizeof(RouteRec)}, {OR__REC, sizeof(OrRec)},      {BUTTON_REC, sizeof(ButtonRec)},
      {BR__REC, sizeof(BrRec)},      {MS_REC, sizeof(MsRec)},       {PE_REC, sizeof(PeRec)},
      {WAG_REC, sizeof(WagRec)},     {LOK_REC, sizeof(LokRec)},     {LBR_REC, sizeof(LbrRec)}};
  for (auto [type, size] : sizes) EXPECT_EQ(FindRecordInfo(type)->size, size) << type;
  // The fields that keys and the movement code lean on.
  EXPECT_EQ(FindFieldInfo(G_PE)->offset, offsetof(PeRec, G_PE));
  EXPECT_EQ(FindFieldInfo(H_PE)->offset, offsetof(PeRec, H_PE));
  EXPECT_EQ(FindFieldInfo(LAST_CHANGE_TIME_PE)->offset, offsetof(PeRec, LAST_CHANGE_TIME_PE));
  EXPECT_EQ(FindFieldInfo(NOMER_WAG)->offset, offsetof(WagRec, NOMER_WAG));
  EXPECT_EQ(FindFieldInfo(WAY_DEST_WAG)->offset, offsetof(WagRec, WAY_DEST_WAG));
  EXPECT_EQ(FindFieldInfo(ENTRY_TIME_LOK)->offset, offsetof(LokRec, ENTRY_TIME_LOK));
  EXPECT_EQ(FindFieldInfo(TIMENR_LBR)->offset, offsetof(LbrRec, TIMENR_LBR));
  EXPECT_EQ(FindFieldInfo(ADD_MS)->offset, offsetof(MsRec, ADD_MS));
  EXPECT_EQ(FindFieldInfo(SNS_Y)->offset, offsetof(SenseRec, SNS_Y));
  EXPECT_EQ(FindFieldInfo(OBJ_IN_ROUTE)->offset, offsetof(ObjRec, OBJ_IN_ROUTE));
  int members = 0;
  // A set has room for two member types and 0 marks an unused place, so this counts the links
  // between sets and member types.
  for (int s = 0; s < kSets; ++s)
    for (int m : AllSets()[s].members) members += m != 0;
  EXPECT_EQ(members, 9);
}
