#include "platform/terminal/code_pages.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace spiegel::platform {

namespace {

struct Wanted {
  std::uintptr_t address;
  std::uintptr_t pageSize;
};

bool Holds(const dl_phdr_info& object, std::uintptr_t address) {
  for (int i = 0; i < object.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object.dlpi_phdr[i];
    const std::uintptr_t start = object.dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD && address >= start && address < start + segment.p_memsz) return true;
  }
  return false;
}

int ReleaseIfHolding(dl_phdr_info* object, std::size_t, void* data) {
  const Wanted& wanted = *static_cast<const Wanted*>(data);
  if (!Holds(*object, wanted.address)) return 0;
  // The program itself has no name here: its pages stay.
  if (object->dlpi_name == nullptr || object->dlpi_name[0] == '\0') return 1;
  for (int i = 0; i < object->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object->dlpi_phdr[i];
    // A writable segment holds what the loader wrote (and its protected
    // part after relocation): only pages read from the file may go, and
    // only those wholly within a read-only segment, none it may share with
    // the next one.
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
    const std::uintptr_t mask = wanted.pageSize - 1;
    const std::uintptr_t begin = object->dlpi_addr + segment.p_vaddr;
    const std::uintptr_t start = (begin + mask) & ~mask;
    const std::uintptr_t end = (begin + segment.p_memsz) & ~mask;
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
  }
  return 1;
}

}  // namespace

void ReleaseLibraryPages(void (*function)()) {
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (function == nullptr || pageSize <= 0) return;
  Wanted wanted{reinterpret_cast<std::uintptr_t>(function), static_cast<std::uintptr_t>(pageSize)};
  dl_iterate_phdr(ReleaseIfHolding, &wanted);
}

}  // namespace spiegel::platform
