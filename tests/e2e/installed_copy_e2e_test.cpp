// The real program installed where its user cannot write: F2 saves to the
// user's configuration directory, and the next start reads it from there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr const char* kSetpriv = "/usr/bin/setpriv";

// A copy of the program in a directory its user cannot write, and a home
// of the user's own. Root can write anywhere: the program then runs as
// nobody, for whom the directory (root's) is read-only.
struct InstalledCopy {
  InstalledCopy() : program(bin.CopyProgram()), source(bin.Write("demo.pas", "program Demo;\nbegin\nend.\n")) {
    bin.SetMode(0555);
    if (::geteuid() == 0 && ::chown(home.Path().c_str(), kNobody, kNobody) != 0) homeUsable = false;
  }
  std::optional<SpawnOptions> Start() const {
    std::vector<std::string> command = {program, source};
    if (::geteuid() == 0) {
      if (::access(kSetpriv, X_OK) != 0 || !homeUsable) return std::nullopt;
      command.insert(command.begin(), {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    SpawnOptions options = SpawnOptions::Command(command);
    options.Env("HOME=" + home.Path());
    return options;
  }
  TempDirectory bin{"bin"};
  TempDirectory home{"home"};
  std::string program;
  std::string source;
  bool homeUsable = true;
};

TEST(InstalledCopy, SavesToTheUsersConfigurationDirectoryAndTheNextStartReadsIt) {
  const InstalledCopy installed;
  const std::optional<SpawnOptions> options = installed.Start();
  if (!options) GTEST_SKIP() << "root, and no setpriv to run as nobody";
  const std::string config = installed.home.Path(".config/spiegel/SPIEGEL.CFG");
  {
    PtyTerminal terminal(*options);
    ASSERT_TRUE(terminal.WaitForText("4Groß")) << terminal.ScreenText();
    terminal.Send("\x1bOS");  // F4: lower-case reserved words
    ASSERT_TRUE(terminal.WaitForText("4Klein")) << terminal.ScreenText();
    terminal.Send("\x1bOQ");  // F2
    ASSERT_TRUE(terminal.WaitForText("Konfiguration sichern")) << terminal.ScreenText();
    EXPECT_NE(terminal.ScreenText().find(config), std::string::npos) << "the box names where it writes\n"
                                                                     << terminal.ScreenText();
    terminal.Send("\r");
    terminal.Settle();
    EXPECT_EQ(terminal.ScreenText().find("Kann Datei nicht schreiben:"), std::string::npos) << terminal.ScreenText();
    terminal.Send("\x1b[21~");  // F10
    EXPECT_EQ(terminal.WaitExit(), 0);
  }
  ASSERT_TRUE(fs::exists(config));
  EXPECT_EQ(fs::file_size(config), 24u);
  EXPECT_FALSE(fs::exists(installed.bin.Path("SPIEGEL.CFG")));

  PtyTerminal next(*options);
  EXPECT_TRUE(next.WaitForText("4Klein")) << "the saved case style\n" << next.ScreenText();
  next.Send("\x1b");
  EXPECT_EQ(next.WaitExit(), 0);
}

}  // namespace
}  // namespace spiegel::e2e
