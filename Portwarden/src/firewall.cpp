#include "firewall.h"

#include "platform/codepage.h"
#include "platform/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace portwarden {
namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list again;
  va_copy(again, ap);
  const int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

void PrintResult(const char* what, HRESULT hr) {
  PrintLine(Format("%s failed: 0x%08lx\n", what, static_cast<unsigned long>(hr)));
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

std::vector<std::string> TrimmedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::string t = Trim(line);
    if (!t.empty()) lines.push_back(std::move(t));
  }
  return lines;
}

// What nft or ip said, as one line of 1251 text for our own messages.
std::string Detail(const plat::CapturedRun& run) {
  std::vector<std::string> lines = TrimmedLines(run.err);
  std::string joined;
  for (const auto& l : lines) {
    if (!joined.empty()) joined += "; ";
    joined += l;
  }
  if (joined.empty()) joined = Format("exit code %d", run.end.exitCode);
  return plat::FromUtf8(joined);
}

const char* FirstExecutable(std::initializer_list<const char*> candidates) {
  for (const char* c : candidates)
    if (access(c, X_OK) == 0) return c;
  return nullptr;
}

const char* ProtocolName(int protocol) {
  switch (protocol) {
    case kProtocolTcp: return "tcp";
    case kProtocolUdp: return "udp";
    default: return nullptr;
  }
}

std::string TableId() { return std::string(kTableFamily) + " " + kTableName; }

}  // namespace

void PrintLine(const std::string& line) {
  std::fputs(plat::ToUtf8(line).c_str(), stdout);
  std::fflush(stdout);
}

void PrintErrorLine(const std::string& line) {
  std::fputs(plat::ToUtf8(line).c_str(), stderr);
  std::fflush(stderr);
}

std::vector<ProgramException> ProgramExceptions(const std::string& programFolder) {
  // The main program's fixed network ends: the remote-procedure endpoint 1254
  // and the start-up transfer 10001 over TCP, the start-up discovery on UDP
  // 9998 and 9999. The two other programs of the package bring no ports we
  // know of besides their databases, which the port exceptions open.
  return {
      {"VEL", programFolder + "/vel",
       {{kProtocolTcp, {1254, 10001}, "VEL"}, {kProtocolUdp, {9998, 9999}, "VEL"}}},
      {"Meridel", "", {}},
      {"Coralin", "", {}},
  };
}

std::vector<PortException> PortExceptions() {
  return {
      {3180, kProtocolTcp, "sim_mysql_port"},
      {3170, kProtocolTcp, "meridel_mysql_port"},
      {3160, kProtocolTcp, "coralin_mysql_port"},
  };
}

void ValidateRule(const PortRule& rule) {
  if (!ProtocolName(rule.protocol)) throw std::invalid_argument("unknown protocol");
  if (rule.ports.empty()) throw std::invalid_argument("rule without ports");
  for (long p : rule.ports)
    if (p < 1 || p > 65535) throw std::invalid_argument("port outside 1..65535");
  if (!std::is_sorted(rule.ports.begin(), rule.ports.end()) ||
      std::adjacent_find(rule.ports.begin(), rule.ports.end()) != rule.ports.end())
    throw std::invalid_argument("ports not in ascending order");
  if (rule.name.empty() || rule.name.size() > 64 || !std::all_of(rule.name.begin(), rule.name.end(), IsNameChar))
    throw std::invalid_argument("bad exception name");
}

std::string RuleLine(const PortRule& rule) {
  ValidateRule(rule);
  std::string line = std::string(ProtocolName(rule.protocol)) + " dport ";
  if (rule.ports.size() == 1) {
    line += std::to_string(rule.ports[0]);
  } else {
    // nft lists a set of ports sorted, comma and space between them.
    line += "{ ";
    for (size_t i = 0; i < rule.ports.size(); ++i) {
      if (i) line += ", ";
      line += std::to_string(rule.ports[i]);
    }
    line += " }";
  }
  return line + " accept comment \"" + rule.name + "\"";
}

std::vector<PortRule> AllRules(const std::vector<ProgramException>& programs,
                               const std::vector<PortException>& ports) {
  std::vector<PortRule> rules;
  for (const auto& app : programs)
    for (const auto& r : app.ports) rules.push_back(r);
  for (const auto& p : ports) rules.push_back({p.protocol, {p.port}, p.name});
  return rules;
}

std::string TableDefinition(const std::vector<PortRule>& rules) {
  // Policy accept: the table only adds exceptions and never drops what other
  // tables let through.
  std::string text = "table " + TableId() + " {\n\tchain input {\n"
                     "\t\ttype filter hook input priority filter; policy accept;\n";
  for (const auto& r : rules) text += "\t\t" + RuleLine(r) + "\n";
  return text + "\t}\n}\n";
}

