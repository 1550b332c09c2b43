// The network black-box requests: the folders and masks, the busy flag.
#include "BlackBox/NetBlackBox.h"

#include "BlackBox/BlackBoxMain.h"
#include "qzlib/profile.h"

namespace {
struct NetService {
  std::string networkFolder;
  std::string localFolder;
  std::string requestMask;
  std::string answerMask;
  bool busy = false;
};

NetService& Service() {
  static NetService service;
  return service;
}
}  // namespace

void ScanNetBlackBoxRequests() {
  NetService& s = Service();
  s = NetService{};
  char folder[1024] = {};
  ProfileReadPath("пути", "ЧерныйЯщик_сеть", "", folder, sizeof folder, true);
  s.networkFolder = folder;
  s.localFolder = BlackBoxFolder();
  if (!s.networkFolder.empty() && s.networkFolder.size() + 5 <= 259) s.requestMask = s.networkFolder + "*.req";
  if (s.localFolder.size() + 5 <= 259) s.answerMask = s.localFolder + "*.ans";
}

const std::string& NetBlackBoxRequestMask() { return Service().requestMask; }
