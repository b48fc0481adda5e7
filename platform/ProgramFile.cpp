/*
 * Searches the file system for a command's program and reads its ELF headers to tell whether a
 * library can be preloaded into it. Both functions answer with text. An empty path means not
 * found, while an empty reason means that nothing was found to prevent preloading.
 */
#include "platform/ProgramFile.h"

#include <cstdlib>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat status;
  // The regular-file test turns away folders, whose X permission means searching.
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The <= lets an empty last entry count: with "/a:" the second pass has start 3, equal to the
  // size, and gives the folder ".".
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

std::string WhyNotPreloadable(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return path + " cannot be read";
  Elf64_Ehdr header{};
  const ssize_t got = pread(file, &header, sizeof header, 0);
  std::string why;
  if (got >= 2 && reinterpret_cast<const char*>(&header)[0] == '#' && reinterpret_cast<const char*>(&header)[1] == '!') {
    why.clear();  // a script: its interpreter loads the library
  } else if (got != static_cast<ssize_t>(sizeof header) || std::string(reinterpret_cast<const char*>(header.e_ident), 4) != ELFMAG ||
             header.e_ident[EI_CLASS] != ELFCLASS64) {
    why = path + " is neither a 64-bit ELF program nor a script";
  } else {
    bool interpreter = false;
    for (int i = 0; i < header.e_phnum && !interpreter; ++i) {
      Elf64_Phdr program{};
      // Program header i lies at e_phoff + i * e_phentsize: with 64 and 56, entry 2 is at 176.
      const off_t at = static_cast<off_t>(header.e_phoff) + static_cast<off_t>(i) * header.e_phentsize;
      if (pread(file, &program, sizeof program, at) != static_cast<ssize_t>(sizeof program)) break;
      interpreter = program.p_type == PT_INTERP;
    }
    if (!interpreter)
      why = path + " is statically linked: it loads no shared library, so the recorder cannot see its heap calls";
  }
  close(file);
  return why;
}
