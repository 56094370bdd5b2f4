#include "platform/terminal/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal/parallel_read.h"

namespace spiegel::platform {
namespace {

// Asked of a pipe while it is still open without waiting. Its bytes, or its
// end after a writer has come and gone, are there to read; with neither, a
// read that does not wait tells whether a writer has it open (the read
// would wait) or nobody does (the end at once). A byte that arrives just
// then is kept as the pipe's first.
bool PipeHasWriter(int fd, std::optional<std::uint8_t>& early) {
  pollfd in{fd, POLLIN, 0};
  if (::poll(&in, 1, 0) > 0) return true;
  for (;;) {
    std::uint8_t byte = 0;
    const ssize_t count = ::read(fd, &byte, 1);
    if (count == 1) {
      early = byte;
      return true;
    }
    if (count == 0) return false;
    // Any failure but the wait is for the reads to tell.
    if (errno != EINTR) return true;
  }
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::optional<PackedDateTime> PackDosDateTime(const std::tm& local) {
  const int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return std::nullopt;
  PackedDateTime packed;
  // Seven bits hold the year since 1980, hence the range check above. 15 March 2024 gives 44 << 9
  // | 3 << 5 | 15 = 586Fh.
  packed.date = static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  // A leap second (60) would spill into the minutes: it counts as 58.
  const int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
  // Five bits are left for the seconds, so they are stored halved and odd ones round down:
  // 13:45:59 gives 13 << 11 | 45 << 5 | 29 = 6DBDh.
  packed.time = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | seconds / 2);
  return packed;
}

DosFiles::~DosFiles() {
  for (const auto& [handle, file] : open_) Release(handle, file);
  for (const auto& [id, parked] : parked_) ::close(parked.handle);
}

DosFiles::OpenFile* DosFiles::Find(FileHandle handle) {
  const auto found = open_.find(handle);
  return found == open_.end() ? nullptr : &found->second;
}

// Leaves the entry in open_: the destructor calls this while walking the map, and the other
// callers erase afterwards.
void DosFiles::Release(FileHandle handle, const OpenFile& file) {
  if (const auto* replacement = std::get_if<Replacement>(&file)) ::unlink(replacement->temporary.c_str());
  ::close(handle);
}

std::optional<FileHandle> DosFiles::Open(const std::string& name, std::uint8_t access) {
  static constexpr int kModes[] = {O_RDONLY, O_WRONLY, O_RDWR};
  lastOpenError_ = 0;
  if (access > 2) {
    lastOpenError_ = EINVAL;
    return std::nullopt;
  }
  if (name.empty()) {
    lastOpenError_ = ENOENT;
    return std::nullopt;
  }
  // Opened without waiting, so that a pipe nobody writes to reads as
  // empty instead of hanging the viewer; reads then wait as usual.
  int fd = ::open(name.c_str(), kModes[access] | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    lastOpenError_ = errno;
    return std::nullopt;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    lastOpenError_ = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(fd);
    return std::nullopt;
  }
  OpenFile file = Direct{};
  if (access == 0 && S_ISREG(status.st_mode)) file = FileRead{};
  if (access == 0 && S_ISFIFO(status.st_mode)) {
    PipeRead pipe{{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)}, false, {}};
    const auto parked = parked_.find(pipe.id);
    if (parked != parked_.end()) {
      ::close(fd);
      fd = parked->second.handle;
      pipe.early = parked->second.early;
      parked_.erase(parked);
    } else if (!PipeHasWriter(fd, pipe.early)) {
      ::close(fd);
      lastOpenError_ = ENXIO;
      return std::nullopt;
    }
    file = pipe;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  open_.emplace(fd, std::move(file));
  return fd;
}

std::optional<std::size_t> DosFiles::Read(FileHandle handle, std::span<std::uint8_t> buffer) {
  OpenFile* file = Find(handle);
  if (!file) return std::nullopt;
  if (auto* pipe = std::get_if<PipeRead>(file)) {
    pipe->read = true;
    if (pipe->early && !buffer.empty()) {
      buffer[0] = *std::exchange(pipe->early, std::nullopt);
      return 1;
    }
  }
  FileRead* ahead = std::get_if<FileRead>(file);
  if (!ahead) return ReadSystem(handle, buffer);
  if (ahead->next == ahead->filled) {
    const bool small = buffer.size() < kStraightRead;
    if (!small || (!ahead->bytes && !ahead->smallReadSeen)) {
      ahead->smallReadSeen = ahead->smallReadSeen || small;
      return buffer.size() >= kParallelRead ? ReadInParts(handle, buffer) : ReadSystem(handle, buffer);
    }
    if (!ahead->bytes) ahead->bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kReadAhead);
    const std::optional<std::size_t> count = ReadSystem(handle, {ahead->bytes.get(), kReadAhead});
    if (!count) return std::nullopt;
    ahead->next = 0;
    ahead->filled = *count;
  }
  const std::size_t take = std::min(buffer.size(), ahead->filled - ahead->next);
  std::copy_n(ahead->bytes.get() + ahead->next, take, buffer.begin());
  ahead->next += take;
  return take;
}

bool DosFiles::WaitReadable(FileHandle handle, int milliseconds) {
  // A plain file is always ready; an unknown handle's read tells the failure.
  const OpenFile* file = Find(handle);
  if (!file || std::holds_alternative<FileRead>(*file)) return true;
  if (const auto* pipe = std::get_if<PipeRead>(file); pipe && pipe->early) return true;
  pollfd in{handle, POLLIN, 0};
  const int ready = ::poll(&in, 1, milliseconds);
  // A signal is no answer: the caller looks at it and asks again.
  if (ready < 0) return errno != EINTR;
  return ready > 0;  // data, the end, or an error for the read to tell
}

void DosFiles::Close(FileHandle handle) {
  const auto found = open_.find(handle);
  if (found == open_.end()) return;
  if (const auto* pipe = std::get_if<PipeRead>(&found->second); pipe && !pipe->read) {
    // Parked until it is opened again; an older parked one goes.
    const auto [parked, added] = parked_.try_emplace(pipe->id, ParkedPipe{handle, pipe->early});
    if (!added) {
      ::close(parked->second.handle);
      parked->second = ParkedPipe{handle, pipe->early};
    }
  } else {
    Release(handle, found->second);
  }
  open_.erase(found);
}

std::optional<std::int64_t> DosFiles::FileSize(FileHandle handle) {
  struct stat status {};
  if (!Find(handle) || ::fstat(handle, &status) != 0) return std::nullopt;
  return static_cast<std::int64_t>(status.st_size);
}

std::optional<PackedDateTime> DosFiles::FileDateTime(FileHandle handle) {
  struct stat status {};
  if (!Find(handle) || ::fstat(handle, &status) != 0) return std::nullopt;
  std::tm local{};
  if (::localtime_r(&status.st_mtime, &local) == nullptr) return std::nullopt;
  return PackDosDateTime(local);
}

bool DosFiles::StandardInputIsDevice() {
  struct stat status {};
  // A standard input that is closed counts as a device too.
  return ::fstat(STDIN_FILENO, &status) != 0 || S_ISCHR(status.st_mode);
}

std::optional<FileHandle> DosFiles::OpenStandardInput() {
  struct stat status {};
  lastOpenError_ = 0;
  if (::fstat(STDIN_FILENO, &status) != 0) {
    lastOpenError_ = errno;
    return std::nullopt;
  }
  if (S_ISDIR(status.st_mode)) {
    lastOpenError_ = EISDIR;
    return std::nullopt;
  }
  // These two cases return nothing but leave lastOpenError_ at 0, unlike the failures above.
  if (open_.contains(STDIN_FILENO) || ::isatty(STDIN_FILENO)) return std::nullopt;
  // Redirected from a file, it is read ahead like one; a pipe is read as
  // it comes (and never parked: it is opened only once).
  open_.emplace(STDIN_FILENO, S_ISREG(status.st_mode) ? OpenFile{FileRead{}} : OpenFile{Direct{}});
  return STDIN_FILENO;
}

bool DosFiles::FileExists(const std::string& name) {
  struct stat status {};
  return !name.empty() && ::stat(name.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

std::optional<std::string> DosFiles::FindNameIgnoringCase(const std::string& directory, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  const std::string prefix = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  struct stat status {};
  if (::stat((prefix + name).c_str(), &status) == 0) return name;
  DIR* const entries = ::opendir(directory.empty() ? "." : directory.c_str());
  if (entries == nullptr) return std::nullopt;
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(entries))
    if (EqualIgnoringAsciiCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  ::closedir(entries);
  std::sort(matches.begin(), matches.end());
  // A link that leads nowhere is no entry to open.
  for (const std::string& match : matches)
    if (::stat((prefix + match).c_str(), &status) == 0) return match;
  return std::nullopt;
}

bool DosFiles::DirectoryWritable(const std::string& directory) {
  // Creating an entry needs both write and search permission on the directory.
  return ::access(directory.empty() ? "." : directory.c_str(), W_OK | X_OK) == 0;
}

bool DosFiles::MakeDirectory(const std::string& name) {
  if (::mkdir(name.c_str(), 0700) == 0) return true;
  struct stat status {};
  // errno is tested before stat can overwrite it. A directory that already exists is a success,
  // another file of that name is not.
  return errno == EEXIST && ::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<FileHandle> DosFiles::CreateReplacement(const std::string& name) {
  if (name.empty() || name.back() == '/') return std::nullopt;
  const std::size_t slash = name.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The temporary file sits beside its target because rename cannot cross file systems. For
    // "out/a.txt" in process 42 the first try is "out/.a.txt.42-0.tmp".
    const std::string temporary =
        directory + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    // 0666 and the umask: the mode a newly created file gets.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      open_.emplace(fd, Replacement{name, temporary});
      return fd;
    }
    // O_EXCL refuses a name already taken, and only that leads to another attempt.
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::size_t> DosFiles::Write(FileHandle handle, std::span<const std::uint8_t> bytes) {
  if (!Find(handle)) return std::nullopt;
  std::size_t written = 0;
  // write may take just a part, so the rest is offered again: the result is the full size or
  // nullopt, after which some bytes may already be in the file.
  while (written < bytes.size()) {
    const ssize_t count = ::write(handle, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return std::nullopt;
    written += static_cast<std::size_t>(count);
  }
  return written;
}

bool DosFiles::CommitReplacement(FileHandle handle) {
  const auto found = open_.find(handle);
  if (found == open_.end() || !std::holds_alternative<Replacement>(found->second)) return false;
  // Moved out before the erase destroys it. From here the handle is spent, whether the commit
  // succeeds or not.
  const Replacement replacement = std::get<Replacement>(std::move(found->second));
  open_.erase(found);
  // The data is flushed before the rename, so that a crash cannot leave the target's name on
  // incomplete contents.
  const bool flushed = ::fsync(handle) == 0;
  const bool closed = ::close(handle) == 0;
  // Until rename succeeds the old target is untouched; rename then swaps it in one step.
  if (!flushed || !closed || ::rename(replacement.temporary.c_str(), replacement.target.c_str()) != 0) {
    ::unlink(replacement.temporary.c_str());
    return false;
  }
  // Make the rename itself durable; a failure here loses nothing.
  const std::size_t slash = replacement.target.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : replacement.target.substr(0, slash + 1);
  const int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd >= 0) {
    ::fsync(directoryFd);
    ::close(directoryFd);
  }
  return true;
}

void DosFiles::AbandonReplacement(FileHandle handle) {
  const auto found = open_.find(handle);
  if (found == open_.end() || !std::holds_alternative<Replacement>(found->second)) return;
  // Release reads the temporary name from the entry, so the erase comes after it.
  Release(handle, found->second);
  open_.erase(found);
}

}  // namespace spiegel::platform
