// The reference-data menu and the small shell helpers.
#include "frame/ReferenceMenu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/codepage.h"
#include "platform/process.h"
#include "platform/tick.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/menu.h"
#include "wl/msgbox.h"

namespace {

constexpr size_t kEntriesMax = kReferenceMenuLast - kReferenceMenuFirst + 1;
// At most this much of the file is read: 21 lines of the longest length
// kept, with their line ends.
constexpr size_t kReferenceFileMax = kEntriesMax * (kReferenceMenuLineMax + 2);

std::vector<ReferenceMenuEntry>& Installed() {
  // The menu's targets live as long as the main window's menu.
  static std::vector<ReferenceMenuEntry> entries;
  return entries;
}

std::string Utf8(const std::string& cp1251) { return plat::ToUtf8(cp1251); }

}  // namespace

// Ids follow line numbers, not entries: a line without '=' still uses up its id. The lines "A=x",
// an empty one and "B=y" give the first id and the first plus 2.
std::vector<ReferenceMenuEntry> ReadReferenceMenu(std::string_view text) {
  std::vector<ReferenceMenuEntry> entries;
  size_t at = 0;
  for (unsigned id = kReferenceMenuFirst; id <= kReferenceMenuLast && at < text.size(); ++id) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, std::min(end - at, kReferenceMenuLineMax));
    // Continues after the real line end, so the part of an overlong line beyond the limit is
    // dropped and not read as a line of its own.
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only the first '=' separates, so a target may contain more of them.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view target = line.substr(eq + 1);
    while (!target.empty() && (target.front() == ' ' || target.front() == '\t')) target.remove_prefix(1);
    entries.push_back({id, std::string(line.substr(0, eq)), std::string(target)});
  }
  return entries;
}

// Returns the number of entries installed. Without a configured path, the popup or a readable file
// it returns 0 and leaves the menu as it was.
int InstallReferenceMenu(wl::TMenu& menu) {
  char path[1024] = {};
  ProfileReadPath("Файлы", "МенюНСИ", "", path, sizeof path, false);
  if (!path[0]) return 0;
  wl::TMenuItem* popup = menu.FindPopup(ResourceText(kTextPopupReferenceLists).narrow);
  if (!popup) return 0;
  std::ifstream in(std::filesystem::path(plat::ToUtf8(path)), std::ios::binary);
  if (!in) return 0;
  std::string bytes(kReferenceFileMax, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Cuts the buffer to what was read, or the zero bytes after a short file would be parsed as
  // text.
  bytes.resize(static_cast<size_t>(in.gcount()));

  std::vector<ReferenceMenuEntry> entries = ReadReferenceMenu(bytes);
  popup->popup.clear();
  popup->popupHolder = true;
  for (const ReferenceMenuEntry& e : entries) {
    wl::TMenuItem item;
    item.id = e.id;
    item.text = Utf8(e.caption);
    // Inserting at the front reverses the order: the last line of the file becomes the top item.
    popup->popup.insert(popup->popup.begin(), std::move(item));
  }
  menu.Touch();
  // ReferenceMenuCommand finds targets by id in this list, so it must be replaced together with
  // the popup's items.
  Installed() = std::move(entries);
  return static_cast<int>(Installed().size());
}

const std::vector<ReferenceMenuEntry>& ReferenceMenuEntries() { return Installed(); }

// A result above 32 means the opener was started, not that it managed to show the target. Lower
// values select the message in ReferenceMenuCommand: 2 for no file in an existing folder, 3 for no
// folder, 5 for no read access, 31 for a failed start.
int OpenReferenceTarget(const std::string& target) {
  namespace fs = std::filesystem;
  const fs::path p(plat::ToUtf8(target));
  std::error_code ec;
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  if (!fs::exists(p, ec)) return fs::is_directory(folder, ec) ? 2 : 3;
  if (::access(p.c_str(), R_OK) != 0) return 5;
  // The desktop's opener, given the target as one argument: nothing of the
  // target is read by a shell.
  const plat::StartedProcess started = plat::StartProcess({"xdg-open", p.string()}, folder);
  if (!started) return 31;
  // Waiting in a detached thread collects the finished opener, so it does not stay behind as a
  // zombie, without holding up the caller.
  std::thread([pid = started.pid] { plat::WaitProcess(pid); }).detach();
  return 33;
}

// True means the command was handled, also when opening failed and the user got a message; false
// means that the id belongs to no installed entry.
bool ReferenceMenuCommand(unsigned id, wl::THandle owner) {
  if (id < kReferenceMenuFirst || id > kReferenceMenuLast) return false;
  const ReferenceMenuEntry* entry = nullptr;
  for (const ReferenceMenuEntry& e : Installed())
    if (e.id == id) entry = &e;
  if (!entry) return false;
  const int result = OpenReferenceTarget(entry->target);
  if (result > 32) return true;
  uint32_t text = kTextReferenceOpenFailed;
  switch (result) {
    case 2: text = kTextReferenceFileNotFound; break;
    case 3: text = kTextReferencePathNotFound; break;
    case 5: text = kTextReferenceAccessDenied; break;
    case 8: text = kTextReferenceNoMemory; break;
    case 26: text = kTextReferenceSharing; break;
    case 31: text = kTextReferenceNoApplication; break;
    default: break;
  }
  char message[2048];
  // The resource text is itself the format, with the target as its only argument, so each of these
  // texts may hold one %s and no other conversion.
  std::snprintf(message, sizeof message, ResourceText(text).narrow, entry->target.c_str());
  const std::string caption = ResourceText(kTextReferenceOpenCaption).narrow;
  wl::MessageBeep(wl::MB_ICONERROR);
  wl::MessageBox(owner, message, caption.c_str(), wl::MB_OK | wl::MB_ICONERROR | wl::MB_SYSTEMMODAL);
  return true;
}

// A deadline of 0 means none. Unsigned subtraction survives the tick counter's wrap: deadline 100
// at now 0xFFFFFFF0 leaves 116. A passed deadline gives a huge difference, which counts as 0, so
// deadlines must lie less than 0x40000000 ticks ahead.
uint32_t TickRemaining(uint32_t deadline, uint32_t longest, uint32_t now) {
  if (deadline == 0) return longest;
  const uint32_t left = deadline - now;
  if (left == 0 || left >= 0x40000000u) return 0;
  return left < longest ? left : longest;
}

uint32_t TickRemaining(uint32_t deadline, uint32_t longest) { return TickRemaining(deadline, longest, plat::GetTickCount()); }

// Pads to at least five characters, the sign included: 42 gives "00042", -42 gives "-0042", and
// 123456 stays whole.
std::string Format05d(int32_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "%05d", number);
  return text;
}
