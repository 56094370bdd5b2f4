#include "app/session.h"

#include <utility>

#include "app/loading_screen.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "console/boxes.h"
#include "display/bars.h"
#include "display/viewport.h"
#include "tools/source_search.h"

namespace spiegel {

namespace {

// The key standard input is listed under: no name a file can have.
constexpr std::string_view kStandardInputKey{"\0-", 2};

// What the view showed before another file's load, for the way back when
// that load does not succeed.
struct Shown {
  LineStore lines;
  DocumentInfo document;
  CharSet charSet;
  Viewport viewport;
};

// The session's file as a document to load, with what the command line
// holds for every file.
DocumentInfo DocumentOf(const Viewer& viewer, const SessionFile& file, std::size_t index) {
  DocumentInfo document;
  document.fileName = file.fileName;
  document.givenName = file.givenName;
  document.standardInput = file.standardInput;
  document.displayName = file.standardInput ? std::string(kStandardInputName) : MakeDisplayName(file.fileName);
  document.noLimits = viewer.options.noLimits;
  document.dialectChoice = viewer.options.dialect;
  document.sessionFile = index;
  return document;
}

// Standard input as it was read, back in the view: the character set
// decided for it again from the set the user chose.
void TakeBackStandardInput(Viewer& viewer) {
  Session& session = viewer.session;
  viewer.lines = std::move(*session.standardInputLines);
  session.standardInputLines.reset();
  viewer.document = session.standardInputDocument;
  CharSet& charSet = viewer.settings.charSet;
  charSet = session.chosenCharSet;
  if (charSet == CharSet::Ascii && viewer.document.multiByteUtf8) charSet = CharSet::Utf8;
}

// The lines shown until now go: standard input's are kept for later.
void LetGo(Viewer& viewer, Shown& shown) {
  if (!shown.document.standardInput) return;
  viewer.session.standardInputLines = std::move(shown.lines);
  viewer.session.standardInputDocument = std::move(shown.document);
}

// The file at the index in the view, at the place (or as a file opened
// for the first time opens). The file shown keeps its place for later.
bool Show(Viewer& viewer, std::size_t index, std::optional<JumpPlace> place) {
  Session& session = viewer.session;
  session.File(session.Current()).leftAt = PlaceOf(viewer.display);
  if (viewer.settings.charSet != session.decidedCharSet) session.chosenCharSet = viewer.settings.charSet;
  const SessionFile file = session.File(index);
  if (!place) place = file.leftAt;
  // Standard input shown is shown already: it cannot be read again.
  if (file.standardInput && index == session.Current()) {
    viewer.viewport.topLine = place->topLine;
    viewer.viewport.columnOffset = place->columnOffset;
    return true;
  }
  const std::optional<LinePosition> position = file.leftAt ? std::nullopt : file.position;

  Shown shown{std::move(viewer.lines), viewer.document, viewer.settings.charSet, viewer.viewport};
  // The new file is drawn from its top, as at the start, and without the
  // old file's mark.
  viewer.viewport = Viewport{.drawnGutter = viewer.viewport.drawnGutter};
  viewer.search.highlight = 0;
  bool loaded = true;
  if (file.standardInput && session.standardInputLines) {
    TakeBackStandardInput(viewer);
  } else {
    viewer.document = DocumentOf(viewer, file, index);
    viewer.settings.charSet = session.chosenCharSet;
    session.loading = true;
    try {
      loaded = LoadDocument(viewer, true) == LoadEnd::Loaded;
    } catch (...) {
      session.loading = false;
      throw;
    }
    session.loading = false;
  }
  if (!loaded || file.standardInput) {
    // Lines read before: their start states are found again, in the
    // settings as they are now.
    viewer.viewCache.Forget();
    viewer.startStates.Invalidate(0);
    viewer.outline.Invalidate(0);
  }
  if (!loaded) {
    viewer.lines = std::move(shown.lines);
    viewer.document = std::move(shown.document);
    viewer.settings.charSet = shown.charSet;
    viewer.viewport = shown.viewport;
  } else {
    LetGo(viewer, shown);
    session.SetCurrent(index);
    session.decidedCharSet = viewer.settings.charSet;
    if (place) {
      viewer.viewport.topLine = place->topLine;
      viewer.viewport.columnOffset = place->columnOffset;
    }
  }
  viewer.viewport.drawnColumnOffset = kForceRedraw;
  DrawScreen(viewer.display);
  if (loaded && position) GoToPosition(viewer.display, viewer.search, *position);
  return loaded;
}

}  // namespace

std::string SessionKey(std::string_view fileName) {
  std::string key;
  if (fileName.starts_with('/')) key = "/";
  std::size_t at = 0;
  while (at < fileName.size()) {
    std::size_t end = fileName.find('/', at);
    if (end == std::string_view::npos) end = fileName.size();
    const std::string_view part = fileName.substr(at, end - at);
    if (!part.empty() && part != ".") {
      if (!key.empty() && key.back() != '/') key += '/';
      key += part;
    }
    at = end + 1;
  }
  return key.empty() ? std::string(fileName) : key;
}

std::size_t Session::Add(SessionFile file) {
  const std::string key = file.standardInput ? std::string(kStandardInputKey) : SessionKey(file.fileName);
  const auto [found, added] = byName_.try_emplace(key, files_.size());
  if (added) files_.push_back(std::move(file));
  return found->second;
}

bool OpenSessionFile(Viewer& viewer, std::size_t index) {
  const JumpPlace from = PlaceOf(viewer.display);
  if (!Show(viewer, index, std::nullopt)) return false;
  viewer.jumps.Record(from, PlaceOf(viewer.display));
  return true;
}

bool OpenInSession(Viewer& viewer, const std::string& fileName) {
  SessionFile file;
  file.fileName = fileName;
  return OpenSessionFile(viewer, viewer.session.Add(std::move(file)));
}

namespace {

bool OpenFound(Viewer& viewer, const SourceSearch& search, const NotFoundMessage& message) {
  if (search.found) return OpenInSession(viewer, *search.found);
  ShowError(viewer.io, message.first, message.second);
  RefreshText(viewer.display);
  return false;
}

}  // namespace

bool OpenUnit(Viewer& viewer, std::string_view unitName, std::string_view inPath) {
  const SourceSearch search =
      FindUnitSource(viewer.pc, viewer.document.fileName, unitName, inPath, viewer.options.unitPath);
  return OpenFound(viewer, search, UnitNotFound(unitName, search));
}

bool OpenInclude(Viewer& viewer, std::string_view name) {
  const SourceSearch search = FindIncludeFile(viewer.pc, viewer.document.fileName, name, viewer.options.unitPath);
  return OpenFound(viewer, search, IncludeNotFound(name, search));
}

bool ShowPlace(Viewer& viewer, const JumpPlace& place) {
  if (place.file == viewer.document.sessionFile) {
    viewer.viewport.topLine = place.topLine;
    viewer.viewport.columnOffset = place.columnOffset;
    return true;
  }
  return Show(viewer, place.file, place);
}

}  // namespace spiegel
