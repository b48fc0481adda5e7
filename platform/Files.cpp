#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "BuildConstants.h"
#include "platform/Errors.h"

std::string ProgramPath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0) throw EOSError(errno, "readlink(/proc/self/exe)");
  // A path that fills the buffer may have been cut.
  if (static_cast<std::size_t>(n) == sizeof buffer)
    throw EQuillbarError("The program's path is longer than " + std::to_string(PATH_MAX - 1) + " bytes");
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string ProgramFolder() {
  std::string path = ProgramPath();
  return path.substr(0, path.rfind('/') + 1);
}

bool FolderWritable(const std::string& folder) {
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
         access(folder.c_str(), W_OK) == 0;
}

namespace {

// Makes each missing folder of path (which ends in '/'), private to the user as the
// data-folder convention asks.
void MakeFolders(const std::string& path) {
  // Starting at 1 skips the root's slash: "/a/b/" makes "/a", then "/a/b".
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw EOSError(errno, "mkdir " + folder);
  }
  struct stat st;
  // mkdir also reports EEXIST when the name belongs to something other than a folder; this catches
  // that case.
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw EOSError(ENOTDIR, path);
}

}  // namespace

std::string DataFolderFor(const std::string& programFolder) {
  if (FolderWritable(programFolder)) return programFolder;
  std::string base;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome != nullptr && dataHome[0] == '/') base = dataHome;
  else if (home != nullptr && home[0] == '/') base = std::string(home) + "/.local/share";
  else
    throw EQuillbarError("The program's folder " + programFolder +
                         " is not writable, and neither XDG_DATA_HOME nor HOME names a data folder");
  // Both branches above leave base starting with '/', so back() has a character to read.
  if (base.back() != '/') base += '/';
  const std::string folder = base + "quillbar-vu/";
  MakeFolders(folder);
  return folder;
}

std::string DataFolder() { return DataFolderFor(ProgramFolder()); }

std::string NormaliseWindowsPath(const std::string& name) {
  std::string result = name;
  // "C:\data\x.txt" becomes "/data\x.txt" here and "/data/x.txt" after the loop. Another drive
  // letter stays: "d:\a" becomes "d:/a".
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

bool PathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string SearchDataFile(const std::string& name) {
  std::string normalised = NormaliseWindowsPath(name);
  if (normalised.empty()) return {};
  if (normalised.find('/') != std::string::npos) return PathExists(normalised) ? normalised : "";
  std::string candidate = ProgramFolder() + normalised;
  if (PathExists(candidate)) return candidate;
  candidate = ProgramFolder() + QB_INSTALLED_DATA_FROM_BIN + normalised;
  if (PathExists(candidate)) return candidate;
  if (PathExists(normalised)) return normalised;
  if (const char* path = std::getenv("PATH")) {
    std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
      std::size_t end = folders.find(':', start);
      if (end == std::string::npos) end = folders.size();
      std::string folder = folders.substr(start, end - start);
      if (!folder.empty()) {
        candidate = folder + "/" + normalised;
        if (PathExists(candidate)) return candidate;
      }
      start = end + 1;
    }
  }
  return {};
}

namespace {

// write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated.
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

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process's umask as the kernel reports it; reading it with umask() would change
// it for a moment under every thread.
mode_t CurrentUmask() {
  try {
    const std::string status = ReadWholeFile("/proc/self/status");
    const std::size_t at = status.find("\nUmask:");
    // The 7 skips "\nUmask:"; strtoul passes over the white space that follows and reads the
    // digits as octal.
    if (at != std::string::npos) return static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8));
  } catch (const std::exception&) {
  }
  // Used when the status file cannot be read or has no such line.
  return 022;
}

// ---- Temporaries: "<name>.tmp<pid>.XXXXXX" beside the file ----

std::string TemporaryPrefix(const std::string& target) { return NameOf(target) + ".tmp"; }

// A temporary is stale when the process that made it has ended; one of the older form
// without a process number ("<name>.tmpXXXXXX") when it is an hour old.
bool IsStaleTemporary(const std::string& rest, const struct stat& st) {
  // rest is what follows ".tmp". "1234.Ab3dE9" has its dot at 4 and length 11, which is dot + 7;
  // "Ab3dE9" is the older form. Names of another shape are left alone.
  const std::size_t dot = rest.find('.');
  if (dot == std::string::npos)
    return rest.size() == 6 && st.st_mtime + 3600 < time(nullptr);
  if (dot == 0 || rest.size() != dot + 7) return false;
  for (std::size_t i = 0; i < dot; ++i)
    if (rest[i] < '0' || rest[i] > '9') return false;
  const long pid = std::strtol(rest.c_str(), nullptr, 10);
  // Signal 0 delivers nothing and only tests for the process. Failure with EPERM means that it
  // exists under another user, so only ESRCH counts as ended. A process number in use again keeps
  // the file for now.
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the stale temporaries of folder whose names start with prefix (folder ends
// in '/'); an empty prefix stands for any file's temporaries.
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    std::size_t start;  // where the part after "<name>.tmp" begins
    if (prefix.empty()) {
      const std::size_t at = name.rfind(".tmp");
      if (at == std::string::npos || at == 0) continue;
      start = at + 4;
    } else {
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      start = prefix.size();
    }
    struct stat st;
    const std::string path = folder + name;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
    if (IsStaleTemporary(name.substr(start), st)) unlink(path.c_str());
  }
  closedir(dir);
}

