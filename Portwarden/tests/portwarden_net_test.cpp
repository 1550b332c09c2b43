// portwarden against a real nftables, inside a network namespace that each
// test makes for itself and deletes again, so the machine's own rules are
// never touched. Needs root (ip netns add); skipped otherwise.
#include "firewall.h"
#include "platform/process.h"
#include "testsupport/support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ProgramRun = plat::CapturedRun;

// Runs a program to its end in the C locale, output captured.
ProgramRun RunProgram(const std::vector<std::string>& argv) {
  return testsupport::RunTool(argv, {std::nullopt, plat::EnvironmentInCLocale()});
}

const char kIp[] = "/usr/sbin/ip";
const char kNft[] = "/usr/sbin/nft";

// Splits a listing into lines without their indentation and drops blank ones, so two tables can be
// compared whatever their layout: "  a", an empty line and a tabbed "b" give {"a", "b"}. Trailing
// blanks are kept and do count.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    const auto a = l.find_first_not_of(" \t");
    if (a != std::string::npos) lines.push_back(l.substr(a));
  }
  return lines;
}

// The search moves on by one character after a hit, so overlapping matches count too.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The table portwarden is meant to leave behind, as nft lists it.
std::string ExpectedTable() {
  // The folder is the one the executable lies in, which is also how portwarden finds its programs
  // when it runs.
  const std::string folder = std::filesystem::path(PORTWARDEN_EXE).parent_path().string();
  return portwarden::TableDefinition(
      portwarden::AllRules(portwarden::ProgramExceptions(folder), portwarden::PortExceptions()));
}

// Gives each test a network namespace of its own, with helpers that run nft and portwarden against
// it. SetUp skips the test when the machine cannot provide one, and TearDown deletes what was
// made.
class PortwardenNamespace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "network namespace tests need root (ip netns add)";
    if (access(kIp, X_OK) != 0 || access(kNft, X_OK) != 0)
      GTEST_SKIP() << "ip or nft is not installed (iproute2, nftables)";
    static int serial = 0;
    // The process id keeps parallel runs apart and the serial keeps the tests of one process
    // apart: process 4242 makes pwtest4242_1, then pwtest4242_2.
    ns_ = "pwtest" + std::to_string(getpid()) + "_" + std::to_string(++serial);
    const ProgramRun add = RunProgram({kIp, "netns", "add", ns_});
    if (!add.Succeeded()) GTEST_SKIP() << "cannot create a network namespace: " << add.err;
    // Set before the probe, because TearDown runs even after a skip in SetUp and must still delete
    // the namespace when the probe fails.
    made_ = true;
    // Some containers let a namespace be made but refuse to enter it, or
    // refuse nftables inside it: nothing to test there.
    const ProgramRun probe = Nft({"list", "ruleset"});
    if (!probe.Succeeded()) GTEST_SKIP() << "nftables cannot be used in a network namespace here: " << probe.err;
  }
  void TearDown() override {
    if (made_) RunProgram({kIp, "netns", "delete", ns_});
  }

  ProgramRun Nft(std::vector<std::string> args) {
    // The prefix goes in front, so {"list", "tables"} becomes ip netns exec, the namespace, nft,
    // list tables.
    args.insert(args.begin(), {kIp, "netns", "exec", ns_, kNft});
    return RunProgram(args);
  }
  std::string NftOut(const std::vector<std::string>& args) {
    const ProgramRun r = Nft(args);
    // An EXPECT, since ASSERT cannot be used in a function that returns a value; after a failure
    // the caller goes on with whatever was printed.
    EXPECT_TRUE(r.Succeeded()) << r.err;
    return r.out;
  }
  // Loads a rule file into the namespace.
  void NftScript(const std::string& script) {
    testsupport::TempFolder folder("portwarden-net");
    const ProgramRun r = Nft({"-f", folder.Write(ns_ + ".nft", script)});
    // This ASSERT leaves only NftScript; the calling test is marked as failed but carries on.
    ASSERT_TRUE(r.Succeeded()) << r.err;
  }
  ProgramRun Tool(std::vector<std::string> args = {}) {
    // portwarden itself runs outside the namespace and reaches it through --netns, so that option
    // is exercised by every test that uses Tool.
    args.insert(args.begin(), {PORTWARDEN_EXE, "--netns=" + ns_});
    return RunProgram(args);
  }
  // Rules of other software that portwarden must leave alone.
  void AddForeignTables() {
    // One table shares our family and hook, the other has a different family. The counter is
    // listed with its packet numbers, so comparing before and after relies on no traffic passing
    // in the namespace.
    NftScript(
        "table inet foreign {\n"
        "  chain input {\n    type filter hook input priority 0; policy accept;\n    tcp dport 22 accept\n  }\n"
        "}\n"
        "table ip other {\n  chain out {\n    type filter hook output priority 0;\n    counter\n  }\n}\n");
  }
  std::string Foreign() { return NftOut({"list", "table", "inet", "foreign"}) + NftOut({"list", "table", "ip", "other"}); }

  std::string ns_;
  bool made_ = false;
};

