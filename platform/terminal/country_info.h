// The DOS country information (34 bytes) from the C library's date and time
// formats (nl_langinfo D_FMT and T_FMT of the LC_TIME locale).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace spiegel::platform {

// dateOrder (offset 0): 1 when the day comes before the month, 2 when the
// year comes first, else 0; the separators (0Bh, 0Dh) as found between the
// first two fields, as code page 437 bytes; timeFormat (11h) bit 0 for a
// 24-hour clock, that is when the time format uses %H.
std::array<std::uint8_t, 34> CountryInfoFromFormats(std::string_view dateFormat, std::string_view timeFormat);

// The same for the present LC_TIME locale.
std::array<std::uint8_t, 34> CountryInfoFromLocale();

}  // namespace spiegel::platform