// Refuses what is not a regular file; fills st and returns true when the file exists.
bool StatReplaceTarget(const std::string& target, const std::string& path, struct stat& st) {
  // The target has already been resolved, so a link still found here, as in a cycle, is refused as
  // not a regular file.
  if (lstat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    throw EOSError(errno, "Cannot replace " + path);
  }
  if (!S_ISREG(st.st_mode)) throw EQuillbarError("Cannot replace " + path + ": not a regular file");
  return true;
}

// Gathers the pieces of a file's contents into writes of a MiB.
class TBufferedWrite {
 public:
  TBufferedWrite(int fd, const std::string& path) : fd_(fd), path_(path) { buffer_.reserve(Capacity); }
  void Add(std::string_view piece) {
    if (buffer_.size() + piece.size() > Capacity) Flush();
    if (piece.size() >= Capacity) WriteAll(fd_, piece.data(), piece.size(), path_);
    else buffer_.append(piece);
  }
  void Flush() {
    WriteAll(fd_, buffer_.data(), buffer_.size(), path_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t Capacity = 1 << 20;
  int fd_;
  const std::string& path_;
  std::string buffer_;
};

// The rename lives in the folder's own blocks: until they are on disk, a power loss can
// bring back the old file. A folder the user may write but not read cannot be opened
// to sync, and a file system that cannot sync a folder (EINVAL) has nothing to sync.
void SyncFolderOf(const std::string& target, const std::string& path) {
  const int folder = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 && errno == EACCES) return;
  if (folder < 0) throw EOSError(errno, "Cannot write " + path);
  const int synced = fsync(folder);
  const int error = errno;
  close(folder);
  if (synced != 0 && error != EINVAL) throw EOSError(error, "Cannot write " + path);
}

// mode: the permission bits of the new file, or -1 to keep the old file's.
void ReplaceFile(const std::string& path, const std::function<void(const TTextSink&)>& produce, int mode) {
  const std::string target = ResolveSymbolicLinks(path);
  struct stat old;
  const bool exists = StatReplaceTarget(target, path, old);
  RemoveStaleTemporaries(FolderOf(target), TemporaryPrefix(target));
  std::string temp = FolderOf(target) + TemporaryPrefix(target) + std::to_string(getpid()) + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throw EOSError(errno, "Cannot create " + path);
  try {
    TBufferedWrite write(fd, path);
    produce([&](std::string_view piece) { write.Add(piece); });
    write.Flush();
    if (fsync(fd) != 0) throw EOSError(errno, "Cannot write " + path);
    const mode_t bits = mode >= 0 ? static_cast<mode_t>(mode) : exists ? old.st_mode & 07777 : 0666 & ~CurrentUmask();
    if (exists && (old.st_uid != geteuid() || old.st_gid != getegid()))
      (void)!fchown(fd, old.st_uid, old.st_gid);  // only as far as the system allows
    if (fchmod(fd, bits) != 0) throw EOSError(errno, "Cannot write " + path);
    const int closing = fd;
    fd = -1;
    if (close(closing) != 0) throw EOSError(errno, "Cannot write " + path);
    if (rename(temp.c_str(), target.c_str()) != 0) throw EOSError(errno, "Cannot replace " + path);
  } catch (...) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    throw;
  }
  SyncFolderOf(target, path);
}

}  // namespace

namespace {

// The kernel's rule for links in sticky folders that others may write (fs.protected_symlinks),
// which a program resolving the link itself would bypass: such a link is followed only
// when it belongs to the user, to root or to the folder's owner.
void CheckLinkMayBeFollowed(const std::string& link, const std::string& path) {
  struct stat own, folder;
  if (lstat(link.c_str(), &own) != 0 || stat(FolderOf(link).c_str(), &folder) != 0) return;
  const bool sticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  if (sticky && own.st_uid != geteuid() && own.st_uid != 0 && own.st_uid != folder.st_uid)
    throw EQuillbarError(path + " is a link owned by another user");
}

}  // namespace

std::string ResolveSymbolicLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    char buffer[PATH_MAX];
    const ssize_t n = readlink(current.c_str(), buffer, sizeof buffer);
    if (n <= 0) return current;
    CheckLinkMayBeFollowed(current, path);
    // A target that fills the buffer may have been cut; a longer path names no file.
    const std::string tooLong =
        path + ": the link leads to a path longer than " + std::to_string(PATH_MAX - 1) + " bytes";
    if (static_cast<std::size_t>(n) == sizeof buffer) throw EQuillbarError(tooLong);
    const std::string link(buffer, static_cast<std::size_t>(n));
    current = link[0] == '/' ? link : FolderOf(current) + link;
    if (current.size() >= PATH_MAX) throw EQuillbarError(tooLong);
  }
  return current;
}

