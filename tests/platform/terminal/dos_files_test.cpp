/*
 * Checks DosFiles against the real file system: packing of DOS dates, opening and reading of
 * files, pipes and standard input, lookup by name, and replacing a file by way of a temporary one.
 * Most tests run in the fixture, which gives each its own directory under /tmp and its own
 * DosFiles, so handles and files never pass from one test to the next. Results come back as
 * optionals: an empty one means failure, while a read of 0 bytes means the end. The pipe tests
 * depend on the order in which reader, writer and holder open and close, since the kernel decides
 * by it whether an open succeeds and whether unread bytes survive.
 */
#include "platform/terminal/dos_files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace spiegel::platform {
namespace {

// Takes the calendar's year and month and shifts them to what std::tm counts from, 1900 and month
// 0: 2024, 2 becomes 124, 1. The -1 leaves it to mktime to find out whether summer time applies.
std::tm Local(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return t;
}

// The date word is (year - 1980) << 9 | month << 5 | day, the time word hour << 11 | minute << 5 |
// second / 2. Seven bits of year end at 1980 + 127 = 2107, so the rows sit on both edges and one
// step outside each. Seconds lose their low bit: 41 is stored as 20, and 59 as 29.
TEST(PackDosDateTime, PacksByTheDosRuleWithinItsYears) {
  struct Case {
    std::tm time;
    std::optional<PackedDateTime> packed;
  };
  const Case table[] = {
      {Local(1980, 1, 1, 0, 0, 0), PackedDateTime{0x0021, 0x0000}},
      {Local(2107, 12, 31, 23, 59, 59), PackedDateTime{0xFF9F, 0xBF7D}},
      {Local(2024, 2, 29, 13, 37, 41), PackedDateTime{(44 << 9) | (2 << 5) | 29, (13 << 11) | (37 << 5) | 20}},
      {Local(1979, 12, 31, 23, 59, 58), std::nullopt},
      {Local(2108, 1, 1, 0, 0, 0), std::nullopt},
  };
  for (const Case& c : table) {
    const auto packed = PackDosDateTime(c.time);
    // Whether there is a value is compared first and ends the test on a mismatch, so c.packed is
    // read below only when it holds one.
    ASSERT_EQ(packed.has_value(), c.packed.has_value()) << c.time.tm_year + 1900;
    if (packed) {
      EXPECT_EQ(packed->date, c.packed->date) << c.time.tm_year + 1900;
      EXPECT_EQ(packed->time, c.packed->time) << c.time.tm_year + 1900;
    }
  }
}

struct DosFilesInTempDir : ::testing::Test {
  DosFilesInTempDir() {
    // mkdtemp writes the chosen name over the six X's, so the pattern must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/spiegel-files-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  // This body runs before the members are destroyed, so the directory goes while files may still
  // hold descriptors in it. Unlinking open files is allowed, and their space is freed at the last
  // close.
  ~DosFilesInTempDir() override { std::system(("rm -rf '" + path + "'").c_str()); }
  // The stream is a temporary that closes at the end of its statement, so the contents are written
  // out before the path is returned. An existing file is truncated, and a name may lead into a
  // subdirectory that is already there.
  std::string File(const std::string& name, const std::string& contents) {
    const std::string full = path + "/" + name;
    std::ofstream(full, std::ios::binary) << contents;
    return full;
  }
  std::string Contents(const std::string& full) {
    std::ifstream in(full, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Lists one level, directories included, in whatever order readdir gives. The callers therefore
  // compare a count, or a list with a single name.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    while (const dirent* entry = ::readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    ::closedir(dir);
    return names;
  }
  // A view into the caller's string, not a copy. Bytes("new") as an argument works because the
  // temporary string lives until the whole call is over; a span kept longer would dangle.
  std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  }
  std::string path;
  DosFiles files;
};

TEST_F(DosFilesInTempDir, OpensAndReadsFilesButNeitherDirectoriesNorMissingOnes) {
  const std::string name = File("a.pas", "program a;\n");
  // Each failure keeps the system's reason for the message on the shell.
  EXPECT_FALSE(files.Open(path, 0));
  EXPECT_EQ(files.LastOpenError(), EISDIR);
  EXPECT_FALSE(files.Open(path + "/missing.pas", 0));
  EXPECT_EQ(files.LastOpenError(), ENOENT);
  // A plain file stands where a directory is needed, which has to stay distinct from a name that
  // is merely missing.
  EXPECT_FALSE(files.Open(name + "/inner.pas", 0));
  EXPECT_EQ(files.LastOpenError(), ENOTDIR);
  EXPECT_FALSE(files.Open("", 0));
  EXPECT_EQ(files.LastOpenError(), ENOENT);
  const auto handle = files.Open(name, 0);
  ASSERT_TRUE(handle);
  EXPECT_EQ(files.LastOpenError(), 0) << "a success forgets the last failure";
  EXPECT_EQ(files.FileSize(*handle), 11);
  std::uint8_t buffer[64];
  EXPECT_EQ(files.Read(*handle, buffer), 11u);
  EXPECT_EQ(files.Read(*handle, buffer), 0u);
  files.Close(*handle);
  // An optional holding 0 would count as true here, so this asks for a failure and not for the end
  // of the file as two reads earlier.
  EXPECT_FALSE(files.Read(*handle, buffer)) << "a closed handle";
  // Handle 0 belongs to standard input, which this DosFiles has not opened.
  EXPECT_FALSE(files.Read(0, buffer)) << "a handle never given out";
}

TEST_F(DosFilesInTempDir, AFileReadInSmallPiecesGivesEveryByteOnceInOrder) {
  // Longer than the read-ahead, and not a multiple of the piece; small and
  // large pieces mixed, so that reads past the read-ahead and out of it meet.
  std::string contents;
  // Counting numbers make each stretch of the text differ from its neighbours, so a lost, repeated
  // or swapped piece shows in the comparison. The loop ends at exactly 200'000 bytes, which makes
  // the last pattern's 200'001 one more than the file holds.
  for (int i = 0; contents.size() < 200'000; ++i) contents += std::to_string(i) + (i % 7 ? " " : "\n");
  const std::string name = File("long.pas", contents);
  const std::vector<std::vector<std::size_t>> patterns = {
      {4096}, {1, 70'000, 100, 20'000, 4096, 16'384, 3, 16'383}, {200'001}};
  for (const std::vector<std::size_t>& pieces : patterns) {
    const auto handle = files.Open(name, 0);
    ASSERT_TRUE(handle);
    std::string read;
    std::vector<std::uint8_t> buffer(200'001);
    // The piece sizes are taken in turn, over and over, until a read gives 0. A read may return
    // less than asked for, so only what came is appended.
    for (std::size_t k = 0;; ++k) {
      const std::size_t piece = pieces[k % pieces.size()];
      const std::optional<std::size_t> got = files.Read(*handle, std::span(buffer).first(piece));
      ASSERT_TRUE(got);
      if (*got == 0) break;
      read.append(reinterpret_cast<const char*>(buffer.data()), *got);
    }
    EXPECT_EQ(read, contents) << pieces.size() << " piece sizes from " << pieces[0];
    files.Close(*handle);
  }
}

TEST_F(DosFilesInTempDir, ALargeReadTakenInPartsGivesEveryByteOnceInOrder) {
  // Large reads are taken in parts side by side: from the file's start and
  // from where smaller reads left it, to the end and short of it.
  std::string contents;
  // The text ends at 9'000'002 bytes. 10'000'000 thus asks past the end in one read, two reads of
  // 4'500'001 finish exactly on it, and 1000 followed by 3'000'000 starts a large read away from
  // the file's start.
  for (int i = 0; contents.size() < 9'000'000; ++i) contents += std::to_string(i) + (i % 7 ? " " : "\n");
  const std::string name = File("large.pas", contents);
  const std::vector<std::vector<std::size_t>> patterns = {
      {10'000'000}, {1000, 3'000'000, 10'000'000}, {4'500'001}, {2'097'152, 100}};
  for (const std::vector<std::size_t>& pieces : patterns) {
    const auto handle = files.Open(name, 0);
    ASSERT_TRUE(handle);
    std::string read;
    std::vector<std::uint8_t> buffer(10'000'000);

    for (std::size_t k = 0;; ++k) {
      const std::size_t piece = pieces[k % pieces.size()];
      const std::optional<std::size_t> got = files.Read(*handle, std::span(buffer).first(piece));
      ASSERT_TRUE(got);
      // A read straight from the file comes whole up to the end.
      if (k == 0) {
        // With 10'000'000 asked for, the first read has to give all 9'000'002 bytes; with 1000 it
        // gives 1000. Later reads are held only to the joined result.
        EXPECT_EQ(*got, std::min(piece, contents.size()));
      }
      if (*got == 0) break;
      read.append(reinterpret_cast<const char*>(buffer.data()), *got);
    }
    EXPECT_EQ(read, contents) << pieces.size() << " piece sizes from " << pieces[0];
    files.Close(*handle);
  }
}

TEST_F(DosFilesInTempDir, SizesBeyond2GiBAreTrue) {
  const std::string name = File("big", "");
  // 3 << 30 is 3'221'225'472, above the 2'147'483'647 a signed 32-bit size can hold. The LL keeps
  // the shift itself from overflowing an int.
  ASSERT_EQ(::truncate(name.c_str(), 3LL << 30), 0);  // sparse: no space taken
  const auto handle = files.Open(name, 0);
  ASSERT_TRUE(handle);
  EXPECT_EQ(files.FileSize(*handle), 3LL << 30);
}

// A writer opens a pipe without waiting only while a reader has it open:
// this one lets the tests' writers do so.
int HoldForReading(const std::string& fifo) { return ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK); }

TEST_F(DosFilesInTempDir, APipeThatNobodyWritesToDoesNotOpenInsteadOfHanging) {
  const std::string name = path + "/fifo";
  ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
  EXPECT_FALSE(files.Open(name, 0));
  // The system opens the reading end of a pipe without a writer when told not to wait, and keeps
  // ENXIO for the writing end. The refusal and its reason are therefore DosFiles' own.
  EXPECT_EQ(files.LastOpenError(), ENXIO);
  // Nor once a writer has come and gone without a word.
  const int holder = HoldForReading(name);
  // Works only because the holder has the pipe open for reading; without it this would fail with
  // ENXIO.
  const int writer = ::open(name.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ::close(writer);
  EXPECT_FALSE(files.Open(name, 0));
  ::close(holder);
}

// The loader opens a file twice: once for its size and date, once to read
// it. A pipe's contents must survive the first close.
TEST_F(DosFilesInTempDir, APipeClosedUnreadKeepsWhatItsWriterSentForTheNextOpen) {
  const std::string name = path + "/fifo";
  ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
  const int holder = HoldForReading(name);
  const int writer = ::open(name.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "program p;\n", 11), 11);
  ::close(writer);  // the writer is done before the reader reads
  // The kernel drops a pipe's unread bytes once its last descriptor closes. The holder keeps them
  // until this open has a descriptor too. After the holder goes, DosFiles has the only one, so
  // closing the first handle must not let go of it.
  const auto first = files.Open(name, 0);
  ASSERT_TRUE(first);
  ::close(holder);
  files.Close(*first);
  const auto second = files.Open(name, 0);
  ASSERT_TRUE(second);
  std::uint8_t buffer[64];
  EXPECT_EQ(files.Read(*second, buffer), 11u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 11), "program p;\n");
  // The writer has closed its end, so an empty pipe reads as the end instead of a wait.
  EXPECT_EQ(files.Read(*second, buffer), 0u);
  // Once read, a close lets go of the pipe: a writer finds no reader.
  files.Close(*second);
  EXPECT_LT(::open(name.c_str(), O_WRONLY | O_NONBLOCK), 0);
  EXPECT_EQ(errno, ENXIO);
}

TEST_F(DosFilesInTempDir, OnlyAPipeWithoutDataYetMakesAReadWait) {
  const auto file = files.Open(File("a.pas", ""), 0);
  ASSERT_TRUE(file);
  EXPECT_TRUE(files.WaitReadable(*file, 0)) << "a file is ready even at its end";
  const std::string name = path + "/fifo";
  ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
  const int holder = HoldForReading(name);
  const int writer = ::open(name.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const auto pipe = files.Open(name, 0);
  ASSERT_TRUE(pipe) << "a writer has it open";
  ::close(holder);
  EXPECT_FALSE(files.WaitReadable(*pipe, 10)) << "the writer has sent nothing yet";
  ASSERT_EQ(::write(writer, "x", 1), 1);
  EXPECT_TRUE(files.WaitReadable(*pipe, 0));
  std::uint8_t buffer[4];
  EXPECT_EQ(files.Read(*pipe, buffer), 1u);
  ::close(writer);
  // Ready means that a read would return at once, with bytes or with the end. With the writer gone
  // the read gives 0 immediately.
  EXPECT_TRUE(files.WaitReadable(*pipe, 0)) << "the end is ready";
  EXPECT_EQ(files.Read(*pipe, buffer), 0u);
}

TEST_F(DosFilesInTempDir, AFileIsFoundByItsNameWithoutOpeningAPipe) {
  const std::string name = File("a.pas", "x");
  const std::string fifo = path + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(name.c_str(), (path + "/link").c_str()), 0);
  ASSERT_EQ(::symlink((path + "/gone").c_str(), (path + "/dangling").c_str()), 0);
  struct Case {
    std::string name;
    bool exists;
  };
  // Links are followed, so a dangling one does not count as existing, and neither does a
  // directory. The pipe counts although nobody writes to it, a case in which Open refuses it.
  const Case cases[] = {
      {name, true},  {fifo, true},           {path + "/link", true}, {path + "/dangling", false},
      {path, false}, {path + "/nix", false}, {name + "/x", false},   {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DosFiles::FileExists(c.name), c.exists) << c.name;
  // Nothing holds the pipe open: a writer finds no reader.
  EXPECT_LT(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK), 0);
  EXPECT_EQ(errno, ENXIO);
}

// An exact match wins; otherwise the first match in byte order does, where capitals come before
// small letters. So exact.pas finds itself although EXACT.pas sorts earlier, while Exact.pas,
// which matches neither exactly, finds EXACT.pas. Directories are found too, unlike with
// FileExists. The files differ only in case, so the directory must be on a file system that tells
// case apart.
TEST_F(DosFilesInTempDir, ANameIsFoundInItsDirectoryWithoutRegardToCase) {
  File("Utils.pas", "x");
  File("both.PAS", "x");
  File("Both.pas", "x");
  File("exact.pas", "x");
  File("EXACT.pas", "x");
  ASSERT_EQ(::mkdir((path + "/Units").c_str(), 0700), 0);
  ASSERT_EQ(::symlink((path + "/gone").c_str(), (path + "/Dangling.pas").c_str()), 0);
  ASSERT_EQ(::symlink((path + "/Utils.pas").c_str(), (path + "/Link.pas").c_str()), 0);
  struct Case {
    std::string name;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"utils.pas", "Utils.pas"}, {"UTILS.PAS", "Utils.pas"}, {"both.pas", "Both.pas"},  // the first in byte order
      {"exact.pas", "exact.pas"}, {"Exact.pas", "EXACT.pas"}, {"units", "Units"},        {"dangling.pas", std::nullopt},
      {"link.pas", "Link.pas"},   {"none.pas", std::nullopt}, {"units/x", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DosFiles::FindNameIgnoringCase(path, c.name), c.found) << c.name;
  EXPECT_EQ(DosFiles::FindNameIgnoringCase(path + "/", "utils.pas"), "Utils.pas");
  EXPECT_EQ(DosFiles::FindNameIgnoringCase(path + "/nix", "utils.pas"), std::nullopt);
}

TEST_F(DosFilesInTempDir, TheDateIsTheLastWriteInLocalTime) {
  const std::string name = File("dated", "x");
  // Takes the time by value because mktime normalizes what it is given. A failed ASSERT in here
  // leaves only the lambda, not the test.
  const auto write = [&](std::tm local) {
    const std::time_t when = std::mktime(&local);
    const timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes(name.c_str(), times), 0);
  };
  write(Local(2023, 7, 14, 9, 5, 31));
  auto handle = files.Open(name, 0);
  ASSERT_TRUE(handle);
  const auto packed = files.FileDateTime(*handle);
  ASSERT_TRUE(packed);
  // 2023 - 1980 = 43, and the 31 seconds are halved to 15.
  EXPECT_EQ(packed->date, (43 << 9) | (7 << 5) | 14);
  EXPECT_EQ(packed->time, (9 << 11) | (5 << 5) | 15);
  files.Close(*handle);

  write(Local(1975, 3, 1, 12, 0, 0));
  handle = files.Open(name, 0);
  EXPECT_FALSE(files.FileDateTime(*handle)) << "before 1980 it cannot be read";
}

TEST_F(DosFilesInTempDir, AReplacementIsWrittenBesideAndRenamedOverTheOldFile) {
  const std::string name = File("SPIEGEL.CFG", "old contents");
  // The umask belongs to the whole process, so it is fixed just for the creation and put back at
  // once. With 022 a new file's usual 0666 becomes the 0644 checked at the end, whatever umask the
  // tests were started with.
  const mode_t before = ::umask(022);
  const auto handle = files.CreateReplacement(name);
  ::umask(before);
  ASSERT_TRUE(handle);
  EXPECT_EQ(Names().size(), 2u) << "a new file beside the old one";
  EXPECT_EQ(files.Write(*handle, Bytes("new")), 3u);
  EXPECT_EQ(Contents(name), "old contents") << "untouched until the commit";
  EXPECT_TRUE(files.CommitReplacement(*handle));
  EXPECT_EQ(Contents(name), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"SPIEGEL.CFG"});
  struct stat status {};
  ASSERT_EQ(::stat(name.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(DosFilesInTempDir, AnAbandonedOrFailedReplacementLeavesTheOldFileAsItWas) {
  const std::string name = File("SPIEGEL.CFG", "old contents");
  auto handle = files.CreateReplacement(name);
  ASSERT_TRUE(handle);
  files.Write(*handle, Bytes("half"));
  files.AbandonReplacement(*handle);
  EXPECT_EQ(Contents(name), "old contents");
  EXPECT_EQ(Names(), std::vector<std::string>{"SPIEGEL.CFG"});

  // The rename cannot replace a directory that is not empty.
  const std::string directory = path + "/taken";
  ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
  File("taken/inside", "x");
  handle = files.CreateReplacement(directory);
  ASSERT_TRUE(handle);
  files.Write(*handle, Bytes("new"));
  // The failed commit has to remove the temporary file itself, as no AbandonReplacement follows.
  EXPECT_FALSE(files.CommitReplacement(*handle));
  // The two names are SPIEGEL.CFG and taken; the file inside taken is not listed.
  EXPECT_EQ(Names().size(), 2u) << "no temporary file left";

  EXPECT_FALSE(files.CreateReplacement(path + "/no/such/dir/X.CFG"));
}

TEST_F(DosFilesInTempDir, AReplacementClosedOrLeftOpenAtTheEndIsAbandoned) {
  const std::string name = File("SPIEGEL.CFG", "old contents");
  const auto closed = files.CreateReplacement(name);
  ASSERT_TRUE(closed);
  files.Write(*closed, Bytes("closed"));
  files.Close(*closed);
  // Close has abandoned the replacement and forgotten its handle, so a late commit cannot bring
  // the contents in.
  EXPECT_FALSE(files.CommitReplacement(*closed)) << "no longer known";
  {
    // Leaving the block destroys this DosFiles with its replacement still open, and its destructor
    // has to remove the temporary file.
    DosFiles others;
    const auto left = others.CreateReplacement(name);
    ASSERT_TRUE(left);
    others.Write(*left, Bytes("left open"));
  }
  EXPECT_EQ(Contents(name), "old contents");
  EXPECT_EQ(Names(), std::vector<std::string>{"SPIEGEL.CFG"});
}

// Standard input replaced by another descriptor for the test's length.
struct StandardInputFrom {
  // The old standard input is duplicated before dup2 replaces it, or there would be nothing to go
  // back to. The object takes over fd and closes it, which leaves descriptor 0 as this process's
  // copy.
  explicit StandardInputFrom(int fd) : saved(::dup(STDIN_FILENO)) {
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
  }
  ~StandardInputFrom() {
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
  }
  int saved;
};

TEST_F(DosFilesInTempDir, StandardInputOpensAsHandleZeroUnlessItIsATerminal) {
  struct Case {
    const char* what;
    // Called only when its row's turn comes, so each descriptor is made just before it becomes
    // standard input.
    std::function<int()> open;
    bool device;
    std::optional<std::string> read;  // none: it does not open
  };
  const std::string text = "program p;\n";
  int master = -1;
  const Case cases[] = {
      {"a pipe",
       [&] {
         int ends[2];
         EXPECT_EQ(::pipe(ends), 0);
         // The text fits in the pipe's buffer, so the write finishes before anyone reads. Closing
         // the writing end then lets the reader reach the end.
         EXPECT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
         ::close(ends[1]);
         return ends[0];
       },
       false, text},
      {"a file", [&] { return ::open(File("in.pas", text).c_str(), O_RDONLY); }, false, text},
      {"the null device", [] { return ::open("/dev/null", O_RDONLY); }, true, ""},
      {"a terminal",
       [&] {
         // The terminal stays one only while its other side is open.
         master = ::posix_openpt(O_RDWR | O_NOCTTY);
         ::grantpt(master);
         ::unlockpt(master);
         return ::open(::ptsname(master), O_RDWR | O_NOCTTY);
       },
       true, std::nullopt},
  };
  for (const Case& c : cases) {
    // A new one for each row, since a DosFiles opens standard input only once. Declared before the
    // redirection, it is destroyed after the real standard input is back.
    DosFiles own;
    const StandardInputFrom input(c.open());
    EXPECT_EQ(DosFiles::StandardInputIsDevice(), c.device) << c.what;
    const std::optional<FileHandle> handle = own.OpenStandardInput();
    ASSERT_EQ(handle.has_value(), c.read.has_value()) << c.what;
    if (!handle) continue;
    EXPECT_EQ(*handle, 0) << c.what;
    EXPECT_FALSE(own.OpenStandardInput()) << c.what << ": it is opened once";
    EXPECT_TRUE(own.WaitReadable(*handle, 1000)) << c.what;
    std::uint8_t buffer[64];
    const std::optional<std::size_t> got = own.Read(*handle, buffer);
    ASSERT_TRUE(got) << c.what;
    // The null device gives a successful read of 0 bytes, which equals its row's empty text; a
    // failed read would have stopped at the check above.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), *got), *c.read) << c.what;
    own.Close(*handle);
  }
  ::close(master);
}

TEST_F(DosFilesInTempDir, DirectoriesAreMadeOneAtATimeAndTheirWritabilityIsTold) {
  const std::string made = path + "/spiegel";
  // Only the last part of the path is made. A directory already there counts as success, so a
  // caller need not look first.
  EXPECT_TRUE(DosFiles::MakeDirectory(made));
  struct stat status {};
  ASSERT_EQ(::stat(made.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u) << "the user's own";
  EXPECT_TRUE(DosFiles::MakeDirectory(made)) << "already there";
  EXPECT_FALSE(DosFiles::MakeDirectory(File("plain", "x"))) << "a file in the way";
  EXPECT_FALSE(DosFiles::MakeDirectory(path + "/missing/spiegel")) << "no parent";
  EXPECT_TRUE(DosFiles::DirectoryWritable(made + "/"));
  EXPECT_FALSE(DosFiles::DirectoryWritable(path + "/missing/"));
}

}  // namespace
}  // namespace spiegel::platform
