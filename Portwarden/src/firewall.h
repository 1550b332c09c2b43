#pragma once
// The firewall exceptions of the system on Linux: one nftables table of our
// own, "inet portwarden", whose input chain accepts the system's ports.
// Narrow texts here are Windows-1251, like every text inside the program.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace portwarden {

// Results in the HRESULT form the utility's messages print.
using HRESULT = std::uint32_t;
constexpr HRESULT kOk = 0;
constexpr HRESULT kFail = 0x80004005;          // E_FAIL
constexpr HRESULT kAccessDenied = 0x80070005;  // E_ACCESSDENIED
constexpr HRESULT kFileNotFound = 0x80070002;  // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
inline bool Failed(HRESULT hr) { return (hr & 0x80000000u) != 0; }

constexpr int kProtocolTcp = 6;
constexpr int kProtocolUdp = 17;

inline constexpr const char* kTableFamily = "inet";
inline constexpr const char* kTableName = "portwarden";

// One accept rule of our chain: a protocol, one or more destination ports and
// the name of the exception it belongs to (its comment).
struct PortRule {
  int protocol = kProtocolTcp;
  std::vector<long> ports;
  std::string name;
};

// A program exception. nftables cannot match the receiving program of an
// incoming packet, so a program is covered by the ports it is known to
// listen on; a program without known ports is left out.
struct ProgramException {
  std::string name;
  std::string path;  // where the program is on this machine (1251)
  std::vector<PortRule> ports;
};

struct PortException {
  long port = 0;
  int protocol = kProtocolTcp;
  std::string name;
};

std::vector<ProgramException> ProgramExceptions(const std::string& programFolder);
std::vector<PortException> PortExceptions();

// Throws std::invalid_argument for a rule that must not reach the rule text:
// an unknown protocol, a port outside 1..65535, a name other than letters,
// digits, '_', '-' and '.' (1 to 64 of them).
void ValidateRule(const PortRule& rule);

// One rule line as nft lists it, e.g. `tcp dport 3180 accept comment "x"`.
std::string RuleLine(const PortRule& rule);

// Every rule of our table in order: the program exceptions' ports, then the
// port exceptions.
std::vector<PortRule> AllRules(const std::vector<ProgramException>& programs,
                               const std::vector<PortException>& ports);

// The table in the form `nft list table` prints it.
std::string TableDefinition(const std::vector<PortRule>& rules);

// The file handed to `nft -f`: add the table (so that the flush finds it),
// flush it, define it again. nft applies a file as one transaction, so the
// table is replaced whole or not at all, and running it again gives the same
// table.
std::string ApplyScript(const std::vector<PortRule>& rules);

// Takes out our table and nothing else; works whether the table is there or
// not (the add makes sure the delete finds it).
std::string RemoveScript();

// How nft is reached.
struct NftAccess {
  std::string nftPath;  // empty: the first of the usual places
  std::string netns;    // empty: this machine's own namespace
};

// A usable network namespace name: 1 to 64 letters, digits, '_', '-', '.',
// not beginning with '-' or '.'.
bool IsValidNamespaceName(const std::string& name);

// The firewall state that the checks read and the additions change: our table
// as nft listed it and the rules still to be added.
class FirewallProfile {
 public:
  // Finds nft (and ip for a namespace) and reads our table.
  HRESULT Open(const NftAccess& access);

  bool HasRule(const PortRule& rule) const;
  bool TableExists() const { return tableExists_; }
  // The listed table differs from `expected` (a rule too many, another policy).
  bool TableDiffers(const std::string& expected) const;

  // Runs a script through `nft -f`.
  HRESULT ApplyScriptText(const std::string& script);

 private:
  HRESULT Run(const std::vector<std::string>& nftArgs, std::string* out);

  std::vector<std::string> prefix_;  // [ip netns exec NAME] nft
  bool tableExists_ = false;
  std::string listing_;
};

// The utility's steps, each printing its check and change lines.
HRESULT WindowsFirewallInitialize(const NftAccess& access, FirewallProfile& profile);
HRESULT WindowsFirewallAppIsEnabled(FirewallProfile& profile, const ProgramException& app, bool& enabled);
HRESULT WindowsFirewallPortIsEnabled(FirewallProfile& profile, long port, int protocol, const std::string& name,
                                     bool& enabled);

struct Options {
  NftAccess access;
  bool dryRun = false;
  bool remove = false;
};

// The whole run; returns the exit code: 0 when every exception is in place
// (or our table is gone after a removal), 1 when any step failed.
int AddFirewallExceptions(const Options& options, const std::string& programFolder);
int RemoveFirewallExceptions(const Options& options);

// Console output: 1251 lines converted to UTF-8.
void PrintLine(const std::string& line);       // standard output
void PrintErrorLine(const std::string& line);  // standard error

}  // namespace portwarden
