// The line a file opens at, as a user names it on the command line: "+N"
// before the name (the older pagers' and editors' way), or after the name as
// compilers and grep print a place ("a.pas:12:5", "a.pas(12,5)").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/pc.h"
#include "tools/go_to_line.h"

namespace spiegel {

// "+N", "+N,M" or "+N:M", digits only; nothing for any other word.
std::optional<LinePosition> ReadPlusPosition(std::string_view word);

struct NamedFile {
  std::string fileName;
  std::optional<LinePosition> position;  // none: the file opens at its start
};

// An argument as its file and the line after the file's name: ":N",
// ":N:M", "(N)" or "(N,M)" after the longest leading part that names a file
// that is there. A name that is there whole is the file itself, and so is
// every argument without such a tail after a file's name. The files are
// looked at by name only, never opened. "-" (standard input) is never the
// file part: a file named so is reached as "./-".
NamedFile SplitLineFromName(platform::Pc& pc, const std::string& argument);

}  // namespace spiegel
