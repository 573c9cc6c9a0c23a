#pragma once
// Writing a small file so that no crash, kill or power loss ever leaves it
// damaged, empty or with a temporary file beside it for good.
#include <filesystem>
#include <string>

// How ReplaceFileSafely makes its new file.
enum class NewFileKind {
  Unnamed,  // unnamed (O_TMPFILE) while it is written, where the file system allows
  Named,    // under a temporary name from the start (the fallback, chosen by tests)
};

// Replaces the file at path by data, making the folder when needed. The new
// file is written and flushed to disk before it takes the old one's place
// by a rename, and the folder is flushed after, so a reader (or a restart
// after a crash) finds the old file or the new one, whole. The new file
// gets the old one's permission bits, or 0666 less the umask.
//
// While it is written the new file has no name at all where the file system
// allows it (kill the program then and nothing is left); it is given the
// temporary name ".<file name>.XXXXXX" only for the moment before the
// rename. Temporary files of that name whose writer is gone (a program
// killed at that moment, or while writing on a file system without unnamed
// files) are removed first: a writer holds a lock on its temporary file
// while it lives. Returns false, leaving the old file as it was, when the
// file cannot be written; errno then tells why.
bool ReplaceFileSafely(const std::filesystem::path& path, const std::string& data,
                       NewFileKind kind = NewFileKind::Unnamed);

// Removes the temporary files ".<fileName>.XXXXXX" in folder that no living
// writer holds; files of other names and temporary files being written are
// left alone.
void RemoveStaleTemporaryFiles(const std::filesystem::path& folder, const std::string& fileName);

// Whether a file at path may be replaced: true when there is none, or when it
// is a file this process may open for writing and that keeps at least one
// write permission bit. A file whose owner has taken every write bit away
// (mode 0444) is thus kept even from root, as a read-only file is.
bool MayReplaceFile(const std::filesystem::path& path);
