// What the viewer shows while its file loads: the loading box with its
// progress, the screen drawn early once the first page is in, and the
// messages of a load that stops.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "display/lexer.h"
#include "display/view_settings.h"
#include "document/file_loader.h"

namespace spiegel {

struct Viewer;

class LoadingScreen final : public LoadObserver {
 public:
  // `mayGiveUp` for a load while a file is shown: one that does not open
  // is reported and returns, and Esc ends it.
  explicit LoadingScreen(Viewer& viewer, bool mayGiveUp = false);
  void Started() override;
  void FirstPageRead(bool progressFollows) override;
  void LineStored(const SourceLine& line) override;
  void LinesStored(const LineStore& lines, std::int64_t first, std::int64_t end) override;
  void Progress(std::int64_t percent) override;
  void LongLoadProgress(std::optional<std::int64_t> percent, std::int64_t bytes) override;
  void Stopped(std::string_view message, std::string_view detail, bool opened) override;
  bool MayGiveUp() const override { return mayGiveUp_; }
  // Esc typed since the last look. The keyboard is looked at once the
  // clock has moved on, so that a load costs no more than a look a tick;
  // the loading box takes no other key.
  bool StopWanted() override;
  // A file opened in ASCII that reads as UTF-8 is shown as UTF-8, from the
  // first page on; a malformed byte further down takes that back.
  void ShowDetectedCharSet();
  // The dialect as forced, or as the lines loaded so far decide it; the
  // lines drawn in another dialect are lexed again.
  void ShowDecidedDialect();

 private:
  Viewer& viewer_;
  CharSet openedIn_;
  bool boxShown_ = false;  // the loading box is on the screen
  bool mayGiveUp_;
  std::optional<std::uint8_t> lastLook_;  // the tick when last asked
  // Each line is read for the dialect as it is stored, while its bytes are
  // at hand.
  DialectReading reading_;
};

// Creates the line store and loads the viewer's file into it behind the
// loading screen; `mayGiveUp` as for the screen.
LoadEnd LoadDocument(Viewer& viewer, bool mayGiveUp = false);

}  // namespace spiegel
