#pragma once
// Writing a whole file so that it is never left half written, and a new file that must not exist
// yet. Setup files, transcripts, differences and backups are all written here.

#include <filesystem>
#include <string>
#include <string_view>

namespace strandix {

enum class FileStatus {
  Done,
  RefusedBusy,  // a device job runs; nothing was read, and on Save the target was not touched
  Failed,       // the file could not be opened, read or written; see FileResult::error
  NotASetupFile,  // Open: no line of the file would be read; FileResult::error says why
};

struct FileResult {
  FileStatus status = FileStatus::Done;
  std::string error;  // the system's reason for Failed, e.g. "No space left on device"
  int systemError = 0;  // its errno, where the system gave one
  explicit operator bool() const { return status == FileStatus::Done; }
};

// What an existing regular file's permissions become when it is replaced.
enum class ReplacedMode {
  Kept,       // as they were (a setup file)
  OwnerOnly,  // readable and writable by its owner only (a transcript)
};

// Writes content to path. A regular file or a name that does not exist yet is never left half
// written: the content goes to a temporary file in the same folder (readable by its owner only,
// removed again when the process is interrupted), is flushed to the disk and only then renamed
// over the target. A new file is readable by its owner only; an existing one keeps its owner and
// group where the system allows, and its permissions as mode says. An existing file is replaced
// only when this user may write it as it is (the system's own check, as cp applies it: a
// read-only file, or another user's file that is not writable for this user, is refused with
// "Permission denied" and left as it was; root may write any file). A symbolic link keeps
// pointing at the file it names, which is replaced, or created when it does not exist yet. A
// character device, FIFO or socket is written directly and stays what it is. A directory or any
// other kind of node is refused (Failed, with the reason).
FileResult ReplaceFileContent(const std::filesystem::path& path, std::string_view content,
                              ReplacedMode mode = ReplacedMode::Kept);

// Writes text into a file that must not exist yet (neither an existing file nor a planted
// symbolic link is written), readable by its owner only and complete on the disk before it
// returns; what was written is removed when it cannot be completed or the process is
// interrupted. An existing name fails with EEXIST in systemError.
FileResult WriteNewFile(const std::filesystem::path& path, std::string_view text);

}  // namespace strandix
