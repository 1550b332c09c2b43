// The order templates' reader.
#include "Dspr/OrderTemplates.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/codepage.h"
#include "platform/files.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/uicp.h"
#include "wl/vectdialog.h"

namespace {

// The line reader's buffer holds 2047 characters and a terminator; a longer
// line comes as several lines.
constexpr size_t kLinePiece = 2047;
constexpr size_t kMaxTitle = 299;
constexpr size_t kKeptTitle = 298;

// The lines of the file as the line reader gives them: without their line
// ends, a line longer than 2047 characters in pieces, and no empty line
// after another line (one empty line at the very start is given). `consumed`
// is the count of bytes read up to and with the line.
class TemplateLines {
 public:
  explicit TemplateLines(std::string_view bytes) : bytes_(bytes) {}

  bool Next(std::string_view& line, size_t& consumed) {
    while (pos_ < bytes_.size()) {
      const size_t start = pos_;
      size_t end = bytes_.find('\n', start);
      const bool cut = (end == std::string_view::npos ? bytes_.size() : end) - start > kLinePiece;
      size_t next;
      if (cut) {
        end = start + kLinePiece;
        next = end;
      } else if (end == std::string_view::npos) {
        end = next = bytes_.size();
      } else {
        next = end + 1;
      }
      std::string_view piece = bytes_.substr(start, end - start);
      if (!cut && !piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
      pos_ = next;
      const bool first = start == 0;
      if (piece.empty() && !first) continue;
      line = piece;
      consumed = pos_;
      return true;
    }
    return false;
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// Removes and counts the leading stars, then removes the leading spaces.
int32_t TakeLevel(std::string_view& line) {
  int32_t stars = 0;
  while (!line.empty() && line.front() == '*') {
    line.remove_prefix(1);
    ++stars;
  }
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  return stars;
}

// A pack text with its one "%d" or "%s" filled by `value`; the pack's text
// is never used as a format.
std::string FillText(uint32_t id, const std::string& value) {
  const char* text = ResourceText(id).narrow;
  std::string out = text ? text : "";
  size_t at = out.find("%d");
  if (at == std::string::npos) at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, value);
  else out += value;
  return out;
}

const char* Text(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text ? text : "";
}

}  // namespace

std::vector<DsprTemplateItem> ParseOrderTemplates(std::string_view bytes, std::optional<OrderTemplateError>& error,
                                                  const std::function<void(int)>& progress) {
  error.reset();
  std::vector<DsprTemplateItem> items;
  std::optional<DsprTemplateItem> pending;
  std::optional<std::string> block;  // the text block being read
  int32_t texts = 0;
  int32_t lineNumber = 0;
  TemplateLines lines(bytes);
  std::string_view line;
  size_t consumed = 0;
  auto fail = [&](uint32_t textId) {
    error = OrderTemplateError{textId, lineNumber};
    items.clear();
    return std::vector<DsprTemplateItem>{};
  };
  while (lines.Next(line, consumed)) {
    ++lineNumber;
    if (progress && !bytes.empty()) progress(static_cast<int>(uint64_t(consumed) * 1000 / bytes.size()));
    if (line.empty() || line.substr(0, 2) == "//") continue;
    std::string_view rest = line;
    const int32_t level = TakeLevel(rest);
    if (block) {
      if (!rest.empty() && rest.front() == '}') {
        ++texts;
        if (pending) {
          pending->textIndex = texts;
          pending->text = std::move(*block);
        }
        block.reset();
      } else if (!rest.empty() && rest.back() == '!') {
        block->append(rest.substr(0, rest.size() - 1));
        block->append("\r\n");
      } else {
        block->append(rest);
        block->push_back(' ');
      }
      continue;
    }
    if (!rest.empty() && rest.front() == '{') {
      block.emplace();
      continue;
    }
    // A title. The first is the root at level 0; each later one lies at most
    // one level below the one before it, and never deeper than the tree's
    // ten levels.
    const bool first = items.empty() && !pending;
    const int32_t previous = pending ? pending->level : 0;
    if (first ? level != 0 : (level < 1 || level > previous + 1 || level > kOrderTemplateMaxLevel))
      return fail(kTextOrderTemplateBadLevel);
    if (rest.empty() || rest.size() > kMaxTitle) return fail(kTextOrderTemplateBadTitle);
    if (pending) items.push_back(std::move(*pending));
    pending.emplace();
    std::memcpy(pending->title, rest.data(), std::min(rest.size(), kKeptTitle));
    pending->level = level;
  }
  // A block never closed loses its text.
  if (pending) items.push_back(std::move(*pending));
  if (progress) progress(1000);
  return items;
}

std::optional<std::vector<DsprTemplateItem>> LoadOrderTemplates(wl::TWindow* owner, std::string_view path1251) {
  const wl::THandle ownerHandle = owner ? owner->GetHandle() : wl::kNoHandle;
  std::string bytes;
  const std::string path(path1251.substr(0, path1251.find('\0')));
  if (path.empty() || !plat::ReadWholeFile(plat::NormalizePath(plat::ToUtf8(path)), bytes)) {
    wl::MessageBox(ownerHandle, FillText(kTextOrderTemplatesNotOpened, Cp1251ToUi(path)).c_str(),
                   Text(kTextOrderTemplatesNotOpenedCaption), wl::MB_OK | wl::MB_ICONWARNING | wl::MB_TOPMOST);
    return std::nullopt;
  }
  auto dialog = std::make_unique<TVectDialog>(owner, kOrderTemplatesProgressDialogId);
  const bool shown = dialog->Create();
  if (shown) dialog->SetCaption(Text(kTextOrderTemplatesLoading));
  std::optional<OrderTemplateError> error;
  auto items = ParseOrderTemplates(bytes, error, [&](int permille) {
    if (shown) dialog->SetProgress(permille);
  });
  if (dialog->IsWindow()) dialog->Destroy(0);
  dialog.reset();
  if (error) {
    const uint32_t textId = error->textId;
    wl::MessageBox(ownerHandle, FillText(textId, std::to_string(error->line)).c_str(),
                   Text(kTextOrderTemplateErrorCaption), wl::MB_OK | wl::MB_ICONERROR | wl::MB_TOPMOST);
    return std::nullopt;
  }
  return items;
}
