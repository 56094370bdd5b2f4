// The pages of a shared library's code that the start of the program
// brought into memory, given back while the library is not used yet.
#pragma once

namespace spiegel::platform {

// The read-only pages of the shared library that holds the function leave
// the program's memory and come back when they are next read. The loader
// maps a library's code, and the kernel brings in the neighbourhood of the
// first page its start-up code touches: some hundred KiB for a library the
// program may never call. The program's own code, and a library linked
// into it, keep theirs.
void ReleaseLibraryPages(void (*function)());

}  // namespace spiegel::platform
