// Arbitrary command lines and hand-off blocks, the blocks at arbitrary
// addresses and above all near the end of real-mode memory (FFFF:FFFF, the
// end of the first MiB, the end of a segment), run through the whole start-up
// on the scripted PC until the viewer ends by Esc, on its unopenable file,
// or on its options. Checks: options (and "+N") are read only before the
// file name and never from a host's three-argument form, a user's name is
// split from a line after it only where the part before is a file, a /MEM
// number reads back as the address it was written from, the block gives the
// name and host mode its strings say, the terminal PC reads the same bytes
// from a shared-memory object, and the run ends with the exit code that
// fits.
//
// Its seeds are the corpus in fuzz/corpus/command_line: a /MEM argument
// written in each form, blocks near the ends of memory, the three-argument
// form, "-", and option words (--help, -V, "--" before a name with a minus,
// an unknown option).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/hand_off.h"
#include "app/line_argument.h"
#include "app/options.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "platform/scripted/scripted_pc.h"
#include "platform/terminal/real_memory.h"

namespace spiegel {
namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Address {
  std::uint16_t segment;
  std::uint16_t offset;
  std::uint32_t Value() const { return static_cast<std::uint32_t>(segment) << 16 | offset; }
  std::uint32_t Linear() const { return static_cast<std::uint32_t>(segment) * 16 + offset; }
};

Address ChooseAddress(unsigned mode, std::uint32_t v) {
  switch (mode) {
    case 0:  // anywhere
      return {static_cast<std::uint16_t>(v >> 16), static_cast<std::uint16_t>(v)};
    case 1:  // near FFFF:FFFF, beyond the first MiB
      return {static_cast<std::uint16_t>(0xFFFF - (v >> 8 & 0x0F)), static_cast<std::uint16_t>(0xFFFF - (v & 0xFF))};
    case 2: {  // just below the end of the first MiB, through any segment that reaches it
      const std::uint32_t linear = 0xFFFFF - (v & 0xFFF);
      const auto segment = static_cast<std::uint16_t>(linear / 16 - (v >> 12 & 0xFFF));
      return {segment, static_cast<std::uint16_t>(linear - segment * 16u)};
    }
    default:  // near the end of any segment
      return {static_cast<std::uint16_t>(v >> 16), static_cast<std::uint16_t>(0xFF00 | (v & 0xFF))};
  }
}

std::string Hex(std::uint32_t bits, bool lower) {
  char text[16];
  std::snprintf(text, sizeof text, lower ? "%x" : "%X", static_cast<unsigned>(bits));
  return text;
}

// The /MEM argument for an address in one of the forms a host may write.
std::string MemArgument(unsigned form, std::uint32_t value) {
  switch (form) {
    case 0:
      return "/MEM" + std::to_string(static_cast<std::int32_t>(value));
    case 1:
      return "/MEM$" + Hex(value, false);
    default:
      return "/MEM  -$" + Hex(0u - value, true);
  }
}

// What the block says, read as NUL-ended strings apart from the reader:
// past the given bytes memory holds zeros.
CommandLine Expected(std::string_view block) {
  std::vector<std::string> strings;
  std::string_view rest = block.empty() ? block : block.substr(1);
  while (strings.size() < 4) {
    const std::size_t end = rest.find('\0');
    strings.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  CommandLine line;
  line.fileName = strings[0].substr(0, 255);
  line.hostMode = strings[3] == kHandOffMarker ? 1 : 0;
  return line;
}

struct Piece {
  std::uint32_t linear;
  std::string bytes;
};

// The terminal PC's reader of the host's memory, over a shared-memory object
// holding the same pieces, must read what the scripted PC reads from the
// block's address on, wrapping in the segment; an object that ends early
// (when the block's length is odd, in the middle of the block) reads as 0
// beyond its end.
void CheckTerminalMemory(platform::ScriptedPc& pc, const std::vector<Piece>& pieces, Address address,
                         std::size_t blockSize) {
  const std::string name = "/spiegel-fuzz-" + std::to_string(::getpid());
  const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  Check(fd >= 0);
  std::uint32_t end = address.Linear() + 1;
  for (const Piece& piece : pieces) end = std::max(end, piece.linear + static_cast<std::uint32_t>(piece.bytes.size()));
  const std::uint32_t objectSize = end - (blockSize % 2 == 1 ? static_cast<std::uint32_t>(blockSize / 2) : 0);
  Check(::ftruncate(fd, objectSize) == 0);
  for (const Piece& piece : pieces) {
    if (piece.linear >= objectSize) continue;
    const std::size_t count = std::min<std::size_t>(piece.bytes.size(), objectSize - piece.linear);
    Check(::pwrite(fd, piece.bytes.data(), count, piece.linear) == static_cast<ssize_t>(count));
  }
  ::close(fd);
  platform::RealMemory memory(name);
  const std::size_t span = std::min<std::size_t>(blockSize + 8, 0x10000);
  for (std::size_t i = 0; i < span; ++i) {
    const auto offset = static_cast<std::uint16_t>(address.offset + i);
    const std::uint32_t linear = address.segment * 16u + offset;
    const std::uint8_t want = linear < objectSize ? pc.ReadRealMemory(address.segment, offset) : 0;
    Check(memory.Read(address.segment, offset) == want);
  }
  ::shm_unlink(name.c_str());
}

}  // namespace
}  // namespace spiegel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace spiegel;
  // Header: a flags byte and four address bytes. Flags: bits 0-1 where the
  // address lies, bits 2-3 how the /MEM argument is written (3: the first
  // line of the input is the first argument as it stands), bit 4 the block
  // laid along the segment's wrap rather than straight on, bit 5 the named
  // file exists (and so does the part of a name before its first ":" or
  // "("), bits 6-7 how many further lines are further arguments.
  // The rest of the input is the block.
  if (size < 5) return 0;
  const std::uint8_t flags = data[0];
  const std::uint32_t v = static_cast<std::uint32_t>(data[1]) | static_cast<std::uint32_t>(data[2]) << 8 |
                          static_cast<std::uint32_t>(data[3]) << 16 | static_cast<std::uint32_t>(data[4]) << 24;
  const unsigned form = flags >> 2 & 3;
  const bool alongWrap = (flags & 0x10) != 0;
  const bool fileExists = (flags & 0x20) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 5), size - 5);

  std::vector<std::string> args;
  const auto takeLine = [&] {
    const std::size_t end = rest.find('\n');
    args.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  };
  const Address address = ChooseAddress(flags & 3, v);
  if (form == 3)
    takeLine();
  else
    args.push_back(MemArgument(form, address.Value()));
  for (int i = 0; i < flags >> 6; ++i) takeLine();
  const std::string_view block = rest.substr(0, 0x10000);

  std::vector<Piece> pieces;
  if (alongWrap) {
    const std::size_t toWrap = std::min<std::size_t>(block.size(), 0x10000 - address.offset);
    pieces.push_back({address.Linear(), std::string(block.substr(0, toWrap))});
    pieces.push_back({address.segment * 16u, std::string(block.substr(toWrap))});
  } else {
    pieces.push_back({address.Linear(), std::string(block)});
  }
  platform::ScriptedPc pc;
  pc.SetArguments(args);
  for (const Piece& piece : pieces) pc.SetRealMemory(piece.linear, piece.bytes);
  CheckTerminalMemory(pc, pieces, address, block.size());

  // Options come before the file name, except in a host's three-argument
  // form, whose first argument is the name whatever it looks like.
  const bool hostForm = args.size() >= 4 && args[1] == kHandOffWord && args[2] == kHandOffToken;
  Options options;
  const OptionsRead read = hostForm ? OptionsRead{} : ReadOptions(args, options);
  Check(read.next <= args.size());
  const auto isLine = [](const std::string& word) { return ReadPlusPosition(word).has_value(); };
  for (std::size_t i = 0; i < read.next; ++i)
    Check((isLine(args[i]) || (args[i].size() >= 2 && args[i][0] == '-')) && (args[i] != "--" || i + 1 == read.next));
  const bool badOption = read.problem != OptionsRead::Problem::None;
  if (badOption)
    Check(read.word == args[read.next] &&
          ((read.word.size() >= 2 && read.word[0] == '-') || (read.word[0] == '+' && !isLine(read.word))));
  const std::vector<std::string> operands(args.begin() + static_cast<std::ptrdiff_t>(read.next), args.end());
  // A bad option, the help and the version end the run before any file.
  const bool endsEarly = badOption || options.help || options.version;

  const bool mem = !operands.empty() && operands[0].compare(0, 4, "/MEM") == 0;
  const std::string source = "program p;\r\nbegin { x }\r\nend.\r\n";
  const std::size_t cut = operands.empty() ? std::string::npos : operands[0].find_first_of(":(");
  if (fileExists && cut != std::string::npos && cut > 0) pc.AddFile(operands[0].substr(0, cut), source);
  CommandLine line;
  if (operands.empty()) {
    line.fileName = "-";
    line.standardInput = true;
  } else {
    line = ReadCommandLine(pc, operands);
  }
  Check(line.hostMode <= 1);
  Check(!line.position || (!line.handOff && !line.standardInput));
  if (!operands.empty() && !mem) {
    Check(line.standardInput == (operands[0] == "-"));
    if (line.position) {
      // Split only at the file there, before a place that reads as one.
      Check(line.fileName == operands[0].substr(0, cut) && line.givenName == operands[0] && line.fileName != "-");
      Check(SplitLineFromName(pc, operands[0]).position == line.position);
    } else {
      Check(line.fileName == operands[0] && line.givenName.empty());
    }
  } else if (mem) {
    Check(line.fileName.size() <= 255 && line.fileName.find('\0') == std::string::npos);
    if (form != 3) {
      Check(static_cast<std::uint32_t>(ParseMemValue(std::string_view(operands[0]).substr(4))) == address.Value());
      // Straight on, the reader sees the block as laid unless it runs past
      // the segment's end; the wrapped lay-out follows it there.
      if (block.size() < 0xF000 && (alongWrap || address.offset + block.size() + 8 <= 0x10000)) {
        const CommandLine want = Expected(block);
        Check(line.fileName == want.fileName && line.hostMode == want.hostMode);
      }
    }
  }

  // "-" names standard input, which exists when something is piped in.
  if (fileExists && line.standardInput)
    pc.SetStandardInput(source);
  else if (fileExists)
    pc.AddFile(line.fileName, source);
  pc.Key(0x1B);
  pc.Key(0x1B);
  // So does the usage text, when there is no name and nothing on standard
  // input.
  const bool usage = !endsEarly && operands.empty() && !fileExists;
  Viewer viewer(pc);
  try {
    const int exitCode = RunViewer(viewer);
    if (endsEarly)
      Check(exitCode == 0 && !badOption);
    else if (usage)
      Check(exitCode == 1);
    else
      Check(exitCode == 0 && fileExists);
  } catch (const ProgramExit& exit) {
    if (badOption)
      Check(exit.exitCode == 1 && exit.nameAsGiven == read.word && !exit.hint.empty());
    else
      Check(exit.exitCode == 1 && !fileExists && !endsEarly);
  } catch (const platform::ScriptStalled&) {
    // The viewer waited for more input than was queued: not a fault.
  }
  if (endsEarly || usage) {
    // Nothing was opened or read.
    Check(viewer.document.fileName.empty() && pc.OpenHandles() == 0);
    return 0;
  }
  Check(viewer.document.fileName == line.fileName && viewer.hostMode == line.hostMode);
  Check(viewer.document.displayName.size() <= 20);
  return 0;
}
