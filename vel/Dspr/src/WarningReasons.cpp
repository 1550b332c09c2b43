// The reason catalogue and the warning title.
#include "Dspr/WarningReasons.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/codepage.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/treewindow.h"
#include "wl/uicp.h"

namespace {

// The reason codes of each group, in table order; the group's text holds
// its header and then one line per code.
struct ReasonGroup {
  // Numbered from 1 without gaps, as Catalogue adds group - 1 to the first text id to find the
  // group's text.
  int group;
  std::initializer_list<int32_t> codes;
};
const ReasonGroup kGroups[] = {
    {1, {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122}},
    {2, {201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212}},
    {3, {301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 319, 320}},
    {4, {401, 402, 403, 404, 405, 406, 407, 408, 409, 410, 411, 412, 413, 414}},
    {5, {501, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511, 512, 513, 514, 515, 516, 517, 518, 519, 520, 521, 522, 523, 524, 525, 526, 527, 528, 529, 530, 531}},
    {6, {601, 602, 603, 604, 605, 606, 607, 608, 609, 610, 611, 612, 613, 614, 615, 616, 617, 618, 619, 620, 621, 622, 623, 624, 625}},
    {7, {701, 702, 703, 704, 705, 706, 707, 708, 709, 710, 711, 712, 713, 714, 715, 716, 717}},
    {8, {801, 802, 803, 804, 805, 806, 807, 808, 809, 810, 811, 812}},
    {9, {901, 902, 903, 904, 905, 906, 907}},
    {10, {1001, 1002, 1003, 1004, 1100, 1101, 1102, 1103, 1104, 1105, 1106}},
    {11, {1201, 1202, 1203, 1204, 1205, 1206, 1207, 1208, 1209, 1210, 1211, 1212, 1213, 1214, 1215}},
    {12, {1301, 1302, 1303, 1304, 1305, 1306, 1307, 1308, 1309, 1310, 1311, 1312, 1313}},
    {13, {1401, 1402, 1403, 1404, 1405, 1406, 1407, 1408, 1409, 1410, 1411, 1412, 1413, 1414, 1415, 1416, 1417, 1418, 1419}},
    {14, {1501, 1502, 1503, 1504, 1505, 1506, 1507, 1508, 1509, 1510, 1511, 1512, 1513, 1514}},
    {15, {1601, 1602, 1603, 1604, 1605, 1607, 1700, 1701, 1702, 1703, 1704, 1705}},
};

constexpr unsigned kPictures[] = {13, 15, 16, 17};

// Keeps at most 99 bytes. The field is zeroed first, so the text is always terminated and nothing
// of a longer earlier text remains behind it.
void CopyCut(char (&field)[100], const std::string& text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

// Line `line` of the pack's text `id` (empty past its end).
std::string TextLine(uint32_t id, int32_t line) {
  const char* text = ResourceText(id).narrow;
  std::string all = text != nullptr ? text : "";
  size_t from = 0;
  for (int32_t i = 0; i < line; ++i) {
    from = all.find('\n', from);
    if (from == std::string::npos) return {};
    ++from;
  }
  const size_t end = all.find('\n', from);
  return all.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// Built once, on the first call, with codes and line numbers but no texts. The reference is not
// const because ReadReasonTexts fills the texts in place.
std::vector<ReasonEntry>& Catalogue() {
  static std::vector<ReasonEntry> entries = [] {
    std::vector<ReasonEntry> out;
    for (const ReasonGroup& g : kGroups) {
      const uint32_t id = kTextReasonGroupFirst + static_cast<uint32_t>(g.group - 1);
      ReasonEntry header{};
      header.shortResource = id;
      out.push_back(header);
      int32_t line = 1;
      for (int32_t code : g.codes) {
        ReasonEntry e{};
        e.code = code;
        e.shortResource = e.longResource = id;
        e.line = line++;
        out.push_back(e);
      }
    }
    return out;
  }();
  return entries;
}

}  // namespace

// The texts in the result are those of the last ReadReasonTexts, so a caller that shows them calls
// that first.
const std::vector<ReasonEntry>& ReasonCatalogue() { return Catalogue(); }

// Reads every text again on each call, so after a change of language the next call replaces the
// old texts.
void ReadReasonTexts() {
  for (ReasonEntry& e : Catalogue()) {
    if (e.shortResource != 0) CopyCut(e.shortText, TextLine(e.shortResource, e.line));
    if (e.longResource != 0) CopyCut(e.longText, TextLine(e.longResource, e.line));
  }
}

void FillReasonTree(wl::TTreeWindow& tree, wl::TImageList& images, int32_t code) {
  wl::TWindow* parent = tree.GetParent();
  // The pictures come from the module of the tree's parent window, or from the language module
  // when there is no parent or it has none.
  wl::TModule* module = parent && parent->GetModule() ? parent->GetModule() : LanguageModule();
  for (unsigned picture : kPictures) images.AddPicture(module, picture);
  tree.SetImageList(&images);
  ReadReasonTexts();
  wl::HTREEITEM group = 0, selected = 0;
  // Relies on the catalogue's order: each header comes before its reasons, so `group` is already
  // the right parent when they are inserted.
  for (const ReasonEntry& e : Catalogue()) {
    const std::string text = plat::ToUtf8(e.shortText, static_cast<plat::CodePage>(UiCodePage()));
    if (e.code == 0) {
      group = tree.InsertItem(wl::TVI_ROOT, text, -1, kReasonImageGroupClosed, kReasonImageGroupClosed);
      continue;
    }
    const wl::HTREEITEM item = tree.InsertItem(group, text, e.code, kReasonImage, kReasonImageSelected);
    if (code != kReasonNotGiven && e.code == code) selected = item;
  }
  // Selected after the loop, when the tree is complete. An unknown or absent code leaves the
  // selection alone.
  if (selected != 0) tree.SelectItem(selected, wl::TVGN_CARET);
}

bool ReasonText(int32_t code, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return false;
  std::memset(buffer, 0, size);
  // Code 0 has to be refused here, since the search below would otherwise match the first group's
  // header.
  if (code == kReasonNotGiven || code == 0) return false;
  ReadReasonTexts();
  const auto& all = Catalogue();
  const auto found = std::find_if(all.begin(), all.end(), [&](const ReasonEntry& e) { return e.code == code; });
  if (found == all.end()) return false;
  const char* label = ResourceText(kTextDelayReasonPrefix).narrow;
  const std::string text = std::string(label != nullptr ? label : "") + found->longText;
  const size_t labelSize = std::strlen(label != nullptr ? label : "");
  // The prefix must fit whole with its terminator, while the reason after it may be cut. With a
  // prefix of 10 bytes a buffer of 10 returns false and one of 11 receives the prefix alone and
  // returns true.
  if (labelSize + 1 > size) return false;
  // One byte is left out of the copy, and the memset above has made it the terminator.
  std::memcpy(buffer, text.data(), std::min(text.size(), size - 1));
  return true;
}

void WarningTitleText(const WarningDisplayText& text, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return;
  std::memset(buffer, 0, size);
  // The fields are terminated within their widths (FormatTrackWorkWindow).
  const std::string joined = std::string(text.title, strnlen(text.title, sizeof text.title)) +
                             std::string(text.speeds, strnlen(text.speeds, sizeof text.speeds));
  // Title and speeds are joined with nothing between them, and the end is cut when the buffer is
  // too small.
  std::memcpy(buffer, joined.data(), std::min(joined.size(), size - 1));
}
