/*
 * Makes a uniquely named directory under /tmp, hands out paths inside it, fills it with files and
 * takes the whole tree down when the object dies. Errors while it is taken down are dropped, since
 * a destructor must not throw.
 */
#include "tests/support/temp_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace spiegel::e2e {

namespace fs = std::filesystem;

TempDirectory::TempDirectory(std::string_view tag) {
  std::string pattern = "/tmp/spiegel-" + std::string(tag) + "-XXXXXX";
  // mkdtemp writes the real name over the six X's in `pattern` itself. After a throw here no
  // destructor runs, so nothing is removed.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), pattern);
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  // A directory without write or search permission keeps its entries even
  // from their owner; root alone is not stopped by it.
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto entry = fs::recursive_directory_iterator(path_, ignored); entry != fs::recursive_directory_iterator();
       entry.increment(ignored)) {
    // The bits are added before increment() descends into the directory. A link is passed over, as
    // its target may lie outside the tree.
    if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
      fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

std::string TempDirectory::Path(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TempDirectory::Write(std::string_view name, std::string_view bytes) const {
  const std::string path = Path(name);
  // The unnamed stream closes at the end of this statement, so the bytes are written out before
  // the path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string TempDirectory::Copy(const std::string& source, std::string_view name) const {
  const std::string path = Path(name);
  fs::copy_file(source, path);
  return path;
}

void TempDirectory::SetMode(unsigned mode) const {
  fs::permissions(path_, static_cast<fs::perms>(mode) & fs::perms::mask);
}

std::string NumberedSource(std::string_view name, int count) {
  std::string text = "program " + std::string(name) + ";\n";
  for (int k = 1; k <= count; ++k) text += "  WriteLn('Zeile " + std::to_string(k) + "');\n";
  return text + "end.\n";
}

}  // namespace spiegel::e2e