TEST_F(PortwardenNamespace, ApplyingTwiceLeavesOneTableAndForeignRulesAlone) {
  AddForeignTables();
  const std::string foreignBefore = Foreign();

  const ProgramRun first = Tool();
  ASSERT_EQ(first.end.exitCode, 0) << first.out << first.err;
  for (const char* port : {"3180", "3170", "3160"}) {
    // The newline is part of the text searched for, so the line has to end there. Each port must
    // be reported closed once and opened once.
    EXPECT_EQ(Count(first.out, std::string("Port ") + port + " is not open in the firewall.\n"), 1u) << first.out;
    EXPECT_EQ(Count(first.out, std::string("Port ") + port + " is now open in the firewall.\n"), 1u) << first.out;
  }
  // Matching from the slash leaves the install folder out of the comparison.
  EXPECT_NE(first.out.find("/vel is now enabled in the firewall.\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Authorized application Meridel is left out"), std::string::npos);
  const std::string afterFirst = NftOut({"list", "ruleset"});
  // Compares what nft lists with what TableDefinition builds, so a rule text that nft prints back
  // in another form fails here.
  EXPECT_EQ(Lines(NftOut({"list", "table", "inet", "portwarden"})), Lines(ExpectedTable()));

  const ProgramRun second = Tool();
  ASSERT_EQ(second.end.exitCode, 0) << second.out << second.err;
  // Only change messages say "now", so its absence shows that nothing was added. The search is for
  // bare letters and would also hit a word such as "known".
  EXPECT_EQ(second.out.find("now"), std::string::npos) << second.out;
  for (const char* port : {"3180", "3170", "3160"})
    EXPECT_EQ(Count(second.out, std::string("Port ") + port + " is open in the firewall.\n"), 1u) << second.out;
  EXPECT_NE(second.out.find("/vel is enabled in the firewall.\n"), std::string::npos) << second.out;

  const std::string afterSecond = NftOut({"list", "ruleset"});
  // The whole ruleset has to match, foreign tables included, so a rule appended a second time
  // would show up.
  EXPECT_EQ(afterSecond, afterFirst);
  EXPECT_EQ(Count(afterSecond, "table inet portwarden"), 1u);
  for (const char* rule : {"tcp dport 3180 accept", "tcp dport 3170 accept", "tcp dport 3160 accept"})
    EXPECT_EQ(Count(afterSecond, rule), 1u) << rule;
  EXPECT_EQ(Foreign(), foreignBefore);
}

TEST_F(PortwardenNamespace, RemovalTakesOutOnlyOurTable) {
  AddForeignTables();
  const std::string foreignBefore = Foreign();
  ASSERT_EQ(Tool().end.exitCode, 0);

  const ProgramRun removed = Tool({"--remove"});
  EXPECT_EQ(removed.end.exitCode, 0) << removed.err;
  // The full output is compared: a removal prints this one line and nothing else.
  EXPECT_EQ(removed.out, "Table inet portwarden is removed from the firewall.\n");
  const std::vector<std::string> tables = Lines(NftOut({"list", "tables"}));
  EXPECT_EQ(tables, (std::vector<std::string>{"table inet foreign", "table ip other"}));
  EXPECT_EQ(Foreign(), foreignBefore);

  // Removing a table that is already gone counts as success, with its own message.
  const ProgramRun again = Tool({"--remove"});
  EXPECT_EQ(again.end.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "Table inet portwarden is not in the firewall.\n");
}

