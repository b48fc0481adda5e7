#include "platform/AddressSpace.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/DebugTrace.h"
#include "platform/Errors.h"
#include "platform/Sanitizer.h"

namespace {

// One descriptor per thread: pread on an open file is several times cheaper than
// open/read/close for every sample.
thread_local int statmFd = -1;

std::uint64_t PageSize() {
  static const std::uint64_t size = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// Reads fields 1 and 2 of /proc/self/statm (pages).
void ReadStatm(std::uint64_t& sizePages, std::uint64_t& residentPages) {
  // A failed open leaves -1, so this sample reads as zeros and the thread's next one tries again.
  if (statmFd < 0) statmFd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  sizePages = residentPages = 0;
  if (statmFd < 0) return;
  char buffer[128];
  // Reading at offset 0 gets current figures without reopening or seeking; one byte of the buffer
  // is kept for the terminator.
  ssize_t n = pread(statmFd, buffer, sizeof buffer - 1, 0);
  if (n <= 0) return;
  buffer[n] = 0;
  const char* p = buffer;
  auto number = [&p]() {
    std::uint64_t value = 0;
    while (*p == ' ') ++p;
    while (*p >= '0' && *p <= '9') value = value * 10 + static_cast<std::uint64_t>(*p++ - '0');
    return value;
  };
  // The order of the two calls matters, since each moves p past its number: "1234 567" gives 1234,
  // then 567.
  sizePages = number();
  residentPages = number();
}

}  // namespace

std::optional<std::uint64_t> ParseAddressSpaceBudget(const std::string& text) {
  if (text == "unlimited") return UINT64_MAX;
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Guarantees that value * 10 + 9 still fits. The bound also refuses UINT64_MAX written in
    // digits, so only "unlimited" yields that value.
    if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (i == 0) return std::nullopt;
  unsigned shift = 0;
  if (i < text.size()) {
    switch (text[i]) {
      case 'K': case 'k': shift = 10; break;
      case 'M': case 'm': shift = 20; break;
      case 'G': case 'g': shift = 30; break;
      case 'T': case 't': shift = 40; break;
      default: return std::nullopt;
    }
    ++i;
    // The suffix is optional and its units are binary throughout: 2G, 2GB and 2GiB all give 2 <<
    // 30 = 2147483648.
    if (i < text.size() && (text[i] == 'i' || text[i] == 'B')) ++i;
    if (i < text.size() && text[i] == 'B') ++i;
    if (i != text.size()) return std::nullopt;
  }
  // Tested before shifting, which would drop high bits silently: UINT64_MAX >> 40 is 16777215, so
  // 16777216T is refused.
  if (shift && value > (UINT64_MAX >> shift)) return std::nullopt;
  value <<= shift;
  if (value == 0) return std::nullopt;
  return value;
}

std::uint64_t AvailableMemoryBytes() {
  const int fd = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) return 0;
  buffer[n] = 0;
  const char* line = std::strstr(buffer, "MemAvailable:");
  if (line == nullptr) return 0;
  return std::strtoull(line + std::strlen("MemAvailable:"), nullptr, 10) * 1024;
}

std::uint64_t DefaultAddressSpaceBudget() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return MaximumDefaultAddressSpaceBudget;
  // totalram counts units of mem_unit bytes. A machine with 16 GiB gets 8 GiB, one with 256 GiB is
  // held to 64 GiB, and a half of 0 falls back to the maximum.
  const std::uint64_t half = static_cast<std::uint64_t>(info.totalram) * info.mem_unit / 2;
  return half != 0 && half < MaximumDefaultAddressSpaceBudget ? half : MaximumDefaultAddressSpaceBudget;
}

std::uint64_t ConfiguredAddressSpaceBudget() {
  const char* setting = std::getenv("QUILLBAR_ADDRESS_SPACE");
  if (setting == nullptr) return DefaultAddressSpaceBudget();
  const auto parsed = ParseAddressSpaceBudget(setting);
  if (!parsed)
    throw EQuillbarError(std::string("Invalid address-space budget in QUILLBAR_ADDRESS_SPACE: '") + setting +
                         "' (use a size such as 2G, 256M or unlimited)");
  return *parsed;
}

std::string ChildAddressSpaceSetting() { return AddressSpaceSetting(ConfiguredAddressSpaceBudget()); }

std::string AddressSpaceSetting(std::uint64_t budget) {
  // Plain bytes and "unlimited" are both forms that ParseAddressSpaceBudget reads back to the same
  // budget.
  return "QUILLBAR_ADDRESS_SPACE=" + (budget == UINT64_MAX ? std::string("unlimited") : std::to_string(budget));
}

void ApplyAddressSpaceBudget() {
  const std::uint64_t budget = ConfiguredAddressSpaceBudget();
  if (AddressSanitizerBuild) {
    DebugTrace("AddressSanitizer build: the address-space budget is not applied");
    return;
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) throw EOSError(errno, "getrlimit");
  rlim_t wanted = budget == UINT64_MAX ? RLIM_INFINITY : static_cast<rlim_t>(budget);
  // A hard limit set by the caller bounds what the process may ask for.
  if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max)
    wanted = limit.rlim_max;
  limit.rlim_cur = wanted;
  if (setrlimit(RLIMIT_AS, &limit) != 0) throw EOSError(errno, "setrlimit(RLIMIT_AS)");
}

std::uint64_t AddressSpaceBudgetBytes() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    return static_cast<std::uint64_t>(limit.rlim_cur);
  return 1ull << 47;  // user half of the x86-64 address space
}

std::uint64_t AddressSpaceInUseBytes() {
  std::uint64_t size, resident;
  ReadStatm(size, resident);
  return size * PageSize();
}

std::uint64_t AvailableAddressSpaceBytes() {
  std::uint64_t budget = AddressSpaceBudgetBytes();
  std::uint64_t used = AddressSpaceInUseBytes();
  // A limit may be set below what is already mapped, and the unsigned difference would then wrap
  // to a huge value.
  return used >= budget ? 0 : budget - used;
}

TMemorySample SampleMemory() {
  std::uint64_t size, resident;
  ReadStatm(size, resident);
  // The product is formed before the shift: 3 pages of 4096 bytes are 12288 bytes, or 12 KB.
  return {size * PageSize() >> 10, resident * PageSize() >> 10};
}

std::uint32_t GetAddressSpaceUsageKB() {
  return static_cast<std::uint32_t>(SampleMemory().AddressSpaceKB);
}

void ReleaseThreadMemorySampler() {
  if (statmFd >= 0) {
    close(statmFd);
    // Resetting to -1 makes a second call harmless and lets a later sample reopen the file.
    statmFd = -1;
  }
}
