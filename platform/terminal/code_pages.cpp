#include "platform/terminal/code_pages.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace spiegel::platform {

namespace {

int ReleaseReadOnlyPages(dl_phdr_info* object, std::size_t, void* data) {
  // The program itself has no name here, the kernel's shared object
  // (vdso) no path: their pages stay.
  if (object->dlpi_name == nullptr || object->dlpi_name[0] != '/') return 0;
  const std::uintptr_t mask = *static_cast<const std::uintptr_t*>(data) - 1;
  for (int i = 0; i < object->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object->dlpi_phdr[i];
    // A writable segment holds what the loader wrote (and its protected
    // part after relocation): only pages read from the file may go, and
    // only those wholly within a read-only segment, none it may share with
    // the next one.
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
    const std::uintptr_t begin = object->dlpi_addr + segment.p_vaddr;
    const std::uintptr_t start = (begin + mask) & ~mask;
    const std::uintptr_t end = (begin + segment.p_memsz) & ~mask;
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
  }
  return 0;
}

}  // namespace

void ReleaseLibraryPages() {
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) return;
  auto size = static_cast<std::uintptr_t>(pageSize);
  dl_iterate_phdr(ReleaseReadOnlyPages, &size);
}

}  // namespace spiegel::platform
