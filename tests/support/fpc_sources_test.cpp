#include "tests/support/fpc_sources.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

namespace spiegel {
namespace {

namespace fs = std::filesystem;

// Versions compare by their numbers, not as text (3.10 is after 3.2), and a
// file beside them is no version.
TEST(FpcSources, TheNewestVersionsDirectoryOrNone) {
  const fs::path versions = fs::temp_directory_path() / ("spiegel-fpcsrc-" + std::to_string(::getpid()));
  fs::remove_all(versions);
  EXPECT_EQ(FpcSourceRoot(versions), fs::path());  // no such directory
  fs::create_directories(versions);
  EXPECT_EQ(FpcSourceRoot(versions), fs::path());
  for (const char* version : {"3.2.2", "3.10.0", "3.2.10"}) fs::create_directory(versions / version);
  std::ofstream(versions / "9.9.9") << "a file";
  EXPECT_EQ(FpcSourceRoot(versions), versions / "3.10.0");
  fs::remove_all(versions);
}

}  // namespace
}  // namespace spiegel