std::string ApplyScript(const std::vector<PortRule>& rules) {
  return "add table " + TableId() + "\nflush table " + TableId() + "\n" + TableDefinition(rules);
}

std::string RemoveScript() { return "add table " + TableId() + "\ndelete table " + TableId() + "\n"; }

bool IsValidNamespaceName(const std::string& name) {
  return !name.empty() && name.size() <= 64 && name[0] != '-' && name[0] != '.' &&
         std::all_of(name.begin(), name.end(), IsNameChar);
}

HRESULT FirewallProfile::Open(const NftAccess& access) {
  std::string nft;
  if (!access.nftPath.empty()) {
    nft = std::filesystem::absolute(access.nftPath).string();
    if (::access(nft.c_str(), X_OK) != 0) {
      const int e = errno;
      if (e == EACCES) {
        PrintErrorLine("portwarden: " + plat::FromUtf8(nft) + " may not be run by this user\n");
        return kAccessDenied;
      }
      PrintErrorLine("portwarden: nft not found at " + plat::FromUtf8(nft) +
                     "; install the Debian package nftables\n");
      return kFileNotFound;
    }
  } else if (const char* found = FirstExecutable({"/usr/sbin/nft", "/sbin/nft", "/usr/bin/nft", "/bin/nft"})) {
    nft = found;
  } else {
    PrintErrorLine("portwarden: nft not found in /usr/sbin, /sbin, /usr/bin or /bin; "
                   "install the Debian package nftables\n");
    return kFileNotFound;
  }

  prefix_.clear();
  if (!access.netns.empty()) {
    if (!IsValidNamespaceName(access.netns)) {
      PrintErrorLine("portwarden: bad network namespace name\n");
      return kFail;
    }
    const char* ip = FirstExecutable({"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"});
    if (!ip) {
      PrintErrorLine("portwarden: ip not found; install the Debian package iproute2\n");
      return kFileNotFound;
    }
    prefix_ = {ip, "netns", "exec", access.netns};
  }
  prefix_.push_back(nft);

  std::string tables;
  if (HRESULT hr = Run({"list", "tables"}, &tables); Failed(hr)) return hr;
  const std::vector<std::string> lines = TrimmedLines(tables);
  tableExists_ = std::find(lines.begin(), lines.end(), "table " + TableId()) != lines.end();
  listing_.clear();
  if (tableExists_) return Run({"list", "table", kTableFamily, kTableName}, &listing_);
  return kOk;
}

bool FirewallProfile::HasRule(const PortRule& rule) const {
  const std::string want = RuleLine(rule);
  const std::vector<std::string> lines = TrimmedLines(listing_);
  return std::find(lines.begin(), lines.end(), want) != lines.end();
}

bool FirewallProfile::TableDiffers(const std::string& expected) const {
  return !tableExists_ || TrimmedLines(listing_) != TrimmedLines(expected);
}

HRESULT FirewallProfile::ApplyScriptText(const std::string& script) {
  std::string path = (std::filesystem::temp_directory_path() / "portwarden-XXXXXX").string();
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    PrintErrorLine("portwarden: cannot write the rule file: " + plat::FromUtf8(std::strerror(errno)) + "\n");
    return kFail;
  }
  bool written = ::write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
  written = (::close(fd) == 0) && written;
  HRESULT hr = kFail;
  if (written) {
    hr = Run({"-f", path}, nullptr);
  } else {
    PrintErrorLine("portwarden: cannot write the rule file " + plat::FromUtf8(path) + "\n");
  }
  ::unlink(path.c_str());
  return hr;
}

HRESULT FirewallProfile::Run(const std::vector<std::string>& nftArgs, std::string* out) {
  std::vector<std::string> argv = prefix_;
  argv.insert(argv.end(), nftArgs.begin(), nftArgs.end());
  // Under the C locale, so that the messages read below are the untranslated ones.
  const plat::CapturedRun run = plat::RunCaptured(argv, {std::nullopt, plat::EnvironmentInCLocale()});
  if (run.startError != 0) {
    PrintErrorLine("portwarden: cannot start " + plat::FromUtf8(argv[0]) + ": " +
                   plat::FromUtf8(std::strerror(run.startError)) + "\n");
    if (run.startError == ENOENT) return kFileNotFound;
    if (run.startError == EACCES || run.startError == EPERM) return kAccessDenied;
    return kFail;
  }
  if (run.end.exitCode != 0) {
    const std::string detail = Detail(run);
    const bool denied = run.err.find("Operation not permitted") != std::string::npos ||
                        run.err.find("Permission denied") != std::string::npos;
    if (denied) {
      PrintErrorLine("portwarden: no right to change the firewall rules (run it as root or with "
                     "CAP_NET_ADMIN): " + detail + "\n");
      return kAccessDenied;
    }
    if (prefix_.size() > 1 && run.err.find("network namespace") != std::string::npos) {
      PrintErrorLine("portwarden: cannot enter the network namespace: " + detail + "\n");
      return run.err.find("No such file") != std::string::npos ? kFileNotFound : kFail;
    }
    PrintErrorLine("portwarden: nft failed: " + detail + "\n");
    return kFail;
  }
  if (out) *out = run.out;
  return kOk;
}

