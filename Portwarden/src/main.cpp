// portwarden: opens the firewall of this machine for the system's programs
// and database ports. Run with no arguments at installation; the options are
// for checking what it does and for trying it out without touching the
// machine's own rules.
#include "firewall.h"

#include "platform/codepage.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage: portwarden [--dry-run] [--remove] [--netns=NAME] [--nft=PATH]\n"
    "  (no options)   add the system's firewall exceptions (nftables table inet portwarden)\n"
    "  --dry-run      print the rule set that would be applied and change nothing\n"
    "  --remove       remove the table inet portwarden and nothing else\n"
    "  --netns=NAME   work in the network namespace NAME (through ip netns exec)\n"
    "  --nft=PATH     the nft program to run (default: /usr/sbin/nft)\n";

// The folder of this program: the system's programs are installed beside it.
std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

// "--name=value" or "--name value"; returns false when argv[i] is not --name.
bool TakeValue(int argc, char** argv, int& i, const std::string& name, std::string& value, bool& missing) {
  const std::string arg = argv[i];
  if (arg == name) {
    if (i + 1 >= argc) {
      missing = true;
      return true;
    }
    value = argv[++i];
    return true;
  }
  if (arg.starts_with(name + "=")) {
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

int Usage(const std::string& problem) {
  if (!problem.empty()) portwarden::PrintErrorLine("portwarden: " + problem + "\n");
  portwarden::PrintErrorLine(kUsage);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  portwarden::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Outside text: converted to 1251 before it goes into a message.
    const std::string shown = plat::FromUtf8(arg);
    bool missing = false;
    std::string value;
    if (arg == "--dry-run") {
      options.dryRun = true;
    } else if (arg == "--remove") {
      options.remove = true;
    } else if (arg == "--help" || arg == "-h") {
      portwarden::PrintLine(kUsage);
      return 0;
    } else if (TakeValue(argc, argv, i, "--netns", value, missing)) {
      if (missing) return Usage("--netns needs a namespace name");
      if (!portwarden::IsValidNamespaceName(value))
        return Usage("bad network namespace name \"" + plat::FromUtf8(value) +
                     "\" (letters, digits, '_', '-', '.'; not beginning with '-' or '.')");
      options.access.netns = value;
    } else if (TakeValue(argc, argv, i, "--nft", value, missing)) {
      if (missing || value.empty()) return Usage("--nft needs the path of nft");
      options.access.nftPath = value;
    } else {
      return Usage("unknown argument \"" + shown + "\"");
    }
  }
  return options.remove ? portwarden::RemoveFirewallExceptions(options)
                        : portwarden::AddFirewallExceptions(options, plat::FromUtf8(ProgramFolder()));
}
