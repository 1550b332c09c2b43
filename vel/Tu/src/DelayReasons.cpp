// The table of delay reasons and its texts. The text ids run one after
// another in table order from the first heading's, except that one reason
// shares the text of another (see kSharedText).
#include "Tu/DelayReasons.h"

#include <array>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/treewindow.h"

namespace {

// The groups' codes in table order; each group follows its heading.
constexpr int32_t kGroups[][26] = {
    {101, 102, 103, 104, 105, 106, 108, 109, 110, 111, 112, 113, 114, 148, 149, 150},
    {501, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511, 512, 513, 546, 547, 548, 549, 550},
    {701, 702, 705, 706, 711, 744, 745, 746, 747, 748, 749, 750},
    {1401, 1402, 1404, 1405, 1406, 1408, 1409, 1411, 1446, 1447, 1448, 1450},
    {901, 903, 904, 905, 906, 907, 908, 909, 911, 947, 948, 949, 950},
    {1001, 1002, 1003, 1004, 1005, 1007, 1008, 1009, 1010, 1011, 1045, 1048, 1049, 1050},
    {801, 802, 803, 804, 805, 806, 807, 808, 809, 810, 811, 812, 813, 814, 815, 816, 817, 844, 845, 846, 847, 848, 849, 850},
    {1501, 1502, 1503, 1504, 1505, 1506, 1507, 1508, 1509, 1510, 1511, 1546, 1547, 1549, 1550},
    {1201, 1202, 1204, 1205, 1206, 1207, 1248, 1249, 1250},
    {9901, 9902, 9903, 9904, 9905, 9906, 9907, 9908, 9909, 9910, 9911, 9912, 9913, 9914, 9915, 9916, 9917, 9918,
     9946, 9947, 9948, 9949, 9950},
    {9801, 9802, 9803, 9899},
};
// The reason that shows the text of another, and that other's code.
constexpr int32_t kSharedText = 1547, kSharedWith = 747;

constexpr std::array<DelayReason, kDelayReasonCount> BuildTable() {
  std::array<DelayReason, kDelayReasonCount> table{};
  size_t n = 0;
  uint32_t id = kTextDelayReasonFirst;
  uint32_t sharedId = 0;
  for (const auto& group : kGroups) {
    table[n++] = {0, id++};
    for (int32_t code : group) {
      if (code == 0) break;
      if (code == kSharedText) {
        table[n++] = {code, sharedId};
        continue;
      }
      if (code == kSharedWith) sharedId = id;
      table[n++] = {code, id++};
    }
  }
  return table;
}

constexpr std::array<DelayReason, kDelayReasonCount> kTable = BuildTable();
static_assert(kTable.back().textId == kTextDelayReasonLast, "the texts run to the last id");
static_assert(kTable[kDelayReasonCount - 1].code != 0, "the table ends with a reason");

// The images of the tree, as the image list holds them.
enum : int { kImageGroup = 0, kImageReason = 2, kImageSelectedReason = 3 };
constexpr unsigned kPictures[] = {13, 15, 16, 17};

// A language text, at most 114 characters (the table's text field).
std::string ReasonText(uint32_t id) {
  std::string text = ResourceText(id).narrow;
  if (text.size() > 114) text.resize(114);
  return text;
}

}  // namespace

std::span<const DelayReason> DelayReasons() { return kTable; }

bool DelayReasonText(int32_t code, char* buffer, size_t length) {
  if (!buffer || length == 0) return false;
  std::memset(buffer, 0, length);
  const std::string none = ResourceText(kTextNoDelayReason).narrow;
  std::memcpy(buffer, none.data(), std::min(none.size(), length - 1));
  if (code == 0) return true;
  const DelayReason* found = nullptr;
  for (const DelayReason& r : kTable)
    if (r.code == code) {
      found = &r;
      break;
    }
  if (!found) return false;
  const std::string prefix = ResourceText(kTextDelayReasonPrefix).narrow;
  if (length < prefix.size() + 1) return false;
  std::memset(buffer, 0, length);
  std::memcpy(buffer, prefix.data(), prefix.size());
  const size_t space = length - prefix.size() - 1;
  std::string text = ReasonText(found->textId);
  if (text.size() > space + 10) {
    // Far too long: cut, and say so.
    text.resize(space >= 3 ? space - 3 : 0);
    text.append(std::string("...").substr(0, std::min<size_t>(3, space)));
  } else if (text.size() > space) {
    text.resize(space);
  }
  std::memcpy(buffer + prefix.size(), text.data(), text.size());
  return true;
}

void FillDelayCauseTree(wl::TTreeWindow& tree, wl::TImageList& images, int32_t selectedCode) {
  wl::TWindow* parent = tree.GetParent();
  wl::TModule* module = parent && parent->GetModule() ? parent->GetModule() : LanguageModule();
  for (unsigned picture : kPictures) images.AddPicture(module, picture);
  tree.SetImageList(&images);
  wl::HTREEITEM group = 0, selected = 0;
  for (const DelayReason& r : kTable) {
    // The tree takes UTF-8: the pack's wide text (the table's 114 characters).
    std::u16string wide = ResourceText(r.textId).wide;
    if (wide.size() > 114) wide.resize(114);
    const std::string text = plat::Utf16ToUtf8(wide);
    if (r.code == 0) {
      group = tree.InsertItem(wl::TVI_ROOT, text, -1, kImageGroup, kImageGroup);
      continue;
    }
    const wl::HTREEITEM item = tree.InsertItem(group, text, r.code, kImageReason, kImageSelectedReason);
    if (r.code == selectedCode) selected = item;
  }
  if (selected) tree.SelectItem(selected, wl::TVGN_CARET);
}
