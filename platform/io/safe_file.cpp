/*
 * Replaces a file so that a crash leaves either the old contents or the new. The bytes go to a
 * temporary file in the same folder, which is synced; the old file is kept as a backup if asked;
 * then a rename puts the new file in place and the folder is synced. Failures come back as false
 * with a message. A hook can make chosen write, sync, link and rename steps fail, and a separate
 * call removes leftover temporary files.
 */
#include "platform/io/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace hl {

namespace {
std::atomic<IoHook> gHook{nullptr};
}  // namespace

void SetIoHook(IoHook hook) { gHook.store(hook); }

// Returns 0 when the step may go on. Otherwise errno holds the hook's code, so callers handle it
// just like a failed system call.
int IoHookCheck(IoStep step, const char* path) {
  IoHook hook = gHook.load(std::memory_order_relaxed);
  if (!hook) return 0;
  const int e = hook(step, path);
  if (e != 0) errno = e;
  return e;
}

namespace {

namespace fs = std::filesystem;

std::string ErrnoText(int e) { return std::generic_category().message(e); }

// "<what> <subject>: <reason>", built by appending (GCC 12 warns falsely on chained +).
std::string Failure(std::string_view what, std::string_view subject, std::string_view reason) {
  std::string s(what);
  s.append(" ").append(subject).append(": ").append(reason);
  return s;
}

// For "save.json" this is ".save.json.tmp-". RemoveStaleTempFiles matches on the same prefix, so a
// change here affects both creation and cleanup.
std::string TempPrefix(const fs::path& path) {
  std::string s(".");
  s.append(path.filename().string()).append(".tmp-");
  return s;
}

std::string TempTemplate(const fs::path& path) {
  std::string s = (path.parent_path() / TempPrefix(path)).string();
  s.append("XXXXXX");
  return s;
}

bool WriteAll(int fd, std::string_view bytes, const std::string& name) {
  std::size_t done = 0;
  // write may take fewer bytes than asked, so each pass continues after what was written. On
  // false, errno still holds the reason for the caller.
  while (done < bytes.size()) {
    if (IoHookCheck(IoStep::Write, name.c_str())) return false;
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(const fs::path& path, std::string& bytes, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = Failure("reading", path.string(), ErrnoText(errno));
    return false;
  }
  bytes.clear();
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = Failure("reading", path.string(), ErrnoText(errno));
      ::close(fd);
      return false;
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

// Creates a fresh uniquely named file beside `path` holding `bytes`, synced to disk.
bool WriteTemp(const fs::path& path, std::string_view bytes, fs::path& tmp, std::string& error) {
  std::string name = TempTemplate(path);
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Failure("creating a temporary file in", path.parent_path().string(), ErrnoText(errno));
    return false;
  }
  tmp = name;
  bool ok = WriteAll(fd, bytes, name) && !IoHookCheck(IoStep::Fsync, name.c_str()) && ::fsync(fd) == 0;
  // Saved before close, which may overwrite errno. A close error counts only when everything
  // before it succeeded, so the first failure is the one reported.
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    error = Failure("writing", name, ErrnoText(err));
    ::unlink(name.c_str());
    tmp.clear();
  }
  return ok;
}

// Makes a finished rename durable: the new directory entry belongs to the folder, not to the file
// that was synced.
bool SyncFolder(const fs::path& folder, std::string& error) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = Failure("opening folder", folder.string(), ErrnoText(errno));
    return false;
  }
  bool ok = !IoHookCheck(IoStep::Fsync, folder.c_str()) && ::fsync(fd) == 0;
  int err = errno;
  ::close(fd);
  // Some file systems cannot sync a folder; the renames are still in order there.
  if (!ok && err != EINVAL && err != ENOTSUP) {
    error = Failure("syncing folder", folder.string(), ErrnoText(err));
    return false;
  }
  return true;
}

// ENOTSUP and EOPNOTSUPP are one value on Linux, not everywhere.
// NOLINTBEGIN(misc-redundant-expression)
bool LinkUnsupported(int e) {
  // Errors after which a plain copy can still work, so SecondName copies instead of failing.
  return e == EPERM || e == ENOTSUP || e == EOPNOTSUPP || e == EXDEV || e == EMLINK || e == ENOSYS;
}
// NOLINTEND(misc-redundant-expression)

// Gives the current target a second, temporary name in its folder: a hard link where the file
// system has them, else a synced copy.
bool SecondName(const fs::path& target, fs::path& second, std::string& error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TempTemplate(target);
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
      error = Failure("creating a temporary file in", target.parent_path().string(), ErrnoText(errno));
      return false;
    }
    ::close(fd);
    ::unlink(name.c_str());  // only the unique name is wanted; link() below claims it
    if (!IoHookCheck(IoStep::Link, name.c_str()) && ::link(target.c_str(), name.c_str()) == 0) {
      second = name;
      return true;
    }
    // Something else took the name between unlink and link; try a new one.
    if (errno == EEXIST) continue;
    if (!LinkUnsupported(errno)) {
      error = Failure("linking " + target.string() + " to", name, ErrnoText(errno));
      return false;
    }
    std::string bytes;
    if (!ReadAll(target, bytes, error)) return false;
    return WriteTemp(target, bytes, second, error);
  }
  error = "no free temporary name in " + target.parent_path().string();
  return false;
}

}  // namespace

bool WriteFileSafely(const fs::path& path, std::string_view bytes, std::string& error,
                     const SafeWriteOptions& options) {
  // A bare file name has no parent; "." gives the folder sync a path it can open.
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  const fs::path target = folder / path.filename();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = Failure("creating folder", folder.string(), ec.message());
    return false;
  }
  fs::path tmp;
  // The new bytes are complete and synced before the existing file or its backup is touched.
  if (!WriteTemp(target, bytes, tmp, error)) return false;
  const auto abandon = [&](std::string what) {
    ::unlink(tmp.c_str());
    error = std::move(what);
    return false;
  };

  // Order matters for a crash at any instant: the backup takes the old file under its own name
  // first, so the target and the backup are each always a complete file.
  if (!options.backup.empty()) {
    // lstat does not follow a symbolic link, so a link at the target counts as present. With no
    // target (ENOENT) there is nothing to back up, and an earlier backup stays as it is.
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
      fs::path second;
      std::string why;
      if (!SecondName(target, second, why)) return abandon(why);
      if (IoHookCheck(IoStep::Rename, options.backup.c_str()) ||
          ::rename(second.c_str(), options.backup.c_str()) != 0) {
        int err = errno;
        ::unlink(second.c_str());
        return abandon(Failure("keeping the backup", options.backup.string(), ErrnoText(err)));
      }
    } else if (errno != ENOENT) {
      return abandon(Failure("checking", target.string(), ErrnoText(errno)));
    }
  }
  if (IoHookCheck(IoStep::Rename, target.c_str()) || ::rename(tmp.c_str(), target.c_str()) != 0)
    return abandon(Failure("renaming", tmp.string() + " over it", ErrnoText(errno)));
  // The new file is already in place here, so false from the sync does not mean the old contents
  // are back.
  return SyncFolder(folder, error);
}

void RemoveStaleTempFiles(const fs::path& path) {
  const std::string prefix = TempPrefix(path);
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Six characters follow the prefix: for "save.json" the prefix is 15 long, so only names of 21
    // match. A temporary file still being written matches too, so no write to this path may be
    // running.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::error_code typeEc;
    if (it->symlink_status(typeEc).type() != fs::file_type::regular) continue;
    ::unlink(it->path().c_str());
  }
}

}  // namespace hl