void ReplaceFileAtomically(const std::string& path, const std::string& contents) {
  ReplaceFile(path, [&](const TTextSink& sink) { sink(contents); }, -1);
}

void ReplaceFileAtomically(const std::string& path, const std::function<void(const TTextSink&)>& produce) {
  ReplaceFile(path, produce, -1);
}

namespace {

TFileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

}  // namespace

std::optional<TFileIdentity> FileIdentityOf(const std::string& path) {
  struct stat st;
  if (stat(ResolveSymbolicLinks(path).c_str(), &st) != 0) return std::nullopt;
  return IdentityOf(st);
}

TFileIdentity ReadFileInPieces(const std::string& path, const TTextSink& take) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EOSError(errno, "Cannot open " + path);
  struct TClose {
    int fd;
    ~TClose() { close(fd); }
  } closing{fd};
  struct stat st;
  if (fstat(fd, &st) != 0) throw EOSError(errno, "Cannot read " + path);
  // Pieces of at most 1 MiB; a small file is read in one piece of its own size.
  const std::size_t whole = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 1;
  std::string buffer(std::clamp<std::size_t>(whole, 4096, std::size_t{1} << 20), '\0');
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EOSError(errno, "Cannot read " + path);
    }
    if (n == 0) break;
    take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  return IdentityOf(st);
}

std::optional<char> LastByteOf(const std::string& path) {
  const int fd = open(ResolveSymbolicLinks(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  char last = 0;
  const bool read = fstat(fd, &st) == 0 && st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) == 1;
  close(fd);
  return read ? std::optional<char>(last) : std::nullopt;
}

TFileIdentity AppendToFile(const std::string& path, std::string_view text) {
  const std::string target = ResolveSymbolicLinks(path);
  struct stat st;
  const bool exists = StatReplaceTarget(target, path, st);
  RemoveStaleTemporaries(FolderOf(target), TemporaryPrefix(target));
  // No link may take the place of the file between the check and the open.
  const int fd = open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throw EOSError(errno, "Cannot write " + path);
  struct TClose {
    int fd;
    ~TClose() { close(fd); }
  } closing{fd};
  if (fstat(fd, &st) != 0) throw EOSError(errno, "Cannot write " + path);
  if (!S_ISREG(st.st_mode)) throw EQuillbarError("Cannot replace " + path + ": not a regular file");
  const off_t oldSize = exists ? st.st_size : 0;
  try {
    WriteAll(fd, text.data(), text.size(), path);
    if (fsync(fd) != 0) throw EOSError(errno, "Cannot write " + path);
  } catch (...) {
    (void)!ftruncate(fd, oldSize);
    throw;
  }
  if (fstat(fd, &st) != 0) throw EOSError(errno, "Cannot write " + path);
  if (!exists) SyncFolderOf(target, path);  // the new file's name
  return IdentityOf(st);
}

void RemoveStaleTemporariesIn(const std::string& folder) { RemoveStaleTemporaries(folder, ""); }

std::string WhyFileCannotBeReplaced(const std::string& path) {
  const std::string target = ResolveSymbolicLinks(path);
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
    if (access(target.c_str(), R_OK) != 0) return "Cannot read " + path + ": " + SysErrorMessage(errno);
  }
  const std::string folder = FolderOf(target);
  // Making the temporary and renaming it change the folder's entries, so the folder's permissions
  // count here, not the write bits of the file.
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    return "Cannot write into the folder " + folder + ": " + SysErrorMessage(errno);
  return {};
}

std::string ReadWholeFile(const std::string& path) {
  std::string result;
  ReadFileInPieces(path, [&result](std::string_view piece) { result.append(piece); });
  return result;
}

void CopyFileKeepingMode(const std::string& from, const std::string& to) {
  struct stat st;
  if (stat(from.c_str(), &st) != 0) throw EOSError(errno, "Cannot open " + from);
  const std::string contents = ReadWholeFile(from);
  ReplaceFile(to, [&](const TTextSink& sink) { sink(contents); }, static_cast<int>(st.st_mode & 07777));
}

// The setting holds for the whole process; write then fails with EFBIG, which WriteAll raises as
// an EOSError.
void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

// ---- The lock beside a shared file ----

TFileLock::TFileLock(const std::string& path) {
  // Links are resolved first, so that processes reaching one file through different links meet at
  // the same lock file.
  const std::string lockPath = ResolveSymbolicLinks(path) + ".lock";
  fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) throw EOSError(errno, "Cannot lock " + path + " (" + lockPath + ")");
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    // The destructor does not run for an object whose constructor throws, so the descriptor is
    // closed here.
    close(fd_);
    throw EOSError(error, "Cannot lock " + path + " (" + lockPath + ")");
  }
}

// Closing releases the lock. The lock file stays: removing it could let two processes hold locks
// on different files of the same name.
TFileLock::~TFileLock() { close(fd_); }
