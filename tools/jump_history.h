// The places the view left by its jumps, newest last, for the way back.
// A jump is a command that puts the view somewhere else at once: a
// search's match, a line gone to, either end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace spiegel {

struct DisplayContext;

// Where the view stood: its top line and column offset, in range.
struct JumpPlace {
  std::int64_t topLine = 0;
  std::int64_t columnOffset = 0;
  bool operator==(const JumpPlace&) const = default;
};

class JumpHistory {
 public:
  // The oldest places go once this many are kept.
  static constexpr std::size_t kKept = 32;

  // A jump from one place to another. One that left the view where it was
  // is none. After a walk back, the places walked past go first: the way
  // back now leads through the new jump.
  void Record(const JumpPlace& from, const JumpPlace& to);
  // The newest place not walked past yet that differs from the view's,
  // which the walk then stands on; nothing (and no change) when there is
  // none. Going back is no jump of its own.
  std::optional<JumpPlace> Back(const JumpPlace& current);

 private:
  std::vector<JumpPlace> places_;
  std::size_t walk_ = 0;  // places_[walk_] and on were walked back past
};

// The place the view shows, brought into range as a refresh would.
JumpPlace PlaceOf(const DisplayContext& display);

}  // namespace spiegel
