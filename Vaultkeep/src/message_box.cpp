#include "Vaultkeep/message_box.h"

#include "platform/codepage.h"

#include <atomic>
#include <cstdio>

namespace vaultkeep {
namespace {
std::atomic<MessageBoxHook> hook{nullptr};
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook h) { return hook.exchange(h); }

int ShowMessageBox(const char* text, const char* caption, unsigned flags) {
  if (MessageBoxHook h = hook.load()) return h(text ? text : "", caption ? caption : "", flags);
  std::fprintf(stderr, "%s: %s\n", plat::ToUtf8(caption ? caption : "").c_str(), plat::ToUtf8(text ? text : "").c_str());
  return 1;
}

}  // namespace vaultkeep
