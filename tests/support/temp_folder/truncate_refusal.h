#pragma once

// A file whose growth cannot be taken back, for tests of what a failed take-back leaves behind.
// While a TruncateRefusal lives, every ftruncate(2) and truncate(2) of this program fails with
// EPERM, as both do on a file marked append-only (chattr +a), which only root can make and only
// some file systems keep. Writes go on as usual. Link `tarmel_truncate_refusal` into the test
// program: it stands in for the C library's two functions there, and passes every call on while
// no refusal lives.

namespace tarmel::testing {

class TruncateRefusal {
  public:
    TruncateRefusal();
    ~TruncateRefusal();
    TruncateRefusal(const TruncateRefusal&) = delete;
    TruncateRefusal& operator=(const TruncateRefusal&) = delete;
};

}  // namespace tarmel::testing
