// Where the source of a unit that a `uses` clause names, or a file that an
// include directive names, lies: found as a compiler looks for it, the
// reading file's directory first and then the unit path, the letters of
// every name matched without regard to case and "\" read as "/".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace spiegel {

struct SourceSearch {
  std::optional<std::string> found;  // the name to open the file by
  // Where it was looked for, in order: the directories ("" the current
  // one), or for a unit's `in '...'` the one name that was tried.
  std::vector<std::string> looked;
};

// The directory a file's name lies in ("" for the current one); "src/a.pas"
// gives "src".
std::string DirectoryOfFile(std::string_view fileName);

// A unit of a `uses` clause read in `readingFile`: with `in 'path'` that
// file, relative to the reading file's directory; otherwise, in the
// reading file's directory and then in each directory of the unit path in
// turn, the first of name.pp, name.pas and name.p.
SourceSearch FindUnitSource(platform::Pc& pc, std::string_view readingFile, std::string_view unitName,
                            std::string_view inPath, std::span<const std::string> unitPath);

// The file of an include directive in `includingFile` (quotes around the
// name allowed): in the including file's directory, then along the unit
// path, the name as written and, when it has no extension, with .inc, .pp
// and .pas.
SourceSearch FindIncludeFile(platform::Pc& pc, std::string_view includingFile, std::string_view name,
                             std::span<const std::string> unitPath);

// The two lines of the message for a search that found nothing, in code
// page 437: what was sought and where.
struct NotFoundMessage {
  std::string first;
  std::string second;
};
NotFoundMessage UnitNotFound(std::string_view unitName, const SourceSearch& search);
NotFoundMessage IncludeNotFound(std::string_view name, const SourceSearch& search);

}  // namespace spiegel
