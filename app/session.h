// The files of a session: those the command line names, then each opened
// later, in order and each once, with the place each was left at. One is
// shown; opening another loads it as the start loads the first, into a
// store of its own that replaces the shown one only once it has loaded.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "display/view_settings.h"
#include "document/line_store.h"
#include "tools/go_to_line.h"
#include "tools/jump_history.h"

namespace spiegel {

struct Viewer;

struct SessionFile {
  std::string fileName;  // as it is opened
  // The argument that named the file with a line after its name, for a
  // failure to name as typed; empty otherwise.
  std::string givenName;
  bool standardInput = false;
  // The line its argument named: where it opens the first time.
  std::optional<LinePosition> position;
  // Where the view stood when another file was opened; none before the
  // file was shown.
  std::optional<JumpPlace> leftAt;
};

class Session {
 public:
  // The file's place in the list, added at the end unless it is listed
  // already (by the same name, "./" and doubled "/" aside; standard input
  // is one file however often it is named).
  std::size_t Add(SessionFile file);
  const std::vector<SessionFile>& Files() const { return files_; }
  SessionFile& File(std::size_t index) { return files_[index]; }
  std::size_t Current() const { return current_; }
  void SetCurrent(std::size_t index) { current_ = index; }

  // The character set the user chose last: each file starts from it. The
  // load of a file may show another (a UTF-8 text opened in ASCII); a
  // set that differs from what the load decided was the user's choice.
  CharSet chosenCharSet = CharSet::Ascii;
  CharSet decidedCharSet = CharSet::Ascii;

  // A file of the session is being loaded: its box looks for Esc.
  bool loading = false;

  // Standard input is read once: its lines and facts while another file
  // is shown.
  std::optional<LineStore> standardInputLines;
  DocumentInfo standardInputDocument;

 private:
  std::vector<SessionFile> files_;
  std::unordered_map<std::string, std::size_t> byName_;
  std::size_t current_ = 0;
};

// The name by which a file is listed once: without "." components and
// doubled "/" (".." is kept: a link may lead elsewhere).
std::string SessionKey(std::string_view fileName);

// Shows the session's file at the index where it was left (the first time
// at the line its argument named, else at its start), read anew, as a
// jump. A file that cannot be opened, or whose load the user stops, leaves
// the view on the file shown; false then.
bool OpenSessionFile(Viewer& viewer, std::size_t index);
// The same for a file by its name: the session's entry of that name, or a
// new one at the end of the list.
bool OpenInSession(Viewer& viewer, const std::string& fileName);
// Shows the place, in its file, read anew if it is another than the one
// shown; no jump of its own (the way back).
bool ShowPlace(Viewer& viewer, const JumpPlace& place);

// The source of a unit that the file shown names in a `uses` clause (with
// the path of its `in '...'`, if any), or the file of an include directive
// in it, found as FindUnitSource and FindIncludeFile find them along the
// unit path, opened in the session. Not found: a message names it and
// where it was looked for, and the view stays.
bool OpenUnit(Viewer& viewer, std::string_view unitName, std::string_view inPath = {});
bool OpenInclude(Viewer& viewer, std::string_view name);

}  // namespace spiegel