HRESULT WindowsFirewallInitialize(const NftAccess& access, FirewallProfile& profile) {
  return profile.Open(access);
}

HRESULT WindowsFirewallAppIsEnabled(FirewallProfile& profile, const ProgramException& app, bool& enabled) {
  enabled = std::all_of(app.ports.begin(), app.ports.end(), [&](const PortRule& r) { return profile.HasRule(r); });
  PrintLine(Format("Authorized application %s is %s in the firewall.\n", app.path.c_str(),
                   enabled ? "enabled" : "disabled"));
  return kOk;
}

HRESULT WindowsFirewallPortIsEnabled(FirewallProfile& profile, long port, int protocol, const std::string& name,
                                     bool& enabled) {
  enabled = profile.HasRule({protocol, {port}, name});
  PrintLine(Format(enabled ? "Port %ld is open in the firewall.\n" : "Port %ld is not open in the firewall.\n",
                   port));
  return kOk;
}

int AddFirewallExceptions(const Options& options, const std::string& programFolder) {
  const std::vector<ProgramException> programs = ProgramExceptions(programFolder);
  const std::vector<PortException> ports = PortExceptions();
  const std::vector<PortRule> rules = AllRules(programs, ports);
  if (options.dryRun) {
    PrintLine(ApplyScript(rules));
    return 0;
  }

  FirewallProfile profile;
  if (HRESULT hr = WindowsFirewallInitialize(options.access, profile); Failed(hr)) {
    PrintResult("WindowsFirewallInitialize", hr);
    return 1;
  }

  // The checks first, one line each; what is missing goes into one
  // transaction that writes the whole table.
  std::vector<const ProgramException*> addApps;
  std::vector<const PortException*> addPorts;
  for (const auto& app : programs) {
    if (app.ports.empty()) {
      PrintLine(Format("Authorized application %s is left out: nftables has no program rules.\n",
                       app.name.c_str()));
      continue;
    }
    bool enabled = false;
    if (HRESULT hr = WindowsFirewallAppIsEnabled(profile, app, enabled); Failed(hr)) {
      PrintResult("WindowsFirewallAppIsEnabled", hr);
      PrintResult("WindowsFirewallAddApp", hr);
    } else if (!enabled) {
      addApps.push_back(&app);
    }
  }
  for (const auto& p : ports) {
    bool enabled = false;
    if (HRESULT hr = WindowsFirewallPortIsEnabled(profile, p.port, p.protocol, p.name, enabled); Failed(hr)) {
      PrintResult("WindowsFirewallPortIsEnabled", hr);
      PrintResult("WindowsFirewallPortAdd", hr);
    } else if (!enabled) {
      addPorts.push_back(&p);
    }
  }

  const bool additions = !addApps.empty() || !addPorts.empty();
  if (!additions && !profile.TableDiffers(TableDefinition(rules))) return 0;

  const HRESULT hr = profile.ApplyScriptText(ApplyScript(rules));
  if (Failed(hr)) {
    for (size_t i = 0; i < addApps.size(); ++i) PrintResult("WindowsFirewallAddApp", hr);
    for (size_t i = 0; i < addPorts.size(); ++i) PrintResult("WindowsFirewallPortAdd", hr);
    if (!additions) PrintResult("Table inet portwarden rewrite", hr);
    return 1;
  }
  for (const auto* app : addApps)
    PrintLine(Format("Authorized application %s is now enabled in the firewall.\n", app->path.c_str()));
  for (const auto* p : addPorts) PrintLine(Format("Port %ld is now open in the firewall.\n", p->port));
  if (!additions) PrintLine("Table inet portwarden is set back to its rules.\n");
  return 0;
}

int RemoveFirewallExceptions(const Options& options) {
  if (options.dryRun) {
    PrintLine(RemoveScript());
    return 0;
  }
  FirewallProfile profile;
  if (HRESULT hr = WindowsFirewallInitialize(options.access, profile); Failed(hr)) {
    PrintResult("WindowsFirewallInitialize", hr);
    return 1;
  }
  if (!profile.TableExists()) {
    PrintLine("Table inet portwarden is not in the firewall.\n");
    return 0;
  }
  if (HRESULT hr = profile.ApplyScriptText(RemoveScript()); Failed(hr)) {
    PrintResult("RemoveFirewallExceptions", hr);
    return 1;
  }
  PrintLine("Table inet portwarden is removed from the firewall.\n");
  return 0;
}

}  // namespace portwarden
