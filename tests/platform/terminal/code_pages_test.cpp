#include "platform/terminal/code_pages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>

#include "tools/expression.h"

namespace spiegel::platform {
namespace {

// The resident KiB of the read-only mappings of files whose name holds
// `name`, from /proc/self/smaps.
long ReadOnlyResident(const std::string& name) {
  std::ifstream smaps("/proc/self/smaps");
  long total = 0;
  bool counted = false;
  for (std::string line; std::getline(smaps, line);) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') != std::string::npos) {
      const std::size_t permissions = line.find(' ') + 1;
      counted = line.find(name) != std::string::npos && line[permissions + 1] == '-';
    } else if (counted && line.starts_with("Rss:")) {
      total += std::stol(line.substr(4));
    }
  }
  return total;
}

TEST(CodePages, TheLibrariesCodeLeavesMemoryAndStillRuns) {
  // Used once, so that its pages are in.
  auto first = Expression::Compile("a+b", false);
  ASSERT_TRUE(std::holds_alternative<Expression>(first));
  const long before = ReadOnlyResident("libpcre2-8");
  if (before == 0) GTEST_SKIP() << "PCRE2 is linked into the program";
  const long runtimeBefore = ReadOnlyResident("libstdc++");
  ReleaseLibraryPages();
  // What stays: the pages a read-only segment shares with the next, and
  // the part the loader wrote and then protected.
  EXPECT_LE(ReadOnlyResident("libpcre2-8"), 16) << "KiB of " << before << " still in";
  if (runtimeBefore > 0) {
    EXPECT_LT(ReadOnlyResident("libstdc++"), runtimeBefore);
  }
  // Its data, which the loader wrote, stayed: it compiles and matches, and
  // the runtime's code comes back as it runs.
  auto again = Expression::Compile("(\\w+)\\s*:=", false);
  ASSERT_TRUE(std::holds_alternative<Expression>(again));
  const FindResult found = std::get<Expression>(again).Find("  x := 1", 0);
  EXPECT_EQ(found.status, FindStatus::Found);
  EXPECT_EQ(found.at, (Occurrence{2, 4}));
}

TEST(CodePages, TheProgramsOwnCodeStays) {
  const long before = ReadOnlyResident("spiegel_tests");
  ReleaseLibraryPages();
  EXPECT_GE(ReadOnlyResident("spiegel_tests"), before - 8);
}

}  // namespace
}  // namespace spiegel::platform
