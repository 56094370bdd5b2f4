// The PC keyboard's codes as the BIOS reports them, AX = scan code << 8 |
// character code. The console reads an ordinary key as its character code
// and an extended key (character code 0) as 0 and then its scan code. The
// terminal's key decoder builds its AX values from this table, the viewer
// compares what it reads with it and the tests type with it.
#pragma once

#include <array>
#include <cstdint>

namespace spiegel::key {

constexpr std::uint16_t Ax(std::uint8_t scan, std::uint8_t character) {
  return static_cast<std::uint16_t>(scan << 8 | character);
}

// Character codes.
inline constexpr std::uint8_t kCtrlC = 0x03;
inline constexpr std::uint8_t kCtrlD = 0x04;
inline constexpr std::uint8_t kCtrlE = 0x05;
inline constexpr std::uint8_t kCtrlF = 0x06;
inline constexpr std::uint8_t kCtrlG = 0x07;
inline constexpr std::uint8_t kBackspace = 0x08;
inline constexpr std::uint8_t kTab = 0x09;
inline constexpr std::uint8_t kCtrlL = 0x0C;
inline constexpr std::uint8_t kEnter = 0x0D;
inline constexpr std::uint8_t kCtrlN = 0x0E;
inline constexpr std::uint8_t kCtrlO = 0x0F;
inline constexpr std::uint8_t kCtrlP = 0x10;
inline constexpr std::uint8_t kCtrlQ = 0x11;
inline constexpr std::uint8_t kCtrlR = 0x12;
inline constexpr std::uint8_t kCtrlS = 0x13;
inline constexpr std::uint8_t kCtrlX = 0x18;
inline constexpr std::uint8_t kCtrlZ = 0x1A;
inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kBlank = 0x20;

// Scan codes of the ordinary keys that are no characters of their own.
inline constexpr std::uint8_t kEscScan = 0x01;
inline constexpr std::uint8_t kBackspaceScan = 0x0E;
inline constexpr std::uint8_t kTabScan = 0x0F;
inline constexpr std::uint8_t kEnterScan = 0x1C;

// Scan codes of the US keyboard's keys for the ASCII characters 20h-7Eh;
// Ctrl with a letter keeps the letter's scan code.
inline constexpr std::array<std::uint8_t, 95> kAsciiScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // 20h-2Fh
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 30h-3Fh
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 40h-4Fh
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // 50h-5Fh
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 60h-6Fh
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // 70h-7Eh
};
constexpr std::uint8_t AsciiScan(std::uint8_t character) { return kAsciiScan[character - 0x20u]; }

// Scan codes of extended keys. The function keys come in four rows, plain,
// with Shift, with Ctrl and with Alt: F1-F10 and F11-F12 each count up
// from their row's first code.
inline constexpr std::uint8_t kF1 = 0x3B;
inline constexpr std::uint8_t kF2 = 0x3C;
inline constexpr std::uint8_t kF3 = 0x3D;
inline constexpr std::uint8_t kF4 = 0x3E;
inline constexpr std::uint8_t kF5 = 0x3F;
inline constexpr std::uint8_t kF6 = 0x40;
inline constexpr std::uint8_t kF7 = 0x41;
inline constexpr std::uint8_t kF8 = 0x42;
inline constexpr std::uint8_t kF9 = 0x43;
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kShiftF1 = 0x54;
inline constexpr std::uint8_t kShiftF5 = 0x58;
inline constexpr std::uint8_t kShiftF6 = 0x59;
inline constexpr std::uint8_t kShiftF7 = 0x5A;
inline constexpr std::uint8_t kCtrlF1 = 0x5E;
inline constexpr std::uint8_t kAltF1 = 0x68;
inline constexpr std::uint8_t kAltF5 = 0x6C;
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kShiftF11 = 0x87;
inline constexpr std::uint8_t kCtrlF11 = 0x89;
inline constexpr std::uint8_t kAltF11 = 0x8B;

// The cursor and editing keys.
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPgUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPgDn = 0x51;
inline constexpr std::uint8_t kIns = 0x52;
inline constexpr std::uint8_t kDel = 0x53;
inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlPgDn = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77;
inline constexpr std::uint8_t kCtrlPgUp = 0x84;
inline constexpr std::uint8_t kCtrlUp = 0x8D;
inline constexpr std::uint8_t kCtrlDown = 0x91;
inline constexpr std::uint8_t kCtrlIns = 0x92;
inline constexpr std::uint8_t kCtrlDel = 0x93;
inline constexpr std::uint8_t kAltHome = 0x97;
inline constexpr std::uint8_t kAltUp = 0x98;
inline constexpr std::uint8_t kAltPgUp = 0x99;
inline constexpr std::uint8_t kAltLeft = 0x9B;
inline constexpr std::uint8_t kAltRight = 0x9D;
inline constexpr std::uint8_t kAltEnd = 0x9F;
inline constexpr std::uint8_t kAltDown = 0xA0;
inline constexpr std::uint8_t kAltPgDn = 0xA1;
inline constexpr std::uint8_t kAltIns = 0xA2;
inline constexpr std::uint8_t kAltDel = 0xA3;

// Alt with a key that has a character: the key's own scan code with
// character code 0, except these, and Alt with a blank, which stays a blank.
inline constexpr std::uint8_t kAlt1 = 0x78;  // Alt-1..Alt-9 count up from here
inline constexpr std::uint8_t kAlt0 = 0x81;
inline constexpr std::uint8_t kAltMinus = 0x82;
inline constexpr std::uint8_t kAltEquals = 0x83;
inline constexpr std::uint8_t kAltTab = 0xA5;
// Shift-Tab is the Tab key's scan code with character code 0; Ctrl-2 (the
// NUL character) the 2 key's.
inline constexpr std::uint8_t kShiftTab = kTabScan;
inline constexpr std::uint8_t kCtrl2 = 0x03;

}  // namespace spiegel::key
