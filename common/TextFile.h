#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program's small data files, read and replaced whole. Plain POSIX: a
// data file is a regular file (or a link to one); anything else found under
// its name is reported, never read from and never replaced.

// More than any data file of ours ever holds (they are a few hundred bytes),
// small enough that a wrong file cannot exhaust memory.
inline constexpr std::size_t TextFileSizeLimit = 64 * 1024;

// The bytes of the file at path. std::nullopt when there is no such file.
// InOutError, naming the file and the cause in words, when the name is taken
// by something that is not a regular file (a directory, a FIFO, a device, a
// link that leads nowhere), when the file is larger than limit, or when it
// cannot be opened or read. Never blocks on a FIFO.
std::optional<std::string> ReadTextFile(const std::string& path, std::size_t limit = TextFileSizeLimit);

// Replaces the file at path with bytes, all or nothing: the bytes go to a
// temporary file "<name>.XXXXXX" beside the file, are flushed to the disk and
// the temporary file is renamed over the file. When path is a link to a
// regular file, the link's target is replaced and the link kept. Something
// at path that is not a regular file is never replaced. On failure the
// temporary file is removed, the previous file stays as it was, and
// InOutError names the file and the cause ("No space left on device").
void WriteTextFile(const std::string& path, std::string_view bytes);

// True for the name of a temporary file WriteTextFile makes for a file called
// name: name, '.', then six letters or digits.
bool IsTemporaryNameOf(std::string_view candidate, std::string_view name);

// Removes from directory the regular files left behind by interrupted writes
// of the files called names (see IsTemporaryNameOf). Returns the names it
// removed. A file another process holds a lock on (flock) is a write still
// in progress and stays. A directory that cannot be listed removes nothing; errors are not
// raised, since a stale temporary file harms nobody.
std::vector<std::string> RemoveStaleTemporaryFiles(const std::string& directory,
                                                   const std::vector<std::string>& names);
