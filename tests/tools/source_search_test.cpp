// Finding the source of a unit and the file of an include directive by
// name: letter case, extensions and their order, `in '...'`, "\", the
// unit path, and the message when nothing is found.
#include "tools/source_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/scripted/scripted_pc.h"

namespace spiegel {
namespace {

// Holds the files that the cases below search for. Several base names occur more than once, such
// as prog/both.pp with prog/both.pas, and lib/Shared.pas with more/shared.pp, so that a case's
// result shows which extension or directory came first.
struct Disk {
  Disk() {
    for (const char* name :
         {"prog/main.pas",  "prog/Utils.pas", "prog/both.pp",   "prog/both.pas",  "prog/only.p", "prog/sub/Deep.PAS",
          "prog/local.pas", "lib/local.pp",   "lib/Shared.pas", "more/shared.pp", "more/Last.p", "Top.pas",
          "prog/defs.inc",  "prog/x",         "prog/x.inc",     "prog/y.pp",      "lib/y.inc",   "prog/Inc/sub.inc",
          "prog/z.txt.inc", "lib/common.inc", "prog/d.pp",      "/abs/Glob.inc"})
      pc.AddFile(name, "x");
    // An entry that matches by name but is a directory must not count: the include "d" still has
    // to come out as prog/d.pp.
    pc.AddDirectory("prog/d.inc");
  }
  platform::ScriptedPc pc;
  // The empty entry is to be passed over: the lists of places searched, checked below, go straight
  // from lib to more.
  const std::vector<std::string> unitPath{"lib", "", "more"};
};

// A plain name is tried beside the reading file, then along the unit path, and the result has the
// disk's spelling. A name given with `in` is tried at that one path, relative to the reading file:
// "sub/utils.pas" finds nothing although prog/Utils.pas exists.
TEST(SourceSearch, AUnitIsFoundInItsOwnDirectoryThenAlongTheUnitPath) {
  Disk disk;
  const struct {
    const char* reading;
    const char* unit;
    const char* in;
    std::optional<std::string> found;
  } cases[] = {
      {"prog/main.pas", "utils", "", "prog/Utils.pas"},
      {"prog/main.pas", "UTILS", "", "prog/Utils.pas"},
      {"prog/main.pas", "both", "", "prog/both.pp"},
      {"prog/main.pas", "Only", "", "prog/only.p"},
      {"prog/main.pas", "local", "", "prog/local.pas"},
      // The first directory that holds any of the three wins over a better
      // extension further on.
      {"prog/main.pas", "shared", "", "lib/Shared.pas"},
      {"prog/main.pas", "last", "", "more/Last.p"},
      {"prog/main.pas", "Deep", "'SUB\\deep.pas'", "prog/sub/Deep.PAS"},
      {"prog/main.pas", "Deep", "sub/DEEP.pas", "prog/sub/Deep.PAS"},
      {"prog/main.pas", "Utils", "sub/utils.pas", std::nullopt},
      {"prog/main.pas", "Deep", "", std::nullopt},
      {"prog/main.pas", "SysUtils", "", std::nullopt},
      {"main.pas", "top", "", "Top.pas"},
      {"prog/main.pas", "top", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const SourceSearch search = FindUnitSource(disk.pc, c.reading, c.unit, c.in, disk.unitPath);
    EXPECT_EQ(search.found, c.found) << c.reading << " uses " << c.unit << " in " << c.in;
  }
  const SourceSearch none = FindUnitSource(disk.pc, "prog/main.pas", "SysUtils", "", disk.unitPath);
  EXPECT_EQ(none.looked, (std::vector<std::string>{"prog", "lib", "more"}));
  const NotFoundMessage message = UnitNotFound("SysUtils", none);
  EXPECT_EQ(message.first, "Kann Unit nicht finden: SysUtils");
  EXPECT_EQ(message.second, "gesucht in: prog, lib, more");
  // With `in`, the message names the one path tried, without the quotes and with "\" turned into
  // "/". With no directory in the reading file's name, as in the check after it, the place is
  // given as ".".
  const SourceSearch in = FindUnitSource(disk.pc, "prog/main.pas", "Nix", "'weg\\nix.pas'", {});
  EXPECT_EQ(UnitNotFound("Nix", in).second, "gesucht in: prog/weg/nix.pas");
  EXPECT_EQ(UnitNotFound("Nix", FindUnitSource(disk.pc, "main.pas", "Nix", "", {})).second, "gesucht in: .");
}

// Each directory is exhausted before the next: "y" gives prog/y.pp although lib/y.inc exists
// further on. Within a directory the bare name comes first, so "x" gives prog/x and not
// prog/x.inc.
TEST(SourceSearch, AnIncludeIsTheNameAsWrittenThenWithItsExtensions) {
  Disk disk;
  const struct {
    const char* name;
    std::optional<std::string> found;
  } cases[] = {
      {"defs", "prog/defs.inc"},
      {"DEFS.INC", "prog/defs.inc"},
      {"'defs'", "prog/defs.inc"},
      {"x", "prog/x"},
      {"y", "prog/y.pp"},
      {"inc\\Sub.inc", "prog/Inc/sub.inc"},
      {"inc\\sub", "prog/Inc/sub.inc"},
      {"z.txt", std::nullopt},  // it has an extension: no other is tried
      {"common", "lib/common.inc"},
      {"d", "prog/d.pp"},  // a directory is no file
      {"/abs/glob.INC", "/abs/Glob.inc"},
      {"nowhere", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindIncludeFile(disk.pc, "prog/main.pas", c.name, disk.unitPath).found, c.found) << c.name;
  // What is reported are the directories, one entry each, not the names tried with every
  // extension.
  const SourceSearch none = FindIncludeFile(disk.pc, "prog/main.pas", "nowhere", disk.unitPath);
  const NotFoundMessage message = IncludeNotFound("nowhere", none);
  EXPECT_EQ(message.first, "Kann Include-Datei nicht finden: nowhere");
  EXPECT_EQ(message.second, "gesucht in: prog, lib, more");
}

}  // namespace
}  // namespace spiegel
