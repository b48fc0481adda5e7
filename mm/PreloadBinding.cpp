// The preload build: the manager is any shared library, given with --allocator PATH or
// the setting QUILLBAR_ALLOCATOR. The program re-executes itself with the library in
// LD_PRELOAD, so that it serves every heap call of the process from the first one, and
// hands the library and the manager's name on through the environment, which the
// benchmark and validation children inherit.
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "framework/BuildNames.h"
#include "mm/MemoryManagerBinding.h"
#include "mm/PreloadLibrary.h"
#include "platform/Files.h"
#include "platform/OptimisationBarrier.h"

namespace {

constexpr const char* AllocatorSetting = "QUILLBAR_ALLOCATOR";
constexpr const char* NameSetting = "QUILLBAR_MM_NAME";

// The name the start-up step put into the environment before the re-execution.
const char* NameFromEnvironment() {
  const char* name = std::getenv(NameSetting);
  return name != nullptr && *name != 0 ? strdup(name) : "preload";
}

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string result = real;
  std::free(real);
  return result;
}

// ---- The options of this build ----------------------------------------------------

struct TPreloadOptions {
  std::string Allocator;
  std::string Name;
};

// Takes --allocator PATH and --mm-name NAME (or --option=value) out of argv.
TPreloadOptions TakeOptions(int& argc, char** argv) {
  TPreloadOptions options;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string* into = nullptr;
    std::string option;
    for (const auto& [name, field] : {std::pair{"--allocator", &options.Allocator}, std::pair{"--mm-name", &options.Name}}) {
      if (arg == name || arg.rfind(std::string(name) + "=", 0) == 0) into = field, option = name;
    }
    if (into == nullptr) {
      argv[kept++] = argv[i];
      continue;
    }
    if (arg.size() > option.size()) {
      *into = arg.substr(option.size() + 1);
    } else {
      if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) throw std::runtime_error(option + " needs a value");
      *into = argv[++i];
    }
    if (into->empty()) throw std::runtime_error(option + " needs a value");
  }
  argc = kept;
  argv[argc] = nullptr;
  return options;
}

std::string FirstPreloadedLibrary() {
  const std::string preload = Setting("LD_PRELOAD");
  const std::size_t end = preload.find_first_of(": ");
  return preload.substr(0, end);
}

// ---- The identity check -----------------------------------------------------------

// The file of the object that defines the address.
std::string ObjectOf(void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "";
  return RealPath(info.dli_fname);
}

struct TEntryPoint {
  const char* Symbol;
  const char* Shown;
  bool Required;  // false: checked only where the library defines it
};

const TEntryPoint EntryPoints[] = {
    {"malloc", "malloc", true},
    {"free", "free", true},
    {"realloc", "realloc", true},
    {"calloc", "calloc", true},
    {"posix_memalign", "posix_memalign", true},
    {"malloc_usable_size", "malloc_usable_size", false},
    {"_Znwm", "operator new", true},
    {"_Znam", "operator new[]", true},
    {"_ZdlPv", "operator delete", true},
    {"_ZdaPv", "operator delete[]", true},
};

// Empty when the dynamic linker resolves every entry point into library.
std::string CheckSymbols(const std::string& library, void* handle) {
  for (const TEntryPoint& entry : EntryPoints) {
    const std::string from = ObjectOf(dlsym(RTLD_DEFAULT, entry.Symbol));
    if (from == library) continue;
    // A symbol that the library does not define is found in one of its dependencies.
    if (!entry.Required && ObjectOf(dlsym(handle, entry.Symbol)) != library) continue;
    return std::string(entry.Shown) + " comes from " + (from.empty() ? "nowhere" : from) + ", not from " + library;
  }
  return {};
}

// glibc's own count of the bytes its heap hands out, whoever serves malloc.
using TMallinfo2 = struct mallinfo2 (*)();
std::size_t GlibcBytesInUse(TMallinfo2 glibcMallinfo) {
  const struct mallinfo2 info = glibcMallinfo();
  return info.uordblks + info.hblkhd;
}

