/*
 * Serves file calls from two maps held in memory: one from names to contents and planted faults,
 * one from handle numbers to the name, position and pending bytes of what is open. A reading
 * handle keeps only the name, so each read looks the contents up again and sees whatever was last
 * stored there. A replacement gathers its bytes in its own handle, and the named entry changes
 * only when the commit succeeds. Entries are never erased from the name map, so reading handles
 * can rely on finding theirs.
 */
#include "platform/scripted/scripted_files.h"

#include <algorithm>

namespace spiegel::platform {

namespace {

// The directory part of a name, with its final separator.
std::string DirectoryOf(const std::string& name) {
  // The separator stays on because the result is looked up in unwritable_, whose names end with
  // it: "a/b.txt" gives "a/", a bare "b.txt" gives an empty string.
  const std::size_t separator = name.find_last_of("/\\");
  return separator == std::string::npos ? std::string() : name.substr(0, separator + 1);
}

}  // namespace

ScriptedFiles::File& ScriptedFiles::Add(const std::string& name, std::string bytes) {
  File& file = files_[name];
  // Adding a name again also drops its old faults, date and directory mark. The returned reference
  // stays valid as other names are added, since map entries do not move.
  file = File{};
  file.bytes = std::move(bytes);
  return file;
}

void ScriptedFiles::AddDirectory(const std::string& name) {
  File& file = files_[name];
  file = File{};
  file.isDirectory = true;
}

ScriptedFiles::File& ScriptedFiles::SetStandardInput(std::string bytes) {
  File& file = Add(kStandardInputKey, std::move(bytes));
  file.reportedSize = 0;
  return file;
}

std::optional<std::string> ScriptedFiles::Bytes(const std::string& name) const {
  const auto found = files_.find(name);
  if (found == files_.end() || found->second.isDirectory) return std::nullopt;
  return found->second.bytes;
}

bool ScriptedFiles::FileExists(const std::string& name) const {
  const auto found = files_.find(name);
  if (found == files_.end() || found->second.isDirectory || name == kStandardInputKey) return false;
  const std::optional<int>& opensLeft = found->second.opensBeforeRemoval;
  return !opensLeft || *opensLeft > 0;
}

std::optional<FileHandle> ScriptedFiles::Open(const std::string& name) {
  const auto found = files_.find(name);
  if (found == files_.end() || found->second.isDirectory) return std::nullopt;
  std::optional<int>& opensLeft = found->second.opensBeforeRemoval;
  // The count falls with each attempt: with 1 planted, the first open succeeds and leaves 0, the
  // second fails. The entry itself stays, which is what lets earlier handles go on reading.
  if (opensLeft && (*opensLeft)-- <= 0) return std::nullopt;
  const FileHandle handle = nextHandle_++;
  handles_[handle] = OpenFile{name, 0, false, {}};
  return handle;
}

bool ScriptedFiles::Readable(FileHandle handle) const {
  const auto open = handles_.find(handle);
  return open != handles_.end() && !open->second.replacement;
}

std::optional<std::size_t> ScriptedFiles::Read(FileHandle handle, std::span<std::uint8_t> buffer) {
  const auto open = handles_.find(handle);
  if (open == handles_.end() || open->second.replacement) return std::nullopt;
  const File& file = files_.at(open->second.name);
  std::size_t& position = open->second.position;
  if (file.failReadAfter && position >= *file.failReadAfter) return std::nullopt;
  std::size_t end = std::min(file.bytes.size(), position + buffer.size());
  // A read that crosses the planted limit is cut short, and only the next one fails. With a limit
  // of 10 and an 8-byte buffer on a long file, reads give 8, then 2, then nothing.
  if (file.failReadAfter) end = std::min(end, *file.failReadAfter);
  const std::size_t count = end - std::min(position, end);
  std::copy_n(file.bytes.begin() + static_cast<std::ptrdiff_t>(position), count, buffer.begin());
  position += count;
  return count;
}

const ScriptedFiles::File* ScriptedFiles::FileOf(FileHandle handle) const {
  const auto open = handles_.find(handle);
  if (open == handles_.end()) return nullptr;
  return &files_.at(open->second.name);
}

std::optional<std::int64_t> ScriptedFiles::FileSize(FileHandle handle) const {
  const File* file = FileOf(handle);
  if (!file) return std::nullopt;
  return file->reportedSize.value_or(static_cast<std::int64_t>(file->bytes.size()));
}

std::optional<PackedDateTime> ScriptedFiles::FileDateTime(FileHandle handle) const {
  const File* file = FileOf(handle);
  if (!file || !file->dateTimeReadable) return std::nullopt;
  return file->dateTime;
}

std::optional<FileHandle> ScriptedFiles::CreateReplacement(const std::string& name) {
  if (failCreate_.count(name) || name.empty() || unwritable_.contains(DirectoryOf(name))) return std::nullopt;
  const FileHandle handle = nextHandle_++;
  handles_[handle] = OpenFile{name, 0, true, {}};
  return handle;
}

std::optional<std::size_t> ScriptedFiles::Write(FileHandle handle, std::span<const std::uint8_t> bytes) {
  const auto open = handles_.find(handle);
  if (open == handles_.end() || !open->second.replacement) return std::nullopt;
  std::string& written = open->second.written;
  // A write that would pass the limit is refused whole: with a limit of 10 and 8 bytes written, 4
  // more fail and the 8 remain. The limit applies to each replacement separately.
  if (failWriteAfter_ && written.size() + bytes.size() > *failWriteAfter_) return std::nullopt;
  written.append(bytes.begin(), bytes.end());
  return bytes.size();
}

bool ScriptedFiles::CommitReplacement(FileHandle handle) {
  const auto open = handles_.find(handle);
  if (open == handles_.end() || !open->second.replacement) return false;
  // Copied first, because erasing the handle destroys the entry. The handle is gone even when the
  // planted failure strikes.
  const OpenFile replacement = open->second;
  handles_.erase(open);
  if (failCommit_) {
    failCommit_ = false;
    return false;
  }
  File& file = files_[replacement.name];
  file = File{};
  file.bytes = replacement.written;
  return true;
}

std::optional<FileHandle> ScriptedFiles::OpenStandardInput() {
  if (!files_.contains(kStandardInputKey) || standardInputOpened_) return std::nullopt;
  // Closing the handle does not reset this, so the pipe opens only once.
  standardInputOpened_ = true;
  constexpr FileHandle kStandardInput = 0;  // DOS's predefined handle
  handles_[kStandardInput] = OpenFile{kStandardInputKey, 0, false, {}};
  return kStandardInput;
}

bool ScriptedFiles::MakeDirectory(const std::string& name) {
  if (name.empty() || unwritable_.contains(DirectoryOf(name))) return false;
  madeDirectories_.insert(name);
  return true;
}

}  // namespace spiegel::platform
