// The DOS file services on POSIX files: open for reading, read, size, the
// last-write date and time packed by the DOS rule, and the replacement of a
// file as a whole (a new file beside it, written, flushed and renamed over
// it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "platform/pc.h"

namespace spiegel::platform {

// Date: (year - 1980) << 9 | month << 5 | day; time: hour << 11 | minute << 5
// | second / 2. A year outside 1980-2107 cannot be packed.
std::optional<PackedDateTime> PackDosDateTime(const std::tm& local);

class DosFiles {
 public:
  DosFiles() = default;
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;
  // Closes what is still open; unfinished replacements are abandoned.
  ~DosFiles();

  // A directory does not open, nor does a named pipe that nobody has open
  // for writing (ENXIO, as for a writer without a reader): its reads would
  // find the end at once, or wait for a writer that never comes. Access 0
  // reads, 1 writes, 2 does both.
  std::optional<FileHandle> Open(const std::string& name, std::uint8_t access);
  std::optional<std::size_t> Read(FileHandle handle, std::span<std::uint8_t> buffer);
  // False when a read would still wait after this many milliseconds (a
  // pipe whose writer is slow); a file on disk is always ready.
  bool WaitReadable(FileHandle handle, int milliseconds);
  void Close(FileHandle handle);
  std::optional<std::int64_t> FileSize(FileHandle handle);
  std::optional<PackedDateTime> FileDateTime(FileHandle handle);

  // Standard input: a device (a terminal, the null device) or not, which
  // is to say a file or a pipe that can be viewed. Open gives handle 0 for
  // reading, never for a terminal, whose keys belong to the viewer.
  static bool StandardInputIsDevice();
  std::optional<FileHandle> OpenStandardInput();
  // The errno of the last Open or OpenStandardInput that failed (EISDIR for
  // a directory), 0 after one that succeeded or failed for no system reason
  // (standard input a terminal).
  int LastOpenError() const { return lastOpenError_; }

  // A file of this name is there and is no directory: its status, not an
  // open, so that a pipe without a writer neither waits nor loses bytes.
  static bool FileExists(const std::string& name);
  // The directory's entry that matches the name but for the case of ASCII
  // letters: the name itself when it is there, else the first match in
  // byte order.
  static std::optional<std::string> FindNameIgnoringCase(const std::string& directory, const std::string& name);
  // Whether a file could be created in the directory ("" is the current
  // one), and creating one (mode 0700: it is the user's own); true when it
  // is there afterwards.
  static bool DirectoryWritable(const std::string& directory);
  static bool MakeDirectory(const std::string& name);

  std::optional<FileHandle> CreateReplacement(const std::string& name);
  std::optional<std::size_t> Write(FileHandle handle, std::span<const std::uint8_t> bytes);
  bool CommitReplacement(FileHandle handle);
  void AbandonReplacement(FileHandle handle);

 private:
  // What is known of a handle given out, by what it was opened as. Direct:
  // none of the kinds below, read and written straight through the system.
  struct Direct {};
  // A plain file opened for reading: a read never waits, and is served from
  // a read-ahead of this many bytes, so that a file read in small pieces
  // costs few system calls. 4096-byte reads of a 500 KB file from the page
  // cache: 55 us with it, 140 us without, on a 15-core x86-64 machine.
  static constexpr std::size_t kReadAhead = 64 * 1024;
  // With nothing read ahead, a read of this many bytes or more goes
  // straight into the caller's memory, and so does a first small one (the
  // look for the end after a whole file came in one read): the read-ahead's
  // memory is made and touched only for a file read in small pieces.
  static constexpr std::size_t kStraightRead = kReadAhead / 4;
  struct FileRead {
    std::unique_ptr<std::uint8_t[]> bytes;  // made by the second small read
    bool smallReadSeen = false;
    std::size_t next = 0;
    std::size_t filled = 0;
  };
  // A named pipe keeps what its writer sent only while a reader has it
  // open. Closing it after a first look (size and date) would throw that
  // away, so a pipe closed unread stays open (parked) and the next open of
  // the same pipe gets it back.
  using PipeId = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
  // A byte taken while looking for the pipe's writer, the first of what it
  // gives.
  using EarlyByte = std::optional<std::uint8_t>;
  struct PipeRead {
    PipeId id;
    bool read = false;
    EarlyByte early;
  };
  struct ParkedPipe {
    FileHandle handle;
    EarlyByte early;
  };
  struct Replacement {
    std::string target;     // the file to replace
    std::string temporary;  // the new file beside it
  };
  using OpenFile = std::variant<Direct, FileRead, PipeRead, Replacement>;

  OpenFile* Find(FileHandle handle);
  // Closes the handle; a replacement's new file goes too.
  static void Release(FileHandle handle, const OpenFile& file);

  // Only these handles are ever passed to the system.
  std::map<FileHandle, OpenFile> open_;
  // The parked pipes: not given out, so none of them is in open_.
  std::map<PipeId, ParkedPipe> parked_;
  int lastOpenError_ = 0;
};

}  // namespace spiegel::platform
