#pragma once
// Crash-safe replacement of a file a person keeps (settings, generated schema, ...). The bytes go
// to a uniquely named temporary file beside the target (".<name>.tmp-XXXXXX"), which is synced
// and renamed over the target; then the folder is synced. A crash at any instant leaves either
// the old file or the new one, whole. Stands on std and POSIX only.
#include <filesystem>
#include <string>
#include <string_view>

namespace hl {

struct SafeWriteOptions {
  // When not empty, the file being replaced first takes this name (same folder), so the target
  // and the backup are each always a complete file.
  std::filesystem::path backup;
};

// Creates the target's folder if needed. False with `error` (what failed, with the reason) when
// the file could not be written; the old file is then untouched and no temporary file is left.
bool WriteFileSafely(const std::filesystem::path& path, std::string_view bytes, std::string& error,
                     const SafeWriteOptions& options = {});

// The file-system steps of a safe write and of reading a settings file. A hook, set by tests,
// is called before each one: it may kill the process there (crash tests), or return an errno
// that fails the step as the system would (faults a test cannot make for real, such as a
// permission denied to root). Null: no hook, the default.
enum class IoStep { Open, Read, Write, Fsync, Link, Rename };
using IoHook = int (*)(IoStep step, const char* path);
void SetIoHook(IoHook hook);
// 0 to go on, or the errno the step fails with (and errno is set to it).
int IoHookCheck(IoStep step, const char* path);

// Removes the temporary files a writer killed mid-write left beside `path`; nothing else uses
// their names.
void RemoveStaleTempFiles(const std::filesystem::path& path);

}  // namespace hl
