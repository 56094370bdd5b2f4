/*
 * These tests check how memory figures become the amount that can be given out, and how those
 * figures are parsed from kernel text. The first two work on fixed input; the last reads the
 * running process's real figures and needs a machine with more free than the reserve.
 */
#include "platform/terminal/system_memory.h"

#include <gtest/gtest.h>

namespace spiegel::platform {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

TEST(SystemMemory, TheLeastOfWhatEachFigureLeavesLessItsReserve) {
  struct Case {
    std::string what;
    MemoryFigures figures;
    std::uint64_t giveable;
  };
  // Each limit counts less what is used: 512 - 128 = 384 MiB for the group, far below the 8192
  // available. Use above the limit, 400 of 300, must give 0 and not wrap round.
  const Case cases[] = {
      {"nothing known", {}, UINT64_MAX},
      {"memory available", {1024 * kMiB, {}, 0, {}, 0}, 1024 * kMiB - kSystemReserve},
      {"less than the reserve", {32 * kMiB, {}, 0, {}, 0}, 0},
      {"an address-space limit", {1024 * kMiB, 300 * kMiB, 100 * kMiB, {}, 0}, 200 * kMiB - kAddressReserve},
      {"an address space used up", {1024 * kMiB, 300 * kMiB, 400 * kMiB, {}, 0}, 0},
      {"a control group", {8192 * kMiB, {}, 0, 512 * kMiB, 128 * kMiB}, 384 * kMiB - kSystemReserve},
  };
  for (const Case& c : cases) EXPECT_EQ(GiveableMemory(c.figures), c.giveable) << c.what;
}

TEST(SystemMemory, FieldsAreReadAsTheKernelWritesThem) {
  const std::string meminfo =
      "MemTotal:       24576000 kB\nMemFree:         1000 kB\nMemAvailable:   17000000 kB\nBuffers: 5 kB\n";
  EXPECT_EQ(KibibyteField(meminfo, "MemAvailable"), std::uint64_t{17000000} * 1024);
  EXPECT_EQ(KibibyteField(meminfo, "MemFree"), std::uint64_t{1000} * 1024);
  // A field name must match whole, not as a prefix of MemTotal.
  EXPECT_EQ(KibibyteField(meminfo, "Mem"), std::nullopt);
  EXPECT_EQ(KibibyteField("VmPeak:\t  9000 kB\nVmSize:\t  8800 kB\n", "VmSize"), std::uint64_t{8800} * 1024);
  EXPECT_EQ(KibibyteField("VmSize:\tkB\n", "VmSize"), std::nullopt);
  // The word max means no limit, so there is no number to return.
  EXPECT_EQ(GroupValue("max\n"), std::nullopt);
  EXPECT_EQ(GroupValue("536870912\n"), std::uint64_t{536870912});
  EXPECT_EQ(GroupPath("0::/user.slice/user-1000.slice/session-2.scope\n"),
            "/user.slice/user-1000.slice/session-2.scope");
  EXPECT_EQ(GroupPath("12:memory:/old\n"), std::nullopt);
}

TEST(SystemMemory, ThisProcessHasFigures) {
  const MemoryFigures figures = ReadMemoryFigures();
  ASSERT_TRUE(figures.available.has_value());
  EXPECT_GT(GiveableMemory(figures), 0u);
}

}  // namespace
}  // namespace spiegel::platform
