#include "app/loading_screen.h"

#include <string>

#include "app/viewer.h"
#include "console/boxes.h"
#include "platform/key_codes.h"

namespace spiegel {

namespace {

void DrawLoadingBox(Viewer& viewer) {
  const ConsoleContext& io = viewer.io;
  io.console.attribute = io.colours[ColourRole::BoxText];
  OpenBox(io, 26, 7);
  CentreLine(io, " Anzeige ");
  CentreLine(io, "Lesen der Datei");
  CentreLine(io, viewer.document.displayName);
  RestoreWindow(io);
}

}  // namespace

LoadingScreen::LoadingScreen(Viewer& viewer, bool mayGiveUp)
    : viewer_(viewer), openedIn_(viewer.settings.charSet), mayGiveUp_(mayGiveUp) {}

bool LoadingScreen::StopWanted() {
  if (!mayGiveUp_) return false;
  // The first ask only reads the clock: asked again at once, a PC that
  // sleeps while nothing changes would wait for the next tick.
  const std::uint8_t now = viewer_.pc.TickCountLow();
  const bool moved = lastLook_ && now != *lastLook_;
  lastLook_ = now;
  if (!moved) return false;
  TextConsole& console = viewer_.console;
  while (console.KeyPressed()) {
    const std::uint8_t code = console.ReadKey();
    if (code == key::kEsc) return true;
    if (code == 0) console.ReadKey();  // an extended key's scan code
  }
  return false;
}

void LoadingScreen::ShowDetectedCharSet() {
  if (openedIn_ != CharSet::Ascii) return;
  const CharSet shown = viewer_.document.multiByteUtf8 ? CharSet::Utf8 : CharSet::Ascii;
  if (viewer_.settings.charSet == shown) return;
  viewer_.settings.charSet = shown;
  viewer_.startStates.Invalidate(0);  // the lexer saw the other set
  viewer_.outline.Invalidate(0);
}

void LoadingScreen::ShowDecidedDialect() {
  DocumentInfo& document = viewer_.document;
  const bool modern = document.dialectChoice == DialectChoice::FromText
                          ? reading_.modern
                          : document.dialectChoice == DialectChoice::Modern;
  const Dialect decided = modern ? Dialect::Modern : Dialect::Turbo;
  if (document.dialect == decided) return;
  document.dialect = decided;
  viewer_.startStates.Invalidate(0);  // the lexer read the other dialect
  viewer_.outline.Invalidate(0);
}

void LoadingScreen::Started() {
  DrawLoadingBox(viewer_);
  boxShown_ = true;
}

// A forced dialect never consults reading_, so its lines are not examined.
void LoadingScreen::LineStored(const SourceLine& line) {
  if (viewer_.document.dialectChoice == DialectChoice::FromText) ReadForDialect(reading_, line);
}

void LoadingScreen::LinesStored(const LineStore& lines, std::int64_t first, std::int64_t end) {
  if (viewer_.document.dialectChoice != DialectChoice::FromText) return;
  // Once the text shows itself modern, no line can change that.
  for (std::int64_t index = first; index < end && !reading_.modern; ++index)
    ReadForDialect(reading_, lines.Line(index));
}

void LoadingScreen::FirstPageRead(bool progressFollows) {
  ShowDetectedCharSet();
  ShowDecidedDialect();
  DrawScreen(viewer_.display);
  // DrawScreen has painted over the box, so it counts as shown only if it is drawn again on top.
  boxShown_ = progressFollows;
  if (progressFollows) DrawLoadingBox(viewer_);
}

void LoadingScreen::Progress(std::int64_t percent) {
  TextConsole& console = viewer_.console;
  CentreLine(viewer_.io, std::to_string(percent) + "%");
  // CentreLine moves on to the next row; stepping back lets the next percentage overwrite this
  // one.
  console.SetCursor(1, console.CursorRow() - 1);
}

void LoadingScreen::LongLoadProgress(std::optional<std::int64_t> percent, std::int64_t bytes) {
  if (!boxShown_) {
    DrawLoadingBox(viewer_);
    boxShown_ = true;
  }
  // A pipe has no size to measure against: its bytes so far, as the status
  // bar counts them.
  TextConsole& console = viewer_.console;
  CentreLine(viewer_.io, percent ? std::to_string(*percent) + "%" : std::to_string(bytes) + " Bytes");
  console.SetCursor(1, console.CursorRow() - 1);
}

void LoadingScreen::Stopped(std::string_view message, std::string_view detail, bool opened) {
  // ShellNote builds its --no-limits note from loadCutBy; a stop for another reason leaves the
  // field as it was.
  if (detail == kLineTooLong) viewer_.loadCutBy = kLineTooLong;
  if (detail == kTooManyLines) viewer_.loadCutBy = kTooManyLines;
  // The lines read so far are shown under the message.
  if (opened) {
    ShowDetectedCharSet();
    ShowDecidedDialect();
    DrawScreen(viewer_.display);
  }
  ShowError(viewer_.io, message, detail);
}

LoadEnd LoadDocument(Viewer& viewer, bool mayGiveUp) {
  viewer.lines.Create(256, 256, !viewer.document.noLimits);
  viewer.viewCache.Forget();
  viewer.startStates.Invalidate(0);
  viewer.outline.Invalidate(0);
  LoadingScreen screen(viewer, mayGiveUp);
  viewer.document.dialect = Dialect::Turbo;
  const LoadEnd end = LoadFile(viewer.pc, viewer.document, viewer.lines, viewer.console.window.bottom, screen);
  if (end != LoadEnd::Loaded) return end;
  screen.ShowDetectedCharSet();
  screen.ShowDecidedDialect();
  return end;
}

}  // namespace spiegel
