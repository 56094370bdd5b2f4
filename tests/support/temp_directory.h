// A directory of the end-to-end tests' own under /tmp: files to open, and a
// copy of the program, so that the configuration it saves beside itself is
// the test's alone.
#pragma once

#include <string>
#include <string_view>

#include "tests/support/pty_terminal.h"

namespace spiegel::e2e {

class TempDirectory {
 public:
  // /tmp/spiegel-TAG-XXXXXX, for the user alone (mode 0700) until told
  // otherwise.
  explicit TempDirectory(std::string_view tag);
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  // Removes it with all in it, also what a test made read-only.
  ~TempDirectory();

  const std::string& Path() const { return path_; }
  std::string Path(std::string_view name) const;
  // The file `name` with these bytes, as they are; its path.
  std::string Write(std::string_view name, std::string_view bytes) const;
  // A copy of the file `source` as `name`; its path.
  std::string Copy(const std::string& source, std::string_view name) const;
  // A copy of `binary`, the program under test unless told, as "spiegel";
  // its path.
  std::string CopyProgram(const std::string& binary = ProgramPath()) const { return Copy(binary, "spiegel"); }
  // The directory's own permission bits, such as 0755 for a test that runs
  // the program as another user.
  void SetMode(unsigned mode) const;

 private:
  std::string path_;
};

// "program NAME;", `count` lines "  WriteLn('Zeile k');" for k from 1, and
// "end.": a source whose every line says where it is.
std::string NumberedSource(std::string_view name, int count);

}  // namespace spiegel::e2e
