// The configuration file: the view settings and the colour table kept from
// one run to the next, as 24 raw bytes beside the executable, or in the
// user's configuration directory where the executable's cannot be written.
#pragma once

#include <cstddef>
#include <string>

#include "platform/pc.h"

namespace spiegel {

struct SettingsContext;
struct ViewSettings;
struct ColourTable;

// caseStyle, the twenty colours in index order, charSet, tabWidth,
// showControls: one byte each, no header.
inline constexpr std::size_t kConfigFileSize = 24;

// The file F2 writes: the executable's directory, unchanged, then its base
// name without its last extension, its letters upper-cased, then ".CFG"
// ("CFG" when the path is unknown). Where that directory cannot be written,
// the same name in $XDG_CONFIG_HOME/spiegel/ (an absolute one), else in
// $HOME/.config/spiegel/, when there is a home.
std::string ConfigFileName(platform::Pc& pc);

// Reads the file over the settings and the colours as far as it reaches and
// repairs settings out of range. Where ConfigFileName is the user's file and
// that exists, it is read; else the one beside the executable. Without a file, a start from a screen in
// bright white on blue chooses kSchemeB. Every failure is silent.
void LoadConfig(platform::Pc& pc, ViewSettings& settings, ColourTable& colours);

// The save box of F2: shows the file name and writes the file when the user
// confirms; a file that cannot be written is reported and left as it was.
void SaveConfigDialog(const SettingsContext& context);

}  // namespace spiegel
