// Real-mode memory of a host program: a POSIX shared-memory object that the
// host creates, fills at linear address segment x 16 + offset and keeps while
// the viewer runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace spiegel::platform {

inline constexpr const char* kDosMemoryObject = "/spiegel-dos-memory";

class RealMemory {
 public:
  explicit RealMemory(std::string objectName = kDosMemoryObject) : name_(std::move(objectName)) {}

  // The byte at segment:offset. A byte beyond the object, of a missing
  // object or of one that belongs to another user reads as 0.
  std::uint8_t Read(std::uint16_t segment, std::uint16_t offset);

 private:
  // Reads the segment's 64 KiB from the object, and never more.
  void LoadSegment(std::uint16_t segment);

  std::string name_;
  std::optional<std::uint16_t> segment_;
  std::vector<std::uint8_t> bytes_;  // the loaded segment
};

}  // namespace spiegel::platform
