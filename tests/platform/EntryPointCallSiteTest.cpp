// What the checked and unchecked calls compile to at a call site, read back from this
// test's own binary with objdump: one indirect call through the entry-point table and
// no other call on the fast path (the error paths lie in a separate cold part).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/MemoryManager.h"

// Call sites kept out of line so that each can be disassembled by name; the value
// returned after the call keeps the call from becoming a tail jump.
extern "C" {
[[gnu::noinline]] int QbFreeMemSite(void* p, int after) {
  FreeMem(p);
  return after;
}
[[gnu::noinline]] void* QbGetMemSite(NativeInt size) { return GetMem(size); }
[[gnu::noinline]] int QbReallocMemSite(void*& p, NativeInt size, int after) {
  ReallocMem(p, size);
  return after;
}
[[gnu::noinline]] void* QbAllocMemSite(NativeInt size) { return AllocMem(size); }
[[gnu::noinline]] int QbSysFreeMemSite(void* p) { return SysFreeMemUnchecked(p); }
}

namespace {

struct TPipeCloser {
  void operator()(std::FILE* f) const { pclose(f); }
};

// The instructions of one function of this binary, as objdump prints them.
std::vector<std::string> Disassemble(const char* function) {
  const std::string command = std::string("objdump -d --no-show-raw-insn --disassemble=") + function +
                              " /proc/" + std::to_string(getpid()) + "/exe 2>/dev/null";
  std::unique_ptr<std::FILE, TPipeCloser> pipe(popen(command.c_str(), "r"));
  std::vector<std::string> lines;
  if (!pipe) return lines;
  char buffer[512];
  bool inside = false;
  while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
    const std::string line(buffer);
    if (line.find(std::string("<") + function + ">:") != std::string::npos) inside = true;
    else if (inside && line.find(":\t") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// A call on an error path: the cold raise of the checked calls, or the exception
// handling of the unchecked free. GCC moves these into a separate cold part; other
// compilers may leave them in the function's body.
bool IsErrorPathCall(const std::string& line) {
  return line.find("Raise") != std::string::npos || line.find("__cxa_") != std::string::npos ||
         line.find("_Unwind_Resume") != std::string::npos;
}

// The calls and indirect jumps of a disassembled function, error paths left out.
std::vector<std::string> FastPathCalls(const std::vector<std::string>& code) {
  std::vector<std::string> calls;
  for (const std::string& line : code)
    if ((line.find("call") != std::string::npos || line.find("jmp    *") != std::string::npos) &&
        !IsErrorPathCall(line))
      calls.push_back(line);
  return calls;
}

struct TCallSite {
  const char* Function;
  const char* Entry;  // the table entry the one call goes through
};

}  // namespace

TEST(EntryPointCallSites, OneIndirectCallThroughTheTableAndNoOther) {
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "call sites are only inline in an optimised build without instrumentation";
#endif
  const TCallSite sites[] = {
      {"QbFreeMemSite", "<MemoryManager+0x8>"},    {"QbSysFreeMemSite", "<MemoryManager+0x8>"},
      {"QbGetMemSite", "<MemoryManager>"},         {"QbAllocMemSite", "<MemoryManager+0x18>"},
  };
  for (const TCallSite& site : sites) {
    const std::vector<std::string> code = Disassemble(site.Function);
    ASSERT_FALSE(code.empty()) << "objdump found no " << site.Function;
    const std::vector<std::string> calls = FastPathCalls(code);
    std::string listing;
    for (const std::string& line : code) listing += line;
    ASSERT_EQ(calls.size(), 1u) << site.Function << ":\n" << listing;
    EXPECT_NE(calls[0].find("*"), std::string::npos) << "not an indirect call: " << calls[0];
    EXPECT_NE(calls[0].find(site.Entry), std::string::npos) << calls[0];
  }
  // The resize site has the allocation of a null block, the free of size 0 and the
  // resize: one call through each entry, and nothing else.
  const std::vector<std::string> code = Disassemble("QbReallocMemSite");
  ASSERT_FALSE(code.empty());
  const std::vector<std::string> calls = FastPathCalls(code);
  for (const std::string& call : calls)
    EXPECT_TRUE(call.find("*") != std::string::npos && call.find("<MemoryManager") != std::string::npos) << call;
  EXPECT_LE(calls.size(), 3u);
}
