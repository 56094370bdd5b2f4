// The scripted PC's disk: files by name, the handles open on them, standard
// input as a pipe, and the faults a test plants (a read that fails part
// way, a create, write or commit that fails, an unwritable directory). It
// keeps no clock: the PC adds the time a read takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "platform/pc.h"

namespace spiegel::platform {

class ScriptedFiles {
 public:
  struct File {
    std::string bytes;
    PackedDateTime dateTime{};
    bool dateTimeReadable = true;
    bool isDirectory = false;
    // Reads fail once this many bytes have been read (none: never).
    std::optional<std::size_t> failReadAfter;
    // The size the file system reports (none: the real size).
    std::optional<std::int64_t> reportedSize;
    // The file is removed after this many opens (none: never); handles
    // already open keep reading it.
    std::optional<int> opensBeforeRemoval;
  };

  // --- Setting the disk up ---
  File& Add(const std::string& name, std::string bytes);
  void AddDirectory(const std::string& name);
  // Creating a replacement for this name fails (a read-only directory).
  void FailCreate(const std::string& name) { failCreate_.insert(name); }
  // Writes fail once this many bytes have been written to a replacement.
  void FailWriteAfter(std::size_t bytes) { failWriteAfter_ = bytes; }
  // The next commit fails before its rename (an interrupted save).
  void FailCommit() { failCommit_ = true; }
  // Standard input is a pipe with these bytes (its size reads as 0) rather
  // than the console.
  File& SetStandardInput(std::string bytes);
  // Nothing can be created in the directory (named with its final
  // separator, as a file's name has it): neither a file nor a directory.
  void SetUnwritableDirectory(const std::string& directory) { unwritable_.insert(directory); }

  // --- Inspection ---
  std::optional<std::string> Bytes(const std::string& name) const;
  // Every directory MakeDirectory was asked for and could create.
  const std::set<std::string>& MadeDirectories() const { return madeDirectories_; }
  int OpenHandles() const { return static_cast<int>(handles_.size()); }

  // --- The DOS file services ---
  std::optional<FileHandle> Open(const std::string& name);
  // The handle is open for reading (not a replacement being written).
  bool Readable(FileHandle handle) const;
  std::optional<std::size_t> Read(FileHandle handle, std::span<std::uint8_t> buffer);
  void Close(FileHandle handle) { handles_.erase(handle); }
  std::optional<std::int64_t> FileSize(FileHandle handle) const;
  std::optional<PackedDateTime> FileDateTime(FileHandle handle) const;
  std::optional<FileHandle> CreateReplacement(const std::string& name);
  std::optional<std::size_t> Write(FileHandle handle, std::span<const std::uint8_t> bytes);
  bool CommitReplacement(FileHandle handle);
  void AbandonReplacement(FileHandle handle) { handles_.erase(handle); }
  bool StandardInputIsDevice() const { return !files_.contains(kStandardInputKey); }
  std::optional<FileHandle> OpenStandardInput();
  // A file of the name is on the disk (no directory, none its opens have
  // removed). A look, not an open: it uses up none of a file's opens.
  bool FileExists(const std::string& name) const;
  bool DirectoryWritable(const std::string& directory) const { return !unwritable_.contains(directory); }
  bool MakeDirectory(const std::string& name);

 private:
  struct OpenFile {
    std::string name;
    std::size_t position = 0;
    bool replacement = false;
    std::string written;
  };

  // The file an open handle reads, or none.
  const File* FileOf(FileHandle handle) const;

  // Standard input's bytes are kept as a file under a name no file has.
  static inline const std::string kStandardInputKey{"\0standard input", 15};

  std::map<std::string, File> files_;
  std::map<FileHandle, OpenFile> handles_;
  FileHandle nextHandle_ = 5;
  std::set<std::string> failCreate_;
  bool standardInputOpened_ = false;
  std::set<std::string> unwritable_;
  std::set<std::string> madeDirectories_;
  std::optional<std::size_t> failWriteAfter_;
  bool failCommit_ = false;
};

}  // namespace spiegel::platform
