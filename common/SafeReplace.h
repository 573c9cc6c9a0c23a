#pragma once
// Writing a file whole: every file the programs write (settings, wall
// files, pictures, animations, saved logs, recordings when they are made)
// goes through here, so no crash, kill or power loss ever leaves it
// damaged, empty or with a temporary file beside it for good.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// How ReplaceFileSafely makes its new file.
enum class NewFileKind {
  Unnamed,  // unnamed (O_TMPFILE) while it is written, where the file system allows
  Named,    // under a temporary name from the start (the fallback, chosen by tests)
};

// Whether a write waits until the new file is on the disk.
enum class Flush {
  ToDisk,  // a power loss too leaves the old file or the new one (settings, saved files)
  None,    // a kill or crash does; for a file rewritten many times a second (snapshots)
};

// Replaces the file at path by data. The new file is written (and, with
// Flush::ToDisk, flushed to disk) before it takes the old one's place by a
// rename, and the folder is flushed after, so a reader (or a restart after
// a crash) finds the old file or the new one, whole. The new file gets the
// old one's permission bits, or 0666 less the umask.
//
// A folder is never made: a missing one fails with ENOENT (a caller that
// wants one makes it first). When path is a symbolic link (or a chain of
// them) the file it leads to is replaced, in its own folder, and the link
// stays as it is.
//
// While it is written the new file has no name at all where the file system
// allows it (kill the program then and nothing is left); it is given the
// temporary name ".<file name>.XXXXXX" only for the moment before the
// rename. Temporary files of that name whose writer is gone (a program
// killed at that moment, or while writing on a file system without unnamed
// files) are removed first: a writer holds a lock on its temporary file
// while it lives. Returns false, leaving the old file as it was, when the
// file cannot be written; errno then tells why.
bool ReplaceFileSafely(const std::filesystem::path& path, std::string_view data,
                       NewFileKind kind = NewFileKind::Unnamed, Flush flush = Flush::ToDisk);

// ReplaceFileSafely, for callers that report a failure: nothing when the
// file was written, else why not ("No such file or directory").
std::optional<std::string> WriteFileWhole(const std::filesystem::path& path, std::string_view data,
                                          Flush flush = Flush::ToDisk);

// The file that path leads to through symbolic links (path itself when it
// is none); a link that leads to no file yet gives the path it names. More
// than 40 links in a row (a loop) give nothing.
std::optional<std::filesystem::path> LinkTarget(const std::filesystem::path& path);

// Removes the temporary files ".<fileName>.XXXXXX" in folder that no living
// writer holds; files of other names and temporary files being written are
// left alone.
void RemoveStaleTemporaryFiles(const std::filesystem::path& folder, const std::string& fileName);

// Whether a file at path may be replaced: true when there is none, or when it
// is a file this process may open for writing and that keeps at least one
// write permission bit. A file whose owner has taken every write bit away
// (mode 0444) is thus kept even from root, as a read-only file is.
bool MayReplaceFile(const std::filesystem::path& path);
