// The PC keyboard's codes as the console reads them: an ordinary key gives
// its character code, an extended key 0 and then its scan code.
#pragma once

#include <cstdint>

namespace spiegel::key {

// Character codes.
inline constexpr std::uint8_t kCtrlC = 0x03;
// A control code is the letter's place in the alphabet: D is the fourth letter, so 04h, and X the
// 24th, so 18h.
inline constexpr std::uint8_t kCtrlD = 0x04;
inline constexpr std::uint8_t kCtrlE = 0x05;
// Ctrl+H gives this code too, as Ctrl+M gives that of Enter, so the code alone cannot tell them
// apart.
inline constexpr std::uint8_t kBackspace = 0x08;
inline constexpr std::uint8_t kEnter = 0x0D;
inline constexpr std::uint8_t kCtrlR = 0x12;
inline constexpr std::uint8_t kCtrlS = 0x13;
inline constexpr std::uint8_t kCtrlX = 0x18;
inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kBlank = 0x20;

// Scan codes of extended keys.
inline constexpr std::uint8_t kF1 = 0x3B;
inline constexpr std::uint8_t kF2 = 0x3C;
inline constexpr std::uint8_t kF3 = 0x3D;
inline constexpr std::uint8_t kF4 = 0x3E;
inline constexpr std::uint8_t kF5 = 0x3F;
inline constexpr std::uint8_t kF6 = 0x40;
inline constexpr std::uint8_t kF7 = 0x41;
inline constexpr std::uint8_t kF8 = 0x42;
inline constexpr std::uint8_t kF10 = 0x44;
// Scan codes overlap the character codes: 47h is also the letter G, so they must be compared only
// with a code read after a 0.
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPgUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPgDn = 0x51;
inline constexpr std::uint8_t kDel = 0x53;
// The shifted function keys are a run of their own, 19h above the plain ones: F5 is 3Fh and
// Shift+F5 58h.
inline constexpr std::uint8_t kShiftF5 = 0x58;
inline constexpr std::uint8_t kShiftF6 = 0x59;
inline constexpr std::uint8_t kShiftF7 = 0x5A;
inline constexpr std::uint8_t kAltF5 = 0x6C;
inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlHome = 0x77;
inline constexpr std::uint8_t kCtrlPgDn = 0x76;
// Lies apart from the other Ctrl codes and above 7Fh, so it must be held in an unsigned byte.
inline constexpr std::uint8_t kCtrlPgUp = 0x84;

}  // namespace spiegel::key
