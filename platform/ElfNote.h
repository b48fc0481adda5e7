// Notes of an ELF file: the owner-named, typed records of its note sections.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The descriptor of the first note with this owner name and type in the note
// sections of the file. Nothing when the file cannot be read, is no ELF file of this
// machine's byte order, is malformed, or has no such note.
std::optional<std::string> ReadElfNote(const std::string& path, const std::string& owner,
                                       std::uint32_t type);
