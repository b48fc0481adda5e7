// Files: the program's own folder, the search for data files, and writes that
// replace a file whole or not at all.
#pragma once
#include <string>

// Folder of the running executable, with a trailing '/'.
std::string ProgramFolder();

// Full path of the running executable.
std::string ProgramPath();

// Maps the Windows drive root "c:\" (any case) at the start of a name to "/", and
// backslashes to slashes.
std::string NormaliseWindowsPath(const std::string& name);

// A name with a folder is returned as it is (after normalising); a bare name is looked
// for in the program's folder, the current folder, then the folders of PATH. Returns
// the first existing file, or the empty string.
std::string SearchDataFile(const std::string& name);

bool FileExists(const std::string& path);

// Writes contents to a temporary file in the same folder and renames it over path;
// on any failure the old file stays as it was and an error is raised.
void ReplaceFileAtomically(const std::string& path, const std::string& contents);

// Reads a whole file; raises an error when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Copies a file, keeping its permission bits; raises an error on failure.
void CopyFileKeepingMode(const std::string& from, const std::string& to);
