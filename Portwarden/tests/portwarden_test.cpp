// Checks of portwarden that change no firewall: the dry run, the missing nft,
// the argument checks and the guard in front of the rule text.
#include "firewall.h"
#include "platform/process.h"
#include "testsupport/support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ProgramRun = plat::CapturedRun;

// Runs a program to its end in the C locale, output captured.
ProgramRun RunProgram(const std::vector<std::string>& argv) {
  return testsupport::RunTool(argv, {std::nullopt, plat::EnvironmentInCLocale()});
}

ProgramRun Tool(std::vector<std::string> args) {
  args.insert(args.begin(), PORTWARDEN_EXE);
  return RunProgram(args);
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(PortwardenDryRun, PrintsTheWholeTableAndRunsNoNft) {
  // A missing nft shows that the dry run does not call it.
  const ProgramRun run = Tool({"--dry-run", "--nft=/nonexistent/nft"});
  ASSERT_EQ(run.end.exitCode, 0) << run.err;
  const std::string& out = run.out;
  // Each line must appear exactly once, tabs and newline included, so a rule written twice fails
  // like a missing one. The add stands before the flush because nft refuses to flush a table that
  // does not exist, while add leaves an existing one alone.
  for (const char* line : {"add table inet portwarden\n", "flush table inet portwarden\n",
                           "table inet portwarden {\n",
                           "\t\ttype filter hook input priority filter; policy accept;\n",
                           "\t\ttcp dport 3180 accept comment \"sim_mysql_port\"\n",
                           "\t\ttcp dport 3170 accept comment \"meridel_mysql_port\"\n",
                           "\t\ttcp dport 3160 accept comment \"coralin_mysql_port\"\n",
                           "\t\ttcp dport { 1254, 10001 } accept comment \"VEL\"\n",
                           "\t\tudp dport { 9998, 9999 } accept comment \"VEL\"\n"})
    EXPECT_EQ(Count(out, line), 1u) << line << "in:\n" << out;
  // Every table the text names is ours.
  EXPECT_EQ(Count(out, "table "), Count(out, "table inet portwarden"));
  // The ports come in the order of the exceptions.
  EXPECT_LT(out.find("3180"), out.find("3170"));
  // find gives npos, the largest value, for an absent port, so this check leans on the counts
  // above to prove that 3160 is there.
  EXPECT_LT(out.find("3170"), out.find("3160"));
}

TEST(PortwardenDryRun, RemovalNamesOnlyOurTable) {
  const ProgramRun run = Tool({"--remove", "--dry-run", "--nft=/nonexistent/nft"});
  ASSERT_EQ(run.end.exitCode, 0) << run.err;
  // Comparing the whole text proves that nothing else is touched. The add lets the delete succeed
  // even when the table was never installed.
  EXPECT_EQ(run.out, "add table inet portwarden\ndelete table inet portwarden\n");
}

TEST(PortwardenMissingNft, ReportsItClearlyAndFails) {
  // Install, removal and a run with a namespace must fail alike; the second case also passes the
  // option's value as a separate argument.
  const std::vector<std::vector<std::string>> cases = {
      {"--nft=/nonexistent/nft"},
      {"--nft", "/nonexistent/nft", "--remove"},
      {"--nft=/nonexistent/nft", "--netns=some_ns"},
  };
  for (const auto& args : cases) {
    const ProgramRun run = Tool(args);
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(run.end.exitCode, 1);
    EXPECT_EQ(run.out, "WindowsFirewallInitialize failed: 0x80070002\n");
    EXPECT_NE(run.err.find("nft not found at /nonexistent/nft"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("package nftables"), std::string::npos) << run.err;
  }
}

TEST(PortwardenArguments, BadOnesAreRefusedBeforeAnythingRuns) {
  // The namespace names cover a climbing path, a leading dash or dot, a space and a slash; the
  // rest are missing or empty values, an unknown option and a stray word.
  const std::vector<std::vector<std::string>> cases = {
      {"--netns=../etc"}, {"--netns=-all"}, {"--netns=.hidden"}, {"--netns="},
      {"--netns=a b"},    {"--netns=a/b"},  {"--netns"},         {"--nft="},
      {"--frobnicate"},   {"extra"},
  };
  for (const auto& args : cases) {
    const ProgramRun run = Tool(args);
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(run.end.exitCode, 2);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find("Usage: portwarden"), std::string::npos) << run.err;
  }
}

TEST(PortwardenRuleText, OnlyCheckedValuesReachIt) {
  using portwarden::PortRule;
  // Ports must lie in 1..65535, be present and rise strictly, so {10001, 1254} and {1254, 1254}
  // both fail. A quote or a line break in a name could end the comment string and add statements
  // to the rule text.
  const std::vector<PortRule> bad = {
      {portwarden::kProtocolTcp, {0}, "x"},
      {portwarden::kProtocolTcp, {65536}, "x"},
      {portwarden::kProtocolTcp, {-1}, "x"},
      {portwarden::kProtocolTcp, {}, "x"},
      {portwarden::kProtocolTcp, {10001, 1254}, "x"},
      {portwarden::kProtocolTcp, {1254, 1254}, "x"},
      {1, {80}, "x"},
      {portwarden::kProtocolTcp, {80}, ""},
      {portwarden::kProtocolTcp, {80}, "x\" ; flush ruleset ; \""},
      {portwarden::kProtocolTcp, {80}, "a\nb"},
      {portwarden::kProtocolTcp, {80}, std::string(65, 'a')},
  };
  for (const auto& r : bad) EXPECT_THROW(portwarden::RuleLine(r), std::invalid_argument) << r.name;
  EXPECT_EQ(portwarden::RuleLine({portwarden::kProtocolUdp, {9998, 9999}, "VEL"}),
            "udp dport { 9998, 9999 } accept comment \"VEL\"");
  // A single port is written bare, several go in braces; 65535 is the highest port accepted.
  EXPECT_EQ(portwarden::RuleLine({portwarden::kProtocolTcp, {65535}, "a-b.c_1"}),
            "tcp dport 65535 accept comment \"a-b.c_1\"");
}

}  // namespace