TEST_F(PortwardenNamespace, AChangedTableIsPutBack) {
  struct Case {
    const char* what;
    std::string table;   // what someone left in our table
    std::string output;  // the lines portwarden prints
  };
  // Rules common to both cases; each case adds its own and closes the chain. The rule for 3170 is
  // left out here so that the first case can lack it.
  const std::string ports =
      "    tcp dport { 1254, 10001 } accept comment \"VEL\"\n"
      "    udp dport { 9998, 9999 } accept comment \"VEL\"\n"
      "    tcp dport 3180 accept comment \"sim_mysql_port\"\n";
  // The first case is caught by the check of each port. In the second every expected rule is
  // present, so only a comparison of the whole table reveals the drop policy and the extra port
  // 23.
  const std::vector<Case> cases = {
      {"one port rule missing",
       "table inet portwarden { chain input { type filter hook input priority filter; policy accept;\n" + ports +
           "    tcp dport 3160 accept comment \"coralin_mysql_port\"\n  }\n}\n",
       "Port 3180 is open in the firewall.\nPort 3170 is not open in the firewall.\n"
       "Port 3160 is open in the firewall.\nPort 3170 is now open in the firewall.\n"},
      {"all rules there, but dropping everything else and a rule too many",
       "table inet portwarden { chain input { type filter hook input priority filter; policy drop;\n" + ports +
           "    tcp dport 3170 accept comment \"meridel_mysql_port\"\n"
           "    tcp dport 3160 accept comment \"coralin_mysql_port\"\n"
           "    tcp dport 23 accept\n  }\n}\n",
       "Port 3180 is open in the firewall.\nPort 3170 is open in the firewall.\n"
       "Port 3160 is open in the firewall.\nTable inet portwarden is set back to its rules.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Loading a definition over an existing table would add to it, so the table restored by the
    // previous case has to go first. The result is ignored because the first round has no table to
    // delete.
    Nft({"delete", "table", "inet", "portwarden"});
    NftScript(c.table);
    const ProgramRun run = Tool();
    EXPECT_EQ(run.end.exitCode, 0) << run.err;
    // The expected lines are searched for as one block, which fixes their order: all port checks
    // first, then the changes. Lines about programs may come before it.
    EXPECT_NE(run.out.find(c.output), std::string::npos) << run.out;
    EXPECT_EQ(Lines(NftOut({"list", "table", "inet", "portwarden"})), Lines(ExpectedTable()));
  }
}

TEST_F(PortwardenNamespace, ACallerWithoutTheRightIsToldSo) {
  const char setpriv[] = "/usr/bin/setpriv";
  if (access(setpriv, X_OK) != 0) GTEST_SKIP() << "setpriv (util-linux) is not installed";
  struct Case {
    const char* what;
    std::vector<std::string> drop;
  };
  const std::vector<Case> cases = {
      // ip may not enter the namespace.
      {"an ordinary user", {"--reuid=65534", "--regid=65534", "--clear-groups"}},
      // ip enters it, nft may not change rules.
      {"root without CAP_NET_ADMIN", {"--inh-caps=-net_admin", "--bounding-set=-net_admin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv = {setpriv};
    argv.insert(argv.end(), c.drop.begin(), c.drop.end());
    // setpriv takes its own options first and then the command to run with the reduced rights.
    argv.insert(argv.end(), {PORTWARDEN_EXE, "--netns=" + ns_, "--nft=" + std::string(kNft)});
    const ProgramRun run = RunProgram(argv);
    EXPECT_EQ(run.end.exitCode, 1) << run.out << run.err;
    // Both refusals, at entering the namespace and at nft, must end in the same access denied
    // code. As this is the entire standard output, no port may have been checked or changed.
    EXPECT_EQ(run.out, "WindowsFirewallInitialize failed: 0x80070005\n");
    EXPECT_NE(run.err.find("no right to change the firewall rules"), std::string::npos) << run.err;
  }
  // Read back with full rights: the namespace started empty and both refused runs must have left
  // it so.
  EXPECT_EQ(NftOut({"list", "tables"}), "");
}

}  // namespace
