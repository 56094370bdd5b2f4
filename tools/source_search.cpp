/*
 * Turns the name in a `uses` clause or an include directive into the path of an existing file.
 * Both lookups build candidate names and directories and hand them to FindIn, which tries each
 * pair through FindPath; a unit with an `in` path goes to FindPath directly. The places tried are
 * collected in the result along the way, and the not-found messages are made from them.
 */
#include "tools/source_search.h"

#include <algorithm>
#include <array>

#include "platform/file_name.h"

namespace spiegel {

namespace {

// The order is the order of preference within one directory, so a.pp wins over a.pas beside it.
constexpr std::array<std::string_view, 3> kUnitExtensions = {".pp", ".pas", ".p"};
constexpr std::array<std::string_view, 3> kIncludeExtensions = {".inc", ".pp", ".pas"};

std::string WithSlashes(std::string_view name) {
  std::string text(name);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// An empty directory means the current one and must add no slash, as "/a.pas" would point to the
// root. A directory that already ends in a slash gets no second one.
std::string Joined(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  return directory.back() == '/' ? directory + std::string(name) : directory + "/" + std::string(name);
}

// The file the relative name leads to from the directory, each part of it
// found as its directory spells it; an absolute name starts at the root.
std::optional<std::string> FindPath(platform::Pc& pc, const std::string& directory, std::string_view name) {
  // The path grows part by part: "Sub//Unit.pas" from "src" looks up Sub in src, skips the empty
  // part, then looks up Unit.pas in the spelling found for Sub.
  std::string path = name.starts_with('/') ? std::string("/") : directory;
  std::size_t at = 0;
  while (at < name.size()) {
    std::size_t end = name.find('/', at);
    if (end == std::string_view::npos) end = name.size();
    const std::string part(name.substr(at, end - at));
    at = end + 1;
    if (part.empty()) continue;
    // These two are appended as they stand, with no lookup by name.
    if (part == "." || part == "..") {
      path = Joined(path, part);
      continue;
    }
    const std::optional<std::string> entry = pc.FindNameIgnoringCase(path, part);
    if (!entry) return std::nullopt;
    path = Joined(path, *entry);
  }
  // The parts can all resolve and still not lead to a file, so the finished path is checked once
  // more.
  if (!pc.FileExists(path)) return std::nullopt;
  return path;
}

// The directories a name is looked for in: the reading file's, then the
// unit path's (an empty entry is none), each once.
std::vector<std::string> SearchDirectories(std::string_view readingFile, std::span<const std::string> unitPath) {
  // The reading file's directory stays first even when it is "", the current one. Entries are
  // compared as spelt, so "src" and "src/" are both kept.
  std::vector<std::string> directories{DirectoryOfFile(readingFile)};
  for (const std::string& entry : unitPath)
    if (!entry.empty() && std::find(directories.begin(), directories.end(), entry) == directories.end())
      directories.push_back(entry);
  return directories;
}

// The first of the names found in the first directory that holds one.
SourceSearch FindIn(platform::Pc& pc, const std::vector<std::string>& directories,
                    const std::vector<std::string>& names) {
  SourceSearch search;
  // Directories form the outer loop, so an earlier directory outweighs a better extension:
  // src/a.pas is taken before lib/a.pp. Each directory is noted before it is tried, and `looked`
  // therefore includes the one that held the file.
  for (const std::string& directory : directories) {
    search.looked.push_back(directory);
    for (const std::string& name : names)
      if ((search.found = FindPath(pc, directory, name))) return search;
  }
  return search;
}

bool HasExtension(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // Starting at 1 keeps a leading dot from counting: ".defs" has no extension, "defs.inc" has one.
  // Cutting off the directories first does the same for the dots in "../defs".
  return base.find('.', 1) != std::string_view::npos;
}

// Blanks go before the quotes, so those inside the quotes remain. The result is a view into the
// caller's text and must not outlive it.
std::string_view Unquoted(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
  return name;
}

std::string Places(const SourceSearch& search) {
  std::string text;
  for (const std::string& place : search.looked) {
    if (!text.empty()) text += ", ";
    text += place.empty() ? std::string(".") : platform::ShownFileName(place);
  }
  return text;
}

}  // namespace

std::string DirectoryOfFile(std::string_view fileName) {
  const std::size_t slash = fileName.rfind('/');
  if (slash == std::string_view::npos) return {};
  // "/a.pas" must give "/", because an empty result would mean the current directory.
  return slash == 0 ? std::string("/") : std::string(fileName.substr(0, slash));
}

SourceSearch FindUnitSource(platform::Pc& pc, std::string_view readingFile, std::string_view unitName,
                            std::string_view inPath, std::span<const std::string> unitPath) {
  // With an `in` path neither the extensions nor the unit path are tried. Read in src/main.pas,
  // '..\lib\a.pas' is noted as src/../lib/a.pas.
  if (!inPath.empty()) {
    const std::string path = WithSlashes(Unquoted(inPath));
    const std::string directory = DirectoryOfFile(readingFile);
    SourceSearch search;
    search.looked.push_back(path.starts_with('/') ? path : Joined(directory, path));
    search.found = FindPath(pc, directory, path);
    return search;
  }
  std::vector<std::string> names;
  for (const std::string_view extension : kUnitExtensions)
    names.push_back(std::string(unitName) + std::string(extension));
  return FindIn(pc, SearchDirectories(readingFile, unitPath), names);
}

SourceSearch FindIncludeFile(platform::Pc& pc, std::string_view includingFile, std::string_view name,
                             std::span<const std::string> unitPath) {
  const std::string written = WithSlashes(Unquoted(name));
  // The name as written comes first, so an existing "defs" wins over "defs.inc" in the same
  // directory. For an absolute name the directory passed to FindIn serves the message alone, since
  // FindPath then starts at the root.
  std::vector<std::string> names{written};
  if (!HasExtension(written))
    for (const std::string_view extension : kIncludeExtensions) names.push_back(written + std::string(extension));
  // An absolute name is looked for where it says.
  if (written.starts_with('/')) return FindIn(pc, {DirectoryOfFile(written)}, names);
  return FindIn(pc, SearchDirectories(includingFile, unitPath), names);
}

NotFoundMessage UnitNotFound(std::string_view unitName, const SourceSearch& search) {
  return {"Kann Unit nicht finden: " + platform::ShownFileName(unitName), "gesucht in: " + Places(search)};
}

// Quotes and outer blanks are removed as in the search, but backslashes are left as written.
NotFoundMessage IncludeNotFound(std::string_view name, const SourceSearch& search) {
  return {"Kann Include-Datei nicht finden: " + platform::ShownFileName(Unquoted(name)),
          "gesucht in: " + Places(search)};
}

}  // namespace spiegel