// Empty when a block from each allocating entry point comes from the library: glibc's
// heap does not grow by it, and the library's own malloc_usable_size, where it has
// one, knows its size.
std::string CheckBlocks(const std::string& library, void* handle) {
  void* libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
  auto glibcMallinfo = libc != nullptr ? reinterpret_cast<TMallinfo2>(dlsym(libc, "mallinfo2")) : nullptr;
  if (libc != nullptr) dlclose(libc);
  using TUsableSize = std::size_t (*)(void*);
  auto usableSize = reinterpret_cast<TUsableSize>(dlsym(handle, "malloc_usable_size"));
  if (ObjectOf(reinterpret_cast<void*>(usableSize)) != library) usableSize = nullptr;

  constexpr std::size_t size = 40000;  // above glibc's per-thread cache, below its mmap threshold
  struct TBlockSource {
    const char* Shown;
    void* (*Allocate)();
    void (*Release)(void*);
  };
  const TBlockSource sources[] = {
      {"malloc", [] { return std::malloc(size); }, [](void* p) { std::free(p); }},
      {"calloc", [] { return std::calloc(1, size); }, [](void* p) { std::free(p); }},
      {"realloc", [] { return std::realloc(nullptr, size); }, [](void* p) { std::free(p); }},
      {"posix_memalign",
       [] {
         void* p = nullptr;
         return posix_memalign(&p, 64, size) == 0 ? p : nullptr;
       },
       [](void* p) { std::free(p); }},
      {"operator new", [] { return ::operator new(size); }, [](void* p) { ::operator delete(p); }},
      {"operator new[]", [] { return static_cast<void*>(new char[size]); }, [](void* p) { delete[] static_cast<char*>(p); }},
  };
  for (const TBlockSource& source : sources) {
    const std::size_t before = glibcMallinfo != nullptr ? GlibcBytesInUse(glibcMallinfo) : 0;
    void* block = source.Allocate();
    KeepWrites(block);
    const bool fromGlibc = glibcMallinfo != nullptr && GlibcBytesInUse(glibcMallinfo) >= before + size;
    const bool known = usableSize == nullptr || (block != nullptr && usableSize(block) >= size);
    if (block != nullptr) source.Release(block);
    if (block == nullptr) return std::string("a block from ") + source.Shown + " could not be allocated";
    if (fromGlibc) return std::string("a block from ") + source.Shown + " comes from glibc's heap, not from " + library;
    if (!known) return std::string("a block from ") + source.Shown + " is unknown to the malloc_usable_size of " + library;
  }
  return {};
}

}  // namespace

extern const char* const MMName = NameFromEnvironment();
extern const char* const ResultMMName = MMName;

const char* TestLibraryMMName() { return "preload"; }

std::string PrepareMemoryManager(int& argc, char** argv) {
  try {
    TPreloadOptions options = TakeOptions(argc, argv);
    if (options.Allocator.empty()) options.Allocator = Setting(AllocatorSetting);
    if (options.Name.empty()) options.Name = Setting(NameSetting);
    if (options.Allocator.empty())
      return "quillbar-vu-preload needs the allocator library: --allocator PATH [--mm-name NAME] or the "
             "setting QUILLBAR_ALLOCATOR";
    if (!FileExists(options.Allocator))
      return "The allocator library '" + options.Allocator +
             (PathExists(options.Allocator) ? "' is not a regular file" : "' does not exist");
    const std::string library = RealPath(options.Allocator);
    const std::string soname = SharedLibrarySoname(options.Allocator);
    if (options.Name.empty()) options.Name = ManagerNameOfLibrary(soname, library.substr(library.rfind('/') + 1));
    const std::string invalid = WhyManagerNameIsInvalid(options.Name);
    if (!invalid.empty()) return invalid;
    const std::string taken = WhyManagerNameIsTaken(options.Name, soname);
    if (!taken.empty()) return taken;

    if (RealPath(FirstPreloadedLibrary()) == library && Setting(AllocatorSetting) == library &&
        options.Name == MMName)
      return {};
    // Everything that follows the re-execution, children included, reads these.
    const std::string preload = Setting("LD_PRELOAD");
    setenv("LD_PRELOAD", (preload.empty() ? library : library + ":" + preload).c_str(), 1);
    setenv(AllocatorSetting, library.c_str(), 1);
    setenv(NameSetting, options.Name.c_str(), 1);
    const std::string program = ProgramPath();
    execv(program.c_str(), argv);
    return "Cannot re-execute " + program + " with " + library + " preloaded: " + std::strerror(errno);
  } catch (const std::exception& e) {
    return e.what();
  }
}

std::string VerifyMemoryManagerServesHeap() {
  const std::string library = Setting(AllocatorSetting);
  void* handle = library.empty() ? nullptr : dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return "the allocator library '" + library + "' is not loaded into the process";
  std::string refusal = CheckSymbols(library, handle);
  if (refusal.empty()) refusal = CheckBlocks(library, handle);
  dlclose(handle);
  return refusal;
}
