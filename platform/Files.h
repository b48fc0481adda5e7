// Files: the program's own folder, the search for data files, and writes that
// replace a file whole or not at all.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Folder of the running executable, with a trailing '/'.
std::string ProgramFolder();

// Full path of the running executable.
std::string ProgramPath();

// True when files can be made in the folder: the system grants writing and the folder
// has a write bit (a folder made read-only counts as such even for root).
bool FolderWritable(const std::string& folder);

// The folder that keeps the results, summary and challenge files, with a trailing
// '/': programFolder when it is writable, else the user's data folder,
// $XDG_DATA_HOME/quillbar-vu/ (an absolute XDG_DATA_HOME only), else
// $HOME/.local/share/quillbar-vu/, made when missing. Raises an error when neither
// variable gives a folder or the folder cannot be made.
std::string DataFolderFor(const std::string& programFolder);

// DataFolderFor the running program's folder.
std::string DataFolder();

// Maps the Windows drive root "c:\" (any case) at the start of a name to "/", and
// backslashes to slashes.
std::string NormaliseWindowsPath(const std::string& name);

// A name with a folder is returned as it is (after normalising); a bare name is looked
// for in the program's folder, the installed program's data folder (share/quillbar-vu
// beside bin/), the current folder, then the folders of PATH. Returns the first
// existing entry of any kind (the reader refuses what is not a regular file, so a
// pipe or a folder of that name is named, not passed over), or the empty string.
std::string SearchDataFile(const std::string& name);

// A regular file, after following links.
bool FileExists(const std::string& path);

// Anything at all, after following links: a file, a folder, a pipe, a device.
bool PathExists(const std::string& path);

// The file that path finally names: symbolic links are followed (a relative link
// against its own folder), the last one may name a file that does not exist yet.
// A link in a sticky folder that others may write is followed only when it belongs to
// the user, to root or to the folder's owner, as the kernel would; otherwise an error
// "<path> is a link owned by another user" is raised.
std::string ResolveSymbolicLinks(const std::string& path);

// Writes contents to a temporary file beside the file that path resolves to and
// renames it over that file, so that a link keeps pointing at the new contents. Only a
// regular file (or none) is replaced: a folder, device or FIFO is refused. The new file
// keeps the old one's mode and, where the system allows, its owner; a new file gets
// the mode the umask leaves of 0666. Temporaries that an ended process of this program
// left beside the file are removed first. On any failure the old file stays as it was,
// the temporary is removed and an error naming path is raised.
void ReplaceFileAtomically(const std::string& path, const std::string& contents);

// Takes the next piece of a file's contents.
using TTextSink = std::function<void(std::string_view)>;

// The same, for contents too large to hold at once: produce hands them to its sink
// piece by piece; they are written as they come.
void ReplaceFileAtomically(const std::string& path, const std::function<void(const TTextSink&)>& produce);

// Which file a path resolves to, its length and when it last changed. Two equal
// identities taken under the file's lock mean that nobody wrote it in between, as far
// as the file system's clock tells; a replaced file is another file.
struct TFileIdentity {
  std::uint64_t Device = 0, Inode = 0, Size = 0;
  std::int64_t Modified = 0, Changed = 0;  // ns since the epoch
  bool operator==(const TFileIdentity&) const = default;
};

// The identity of the file that path resolves to; nothing when there is none.
std::optional<TFileIdentity> FileIdentityOf(const std::string& path);

// Reads the file piece by piece, a MiB at a time, handing each to take, and returns the
// identity of the file it read. Raises an error when the file cannot be read.
TFileIdentity ReadFileInPieces(const std::string& path, const TTextSink& take);

// The last byte of the file that path resolves to; nothing for an empty or missing file.
std::optional<char> LastByteOf(const std::string& path);

// Writes text at the end of the file that path resolves to, in one write, after the
// same checks as ReplaceFileAtomically (a missing file is made with the mode the umask
// leaves of 0666). On failure the file is cut back to its old length and an error
// naming path is raised. Returns the file's identity after the write.
TFileIdentity AppendToFile(const std::string& path, std::string_view text);

// Removes the temporaries that ended processes of this program left in folder (with
// its trailing '/') for any file: those of files that are never written again.
void RemoveStaleTemporariesIn(const std::string& folder);

// Empty when ReplaceFileAtomically can replace path: its folder can be written and the
// file is either missing or a readable regular file. Otherwise the reason, naming path.
std::string WhyFileCannotBeReplaced(const std::string& path);

// Reads a whole file; raises an error when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Copies a file whole or not at all, keeping its permission bits; raises an error on
// failure, leaving no partial copy.
void CopyFileKeepingMode(const std::string& from, const std::string& to);

// Writes beyond the file-size limit fail with their error instead of ending the process.
void IgnoreFileSizeSignal();

// An exclusive lock that every process changing the same file takes: flock on
// "<file>.lock" beside the file that path resolves to. The constructor waits for
// another holder; the lock is released with the object (or when the process ends).
class TFileLock {
 public:
  explicit TFileLock(const std::string& path);
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

 private:
  int fd_;
};
