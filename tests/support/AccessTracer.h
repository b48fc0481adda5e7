// Records the accesses that code makes to one block: the block sits at the end of a
// page followed by a guard page; while armed both pages are inaccessible, every
// access faults, the fault is logged with its offset and kind, the one instruction
// runs with the pages open, and the trap after it closes them again. One tracer at a
// time, on one thread.
#pragma once
#include <cstddef>
#include <ostream>
#include <vector>

class TAccessTracer {
 public:
  struct TAccess {
    std::ptrdiff_t Offset;  // from the start of the block
    bool Write;
    bool operator==(const TAccess&) const = default;
    friend void PrintTo(const TAccess& access, std::ostream* os) {
      *os << (access.Write ? "write at " : "read at ") << access.Offset;
    }
  };

  TAccessTracer();
  ~TAccessTracer();
  TAccessTracer(const TAccessTracer&) = delete;
  TAccessTracer& operator=(const TAccessTracer&) = delete;

  // The block of size bytes (at most a page) that ends where the first page ends.
  unsigned char* PlaceBlock(std::size_t size);
  unsigned char* Block() const { return block_; }
  std::size_t BlockSize() const { return size_; }
  bool Contains(const void* p) const { return p == block_ && block_ != nullptr; }

  // Closes the pages and starts a fresh log.
  void Arm();
  // Opens the pages; the accesses logged since Arm.
  std::vector<TAccess> Disarm();
  bool Armed() const;

 private:
  unsigned char* region_ = nullptr;
  std::size_t page_ = 0;
  unsigned char* block_ = nullptr;
  std::size_t size_ = 0;
};
