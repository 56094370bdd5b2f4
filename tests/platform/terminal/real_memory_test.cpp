/*
 * These tests create a POSIX shared memory object as a host would, put bytes at linear addresses,
 * and check what RealMemory returns for segment and offset pairs. HostMemory owns the object: it
 * must exist before a RealMemory is opened by its name, and its destructor closes and unlinks it.
 */
#include "platform/terminal/real_memory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

namespace spiegel::platform {
namespace {

// A host's memory object of its own name, filled at linear addresses.
struct HostMemory {
  explicit HostMemory(std::size_t size) : name("/spiegel-test-" + std::to_string(::getpid())) {
    // O_EXCL makes a leftover object of the same name fail the test instead of being reused.
    fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  }
  ~HostMemory() {
    ::close(fd);
    ::shm_unlink(name.c_str());
  }
  void Put(std::uint32_t linear, const std::string& bytes) {
    EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), linear), static_cast<ssize_t>(bytes.size()));
  }
  std::string name;
  int fd = -1;
};

TEST(RealMemory, ReadsTheHostsObjectAtSegmentTimes16PlusOffset) {
  HostMemory host(0x20000);
  host.Put(0x12345, "ABC");
  host.Put(0x1FFFF, "Z");
  RealMemory memory(host.name);
  EXPECT_EQ(memory.Read(0x1234, 0x0005), 'A');
  EXPECT_EQ(memory.Read(0x1000, 0x2346), 'B');  // the same byte by another segment
  EXPECT_EQ(memory.Read(0x1234, 0x0007), 'C');
  EXPECT_EQ(memory.Read(0x1000, 0xFFFF), 'Z');
  // 0x1234 * 16 + 8 = 0x12348 was never written; ftruncate filled it with zeros.
  EXPECT_EQ(memory.Read(0x1234, 0x0008), 0);
  EXPECT_EQ(memory.Read(0x2000, 0x0000), 0) << "beyond the object";
  EXPECT_EQ(memory.Read(0xFFFF, 0xFFFF), 0);
}

TEST(RealMemory, AMissingObjectOrOneOfAnotherUserReadsAsZeros) {
  RealMemory missing("/spiegel-test-missing-" + std::to_string(::getpid()));
  EXPECT_EQ(missing.Read(0, 0), 0);

  HostMemory host(0x100);
  host.Put(0x10, "X");
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the object to another user";
  // The X is still stored, so a zero below means the object was refused.
  ASSERT_EQ(::fchown(host.fd, 12345, 12345), 0);
  RealMemory foreign(host.name);
  EXPECT_EQ(foreign.Read(0, 0x10), 0);
}

}  // namespace
}  // namespace spiegel::platform
