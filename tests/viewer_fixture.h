// A fresh viewer on a fresh scripted PC, brought by the start-up to the
// state it leaves before the file is loaded: console ready, settings read,
// window saved, mouse found.
#pragma once

#include <gtest/gtest.h>

#include "app/loading_screen.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel::testing {

inline constexpr const char* kTestFile = "TEST.PAS";

struct ViewerOnPc {
  explicit ViewerOnPc(int rows = 25, bool withMouse = true) : pc(rows), viewer(pc) {
    if (!withMouse) pc.RemoveMouseVector();
    pc.SetArguments({kTestFile});
    StartUp(viewer, StartUpEnd::BeforeFile);
    pc.ClearMouseCalls();
  }
  platform::ScriptedPc pc;
  Viewer viewer;
};

// A viewer showing a file, as the start-up leaves it before the main loop.
struct ViewerWithFile : ViewerOnPc {
  explicit ViewerWithFile(const std::string& bytes, int rows = 25, bool withMouse = true)
      : ViewerOnPc(rows, withMouse) {
    pc.AddFile(kTestFile, bytes);
    StartWithFile(viewer);
  }
};

// The four display settings as the configuration file holds them: bytes,
// so that a table can hold values out of range too.
struct SettingBytes {
  std::uint8_t caseStyle;
  std::uint8_t charSet;
  std::uint8_t showControls;
  std::uint8_t tabWidth;
  bool operator==(const SettingBytes&) const = default;
};
inline SettingBytes BytesOf(const ViewSettings& s) {
  return {static_cast<std::uint8_t>(s.caseStyle), static_cast<std::uint8_t>(s.charSet),
          static_cast<std::uint8_t>(s.showControls), s.tabWidth};
}
inline ViewSettings SettingsOf(const SettingBytes& b) {
  return {static_cast<CaseStyle>(b.caseStyle), static_cast<CharSet>(b.charSet), static_cast<Controls>(b.showControls),
          b.tabWidth};
}
inline std::string Describe(const SettingBytes& b) {
  return std::to_string(b.caseStyle) + "," + std::to_string(b.charSet) + "," + std::to_string(b.showControls) + "," +
         std::to_string(b.tabWidth);
}
inline std::ostream& operator<<(std::ostream& out, const SettingBytes& b) {
  return out << int{b.caseStyle} << "," << int{b.charSet} << "," << int{b.showControls} << "," << int{b.tabWidth};
}

// "line 0\r\nline 1\r\n..." with the given number of lines.
inline std::string NumberedLines(int count, const std::string& end = "\r\n") {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += "line " + std::to_string(i) + end;
  return bytes;
}

}  // namespace spiegel::testing
