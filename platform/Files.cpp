#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/Errors.h"

std::string ProgramPath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) throw EOSError(errno, "readlink(/proc/self/exe)");
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string ProgramFolder() {
  std::string path = ProgramPath();
  return path.substr(0, path.rfind('/') + 1);
}

std::string NormaliseWindowsPath(const std::string& name) {
  std::string result = name;
  if (result.size() >= 3 && (result[0] == 'c' || result[0] == 'C') && result[1] == ':' &&
      (result[2] == '\\' || result[2] == '/'))
    result = "/" + result.substr(3);
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string SearchDataFile(const std::string& name) {
  std::string normalised = NormaliseWindowsPath(name);
  if (normalised.empty()) return {};
  if (normalised.find('/') != std::string::npos) return FileExists(normalised) ? normalised : "";
  std::string candidate = ProgramFolder() + normalised;
  if (FileExists(candidate)) return candidate;
  if (FileExists(normalised)) return normalised;
  if (const char* path = std::getenv("PATH")) {
    std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
      std::size_t end = folders.find(':', start);
      if (end == std::string::npos) end = folders.size();
      std::string folder = folders.substr(start, end - start);
      if (!folder.empty()) {
        candidate = folder + "/" + normalised;
        if (FileExists(candidate)) return candidate;
      }
      start = end + 1;
    }
  }
  return {};
}

namespace {

void WriteAll(int fd, const char* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EOSError(errno, "Cannot write " + path);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void ReplaceFileAtomically(const std::string& path, const std::string& contents) {
  std::string temp = path + ".tmpXXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) throw EOSError(errno, "Cannot create " + temp);
  try {
    WriteAll(fd, contents.data(), contents.size(), temp);
    if (fsync(fd) != 0) throw EOSError(errno, "Cannot write " + temp);
    fchmod(fd, 0644);
    if (close(fd) != 0) {
      fd = -1;
      throw EOSError(errno, "Cannot write " + temp);
    }
    fd = -1;
    if (rename(temp.c_str(), path.c_str()) != 0) throw EOSError(errno, "Cannot replace " + path);
  } catch (...) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    throw;
  }
}

std::string ReadWholeFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EOSError(errno, "Cannot open " + path);
  std::string result;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      close(fd);
      throw EOSError(error, "Cannot read " + path);
    }
    if (n == 0) break;
    result.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return result;
}

void CopyFileKeepingMode(const std::string& from, const std::string& to) {
  struct stat st;
  if (stat(from.c_str(), &st) != 0) throw EOSError(errno, "Cannot open " + from);
  std::string contents = ReadWholeFile(from);
  int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
  if (fd < 0) throw EOSError(errno, "Cannot create " + to);
  try {
    WriteAll(fd, contents.data(), contents.size(), to);
  } catch (...) {
    close(fd);
    throw;
  }
  fchmod(fd, st.st_mode & 07777);
  close(fd);
}
