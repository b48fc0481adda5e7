#include "mm/PreloadLibrary.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// ---- Reading the ELF file ---------------------------------------------------------

class TElfFile {
 public:
  explicit TElfFile(const std::string& path) : path_(path), fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    // A throw here skips the destructor, because the object is not yet constructed; no descriptor
    // is open at this point, so nothing leaks.
    if (fd_ < 0) Fail(std::strerror(errno));
  }
  ~TElfFile() { close(fd_); }
  TElfFile(const TElfFile&) = delete;
  TElfFile& operator=(const TElfFile&) = delete;

  // Reads size bytes at offset; a short file is no shared library.
  void Read(void* to, std::size_t size, std::uint64_t offset) const {
    if (pread(fd_, to, size, static_cast<off_t>(offset)) != static_cast<ssize_t>(size))
      Fail("it is not a shared library (too short)");
  }
  [[noreturn]] void Fail(const std::string& why) const {
    throw std::runtime_error("The allocator library '" + path_ + "' cannot be used: " + why);
  }

 private:
  std::string path_;
  int fd_;
};

// The file offset of a virtual address, through the loadable segment that holds it.
std::uint64_t FileOffset(const std::vector<Elf64_Phdr>& segments, std::uint64_t address, const TElfFile& file) {
  // With p_vaddr 0x1000 and p_offset 0x800, address 0x1200 lies at file offset 0xa00. The range
  // uses p_filesz because the memory beyond it is zero-filled and has no bytes in the file.
  for (const Elf64_Phdr& s : segments)
    if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz)
      return s.p_offset + (address - s.p_vaddr);
  file.Fail("it is not a shared library (no string table)");
}

}  // namespace

std::string SharedLibrarySoname(const std::string& path) {
  const TElfFile file(path);
  Elf64_Ehdr header{};
  file.Read(&header, sizeof header, 0);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) file.Fail("it is not a shared library (not an ELF file)");
  // Must precede any use of the program header fields: they were read with the 64-bit layout,
  // which a 32-bit file does not follow.
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_machine != EM_X86_64)
    file.Fail("it is not a 64-bit x86-64 library");
  if (header.e_type != ET_DYN) file.Fail("it is not a shared library");
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  // Steps by the entry size that the file states, but reads only the part that Elf64_Phdr
  // describes.
  for (std::size_t i = 0; i < segments.size(); ++i)
    file.Read(&segments[i], sizeof(Elf64_Phdr), header.e_phoff + i * header.e_phentsize);
  const Elf64_Phdr* dynamic = nullptr;
  for (const Elf64_Phdr& s : segments)
    if (s.p_type == PT_DYNAMIC) dynamic = &s;
  if (dynamic == nullptr) file.Fail("it is not a shared library (no dynamic section)");

  std::vector<Elf64_Dyn> entries(dynamic->p_filesz / sizeof(Elf64_Dyn));
  for (std::size_t i = 0; i < entries.size(); ++i)
    file.Read(&entries[i], sizeof(Elf64_Dyn), dynamic->p_offset + i * sizeof(Elf64_Dyn));
  std::uint64_t strings = 0, soname = 0;
  bool hasSoname = false;
  for (const Elf64_Dyn& e : entries) {
    if (e.d_tag == DT_NULL) break;
    if (e.d_tag == DT_STRTAB) strings = e.d_un.d_ptr;
    if (e.d_tag == DT_SONAME) soname = e.d_un.d_val, hasSoname = true;
    // Position-independent programs are ET_DYN too and pass the type test above, so this flag
    // tells them apart.
    if (e.d_tag == DT_FLAGS_1 && (e.d_un.d_val & DF_1_PIE) != 0) file.Fail("it is a program, not a shared library");
  }
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
  // file name.
  if (!hasSoname) return path.substr(path.find_last_of('/') + 1);
  std::string name;
  // DT_STRTAB holds a virtual address and DT_SONAME an offset into that table. They are combined
  // only after the loop, as the entries may come in either order.
  const std::uint64_t at = FileOffset(segments, strings, file) + soname;
  // The length of name is also the read position, and the bound of 256 ends the loop when no
  // terminator turns up.
  for (char c = 0; name.size() < 256; name.push_back(c)) {
    file.Read(&c, 1, at + name.size());
    if (c == 0) break;
  }
  if (name.empty()) file.Fail("it is not a shared library (empty soname)");
  return name;
}

std::string ManagerNameOfLibrary(const std::string& soname, const std::string& fileName) {
  const std::size_t so = soname.find(".so");
  if (so == std::string::npos) return soname;
  // For soname "libx.so.4" and file "libx.so.4.5.10", so is 4 and version starts as ".4", becomes
  // ".4.5.10" and loses its dot, giving "libx-4.5.10". Requiring a dot after the soname keeps
  // "libx.so.40" from counting as an extension of it.
  std::string version = soname.substr(so + 3);
  // A file name that is the soname plus more version parts ("libx.so.4" -> "libx.so.4.5.10").
  if (fileName.size() > soname.size() && fileName.compare(0, soname.size(), soname) == 0 &&
      fileName[soname.size()] == '.')
    version = fileName.substr(so + 3);
  if (!version.empty() && version[0] == '.') version.erase(0, 1);
  return version.empty() ? soname.substr(0, so) : soname.substr(0, so) + "-" + version;
}

std::string WhyManagerNameIsInvalid(const std::string& name) {
  if (name.empty()) return "The memory-manager name is empty";
  if (name.size() > 64) return "The memory-manager name '" + name + "' is longer than 64 characters";
  for (char c : name) {
    // Explicit ranges keep the answer independent of the locale.
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         c == '.' || c == '_' || c == '+' || c == '-';
    if (!allowed)
      return "The memory-manager name '" + name + "' may hold only letters, digits and . _ + - (it names files and result rows)";
  }
  if (name[0] == '-' || name[0] == '.') return "The memory-manager name '" + name + "' must not begin with '-' or '.'";
  return {};
}

namespace {

struct TLinkedManager {
  const char* Name;     // the start of the linked build's manager name
  const char* Library;  // the start of the soname of that manager's library
};

const TLinkedManager LinkedManagers[] = {
    {"glibc", "libc"},         {"jemalloc", "libjemalloc"}, {"tcmalloc", "libtcmalloc"},
    {"mimalloc", "libmimalloc"}, {"tbbmalloc", "libtbbmalloc"},
};

bool IsDottedVersion(const std::string& text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// "libtcmalloc_minimal.so.4" is a tcmalloc library, "libcrypto.so.3" is no libc.
bool SonameIsOf(const std::string& soname, const std::string& library) {
  if (soname.compare(0, library.size(), library) != 0 || soname.size() == library.size()) return false;
  const char next = soname[library.size()];
  return next == '.' || next == '_' || next == '-';
}

}  // namespace

std::string WhyManagerNameIsTaken(const std::string& name, const std::string& soname) {
  for (const TLinkedManager& manager : LinkedManagers) {
    const std::string prefix = std::string(manager.Name) + "-";
    if (name.compare(0, prefix.size(), prefix) != 0 || !IsDottedVersion(name.substr(prefix.size()))) continue;
    if (SonameIsOf(soname, manager.Library)) return {};
    return "The memory-manager name '" + name + "' is the name of a linked " + manager.Name + " build, and " +
           soname + " is not " + manager.Name + "; choose another name (--mm-name or QUILLBAR_MM_NAME)";
  }
  return {};
}
