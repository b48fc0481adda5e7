/*
 * Finds a note in an ELF file by way of its section header table. ReadElfNote checks the
 * identification bytes and picks the 32-bit or 64-bit structures, ReadNoteOfClass loads the note
 * sections one after another, and FindNote steps through the records of each. A failed check or
 * read ends the search with an empty optional, without trying later sections.
 */
#include "platform/ElfNote.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>

namespace {

// An open file that reads byte ranges and refuses those past its end.
class TFileReader {
 public:
  explicit TFileReader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st;
    // size_ stays 0 when the open fails or the path is a folder, device or FIFO, so that a Read of
    // one byte or more is then refused.
    if (fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<std::uint64_t>(st.st_size);
  }
  ~TFileReader() {
    if (fd_ >= 0) close(fd_);
  }
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;

  bool Read(std::uint64_t offset, void* buffer, std::uint64_t length) const {
    // Written as a subtraction because offset + length could wrap. With size_ 100, offset 90 and
    // length 20, 20 > 10 refuses the read.
    if (offset > size_ || length > size_ - offset) return false;
    auto* out = static_cast<char*>(buffer);
    while (length > 0) {
      const ssize_t n = pread(fd_, out, length, static_cast<off_t>(offset));
      // A result of 0 means that the file has become shorter than size_; without this exit the
      // loop would never end.
      if (n <= 0) return false;
      out += n;
      offset += static_cast<std::uint64_t>(n);
      length -= static_cast<std::uint64_t>(n);
    }
    return true;
  }

  bool Read(std::uint64_t offset, std::string& buffer, std::uint64_t length) const {
    // Checked before the resize, so that a damaged section size cannot ask for more memory than
    // the file has bytes.
    if (offset > size_ || length > size_ - offset) return false;
    buffer.resize(length);
    return Read(offset, buffer.data(), length);
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
};

// Walks the notes of one note section: header, owner name and descriptor, each
// padded to the section's alignment.
std::optional<std::string> FindNote(const std::string& section, std::uint64_t alignment,
                                    const std::string& owner, std::uint32_t type) {
  const std::uint64_t align = alignment == 8 ? 8 : 4;
  // Rounds up to a multiple of align: with 4, a length of 5 gives (5 + 3) / 4 * 4 = 8.
  auto padded = [align](std::uint64_t n) { return (n + align - 1) / align * align; };
  std::uint64_t pos = 0;
  while (section.size() - pos >= sizeof(Elf32_Nhdr)) {
    Elf32_Nhdr header;  // the note header has the same layout in both classes
    std::memcpy(&header, section.data() + pos, sizeof header);
    const std::uint64_t nameAt = pos + sizeof header;
    const std::uint64_t descAt = nameAt + padded(header.n_namesz);
    if (descAt > section.size() || header.n_descsz > section.size() - descAt) return std::nullopt;
    // n_namesz counts the terminating NUL, so the owner "GNU" is stored with size 4.
    if (header.n_type == type && header.n_namesz == owner.size() + 1 &&
        section.compare(nameAt, owner.size(), owner) == 0 && section[nameAt + owner.size()] == '\0')
      return section.substr(descAt, header.n_descsz);
    pos = descAt + padded(header.n_descsz);
  }
  return std::nullopt;
}

template <class Ehdr, class Shdr>
std::optional<std::string> ReadNoteOfClass(const TFileReader& file, const std::string& owner,
                                           std::uint32_t type) {
  Ehdr header;
  // The table is stepped through by sizeof(Shdr), which is right only if the file's entries have
  // that size.
  if (!file.Read(0, &header, sizeof header) || header.e_shentsize != sizeof(Shdr)) return std::nullopt;
  for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
    Shdr section;
    if (!file.Read(header.e_shoff + i * sizeof(Shdr), &section, sizeof section)) return std::nullopt;
    if (section.sh_type != SHT_NOTE) continue;
    std::string contents;
    if (!file.Read(section.sh_offset, contents, section.sh_size)) return std::nullopt;
    if (auto note = FindNote(contents, section.sh_addralign, owner, type)) return note;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadElfNote(const std::string& path, const std::string& owner,
                                       std::uint32_t type) {
  const TFileReader file(path);
  unsigned char ident[EI_NIDENT];
  if (!file.Read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return std::nullopt;
  // Header fields are copied from the file without swapping bytes, so only the machine's own order
  // can be read.
  const unsigned char nativeOrder = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
  if (ident[EI_DATA] != nativeOrder) return std::nullopt;
  if (ident[EI_CLASS] == ELFCLASS64) return ReadNoteOfClass<Elf64_Ehdr, Elf64_Shdr>(file, owner, type);
  if (ident[EI_CLASS] == ELFCLASS32) return ReadNoteOfClass<Elf32_Ehdr, Elf32_Shdr>(file, owner, type);
  return std::nullopt;
}
