// The pages of the shared libraries' code that starting the program brought
// into memory, given back once the start is done.
#pragma once

namespace spiegel::platform {

// The read-only pages of every shared library leave the program's memory
// and come back when they are next read. The loader's relocations and the
// libraries' own start-up touch code all over them, and the kernel brings
// in the neighbourhood of each page touched: hundreds of KiB of code
// (most of the maths library's, all of a library only some command needs)
// that the viewer never runs again. The program's own code keeps its pages,
// which it runs throughout.
void ReleaseLibraryPages();

}  // namespace spiegel::platform
