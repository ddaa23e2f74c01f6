#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/state.h"

namespace plat {
namespace {

struct Drive {
  std::string Root;  // host directory, absolute, no trailing '/' (except "/")
  std::string Cwd;   // within the drive: components joined by '\', "" = root
};

std::array<Drive, 26> Drives;
int Cur_Drive = 3;
long long Write_Fail_After = -1;
Device_Error_Fn Device_Hook = nullptr;

std::string Start_Dir() {
  char buf[4096];
  if (getcwd(buf, sizeof buf)) return buf;
  return "/";
}

std::vector<std::string> Split(const std::string& s, bool Dos) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == '/' || (Dos && c == '\\')) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Applies "." and ".." lexically; ".." never climbs above the first element.
void Push_Parts(std::vector<std::string>& base, const std::vector<std::string>& parts) {
  for (const auto& p : parts) {
    if (p == ".") continue;
    if (p == "..") {
      if (!base.empty()) base.pop_back();
      continue;
    }
    base.push_back(p);
  }
}

std::string Normalize_Host(const std::string& abs) {
  std::vector<std::string> parts;
  Push_Parts(parts, Split(abs, false));
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// Joins Root and the parts, matching each existing component case-insensitively.
std::string Resolve(const std::string& Root, const std::vector<std::string>& parts) {
  std::string path = Root == "/" ? "" : Root;
  bool exists = true;
  for (const auto& p : parts) {
    std::string cand = path + "/" + p;
    struct stat st;
    if (exists && lstat(cand.c_str(), &st) != 0) {
      std::string found;
      if (DIR* d = opendir(path.empty() ? "/" : path.c_str())) {
        std::vector<std::string> names;
        while (dirent* e = readdir(d))
          if (strcasecmp(e->d_name, p.c_str()) == 0) names.emplace_back(e->d_name);
        closedir(d);
        std::sort(names.begin(), names.end());
        if (!names.empty()) found = names.front();
      }
      if (!found.empty()) {
        cand = path + "/" + found;
      } else {
        exists = false;
      }
    }
    path = cand;
  }
  return path.empty() ? "/" : path;
}

std::string Host_Cwd() {
  const Drive& d = Drives[Cur_Drive - 1];
  if (d.Root.empty()) return Start_Dir();
  return Resolve(d.Root, Split(d.Cwd, true));
}

void Reset() {
  Reset_Drives();
  Write_Fail_After = -1;
  Device_Hook = nullptr;
}
const bool Registered = Register_Reset(&Reset, 0);

int Letter_Index(char L) {
  L = static_cast<char>(std::toupper(static_cast<unsigned char>(L)));
  return (L >= 'A' && L <= 'Z') ? L - 'A' : -1;
}

}  // namespace

void Reset_Drives() {
  for (auto& d : Drives) d = Drive{};
  static const std::string start = Start_Dir();
  Drives['C' - 'A'].Root = Normalize_Host(start);
  Drives['Z' - 'A'].Root = "/";
  Cur_Drive = 3;
}

bool Set_Drive(char Letter, const std::string& Host_Root) {
  int i = Letter_Index(Letter);
  if (i < 0 || Host_Root.empty()) return false;
  std::string root = Host_Root[0] == '/' ? Host_Root : Start_Dir() + "/" + Host_Root;
  Drives[i].Root = Normalize_Host(root);
  Drives[i].Cwd.clear();
  return true;
}

void Clear_Drive(char Letter) {
  int i = Letter_Index(Letter);
  if (i >= 0) Drives[i] = Drive{};
}

std::string Drive_Root(char Letter) {
  int i = Letter_Index(Letter);
  return i < 0 ? std::string() : Drives[i].Root;
}

int Current_Drive() { return Cur_Drive; }

bool Set_Current_Drive(int Drive_No) {
  if (Drive_No < 1 || Drive_No > 26 || Drives[Drive_No - 1].Root.empty()) return false;
  Cur_Drive = Drive_No;
  return true;
}

std::string Current_Dir(int Drive_No) {
  if (Drive_No < 1 || Drive_No > 26) return "\\";
  return "\\" + Drives[Drive_No - 1].Cwd;
}

std::string Current_Dos_Dir() {
  return std::string(1, static_cast<char>('A' + Cur_Drive - 1)) + ":" + Current_Dir(Cur_Drive);
}

std::string Host_Path(const char* Path) {
  if (!Path) return {};
  std::string p = Path;
  if (p.find('/') != std::string::npos && !(p.size() >= 2 && p[1] == ':')) {
    // Host path: absolute, or relative to the current directory.
    std::string abs = p[0] == '/' ? p : Host_Cwd() + "/" + p;
    std::vector<std::string> parts;
    Push_Parts(parts, Split(abs, false));
    return Resolve("/", parts);
  }
  int drive = Cur_Drive;
  std::size_t pos = 0;
  if (p.size() >= 2 && p[1] == ':') {
    int i = Letter_Index(p[0]);
    if (i < 0) return {};
    drive = i + 1;
    pos = 2;
  }
  const Drive& d = Drives[drive - 1];
  if (d.Root.empty()) return {};
  std::string rest = p.substr(pos);
  std::vector<std::string> parts;
  if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) parts = Split(d.Cwd, true);
  Push_Parts(parts, Split(rest, true));
  return Resolve(d.Root, parts);
}

bool Dos_Name(const char* Name, char* Field, std::size_t Size) {
  if (!Name || !Field || Size == 0) return false;
  std::string n = Name;
  std::string out;
  if (n.find('/') != std::string::npos && !(n.size() >= 2 && n[1] == ':')) {
    std::string abs = Normalize_Host(n[0] == '/' ? n : Host_Cwd() + "/" + n);
    // The drive whose root is the longest prefix of the path (C: wins ties).
    int best = -1;
    std::size_t best_len = 0;
    for (int i = 0; i < 26; ++i) {
      const std::string& r = Drives[i].Root;
      if (r.empty()) continue;
      bool inside = r == "/" || abs == r || (abs.compare(0, r.size(), r) == 0 && abs[r.size()] == '/');
      std::size_t len = r == "/" ? 0 : r.size();
      if (inside && (best < 0 || len > best_len || (len == best_len && i == 2))) {
        best = i;
        best_len = len;
      }
    }
    if (best < 0) return false;
    std::string rel = abs.substr(best_len);
    std::replace(rel.begin(), rel.end(), '/', '\\');
    if (rel.empty()) rel = "\\";
    out = std::string(1, static_cast<char>('A' + best)) + ":" + rel;
  } else {
    out = n;
  }
  if (out.size() + 1 > Size) return false;
  // The whole field: zeros after the name, never what the buffer held.
  std::memset(Field, 0, Size);
  std::memcpy(Field, out.c_str(), out.size());
  return true;
}

bool Change_Dir(const char* Dos_Path) {
  if (!Dos_Path || !*Dos_Path) return false;
  std::string p = Dos_Path;
  int drive = Cur_Drive;
  std::size_t pos = 0;
  if (p.size() >= 2 && p[1] == ':') {
    int i = Letter_Index(p[0]);
    if (i < 0 || Drives[i].Root.empty()) return false;
    drive = i + 1;
    pos = 2;
  }
  Drive& d = Drives[drive - 1];
  if (d.Root.empty()) return false;
  std::string rest = p.substr(pos);
  std::vector<std::string> parts;
  if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) parts = Split(d.Cwd, true);
  Push_Parts(parts, Split(rest, true));
  std::string host = Resolve(d.Root, parts);
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Keep the names as they are spelt on disk.
  std::string rel = host.substr(d.Root == "/" ? 0 : d.Root.size());
  auto comps = Split(rel, false);
  std::string cwd;
  for (const auto& c : comps) cwd += (cwd.empty() ? "" : "\\") + c;
  d.Cwd = cwd;
  return true;
}

bool Is_Device_Error(int Err) {
  return Err == EIO || Err == ENXIO || Err == ENODEV || Err == EROFS || Err == ENOMEDIUM;
}

static void Report_Error(int Err) {
  if (Device_Hook && Is_Device_Error(Err)) Device_Hook(Err);
  errno = Err;
}

FILE* Dos_Fopen(const char* Path, const char* Mode) {
  std::string host = Host_Path(Path);
  if (host.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  std::string mode = Mode ? Mode : "rb";
  if (mode.find('b') == std::string::npos) mode += 'b';
  FILE* f = std::fopen(host.c_str(), mode.c_str());
  if (!f) Report_Error(errno);
  return f;
}

long long Free_Bytes(int Drive_No) {
  if (Drive_No < 1 || Drive_No > 26 || Drives[Drive_No - 1].Root.empty()) return -1;
  struct statvfs vf;
  if (statvfs(Drives[Drive_No - 1].Root.c_str(), &vf) != 0) return -1;
  return static_cast<long long>(vf.f_bavail) * static_cast<long long>(vf.f_frsize);
}

namespace {

const char TEMP_PREFIX[] = ".tev-save-";
constexpr std::size_t TEMP_PREFIX_LEN = sizeof TEMP_PREFIX - 1;

std::string Dir_Of(const std::string& Host) {
  std::size_t slash = Host.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : Host.substr(0, slash);
}

// The file a save to Host writes: symbolic links are followed to their
// target (which may not exist yet). 0, or the errno that refuses the save:
// EISDIR for a directory, EINVAL for anything else that is not a regular
// file (device, FIFO, socket), EACCES for a file that may not be written.
int Save_Target(const std::string& Host, std::string* Target, struct stat* St, bool* Exists) {
  std::string cur = Host;
  for (int hops = 0; hops < 40; ++hops) {
    if (lstat(cur.c_str(), St) != 0) {
      if (errno != ENOENT) return errno;
      *Target = cur;
      *Exists = false;
      return 0;
    }
    if (S_ISLNK(St->st_mode)) {
      char buf[4096];
      ssize_t n = readlink(cur.c_str(), buf, sizeof buf);
      if (n < 0) return errno;
      if (n == 0) return ENOENT;
      if (n == static_cast<ssize_t>(sizeof buf)) return ENAMETOOLONG;
      std::string link(buf, static_cast<std::size_t>(n));
      if (link[0] != '/') link = (Dir_Of(cur) == "/" ? "" : Dir_Of(cur)) + "/" + link;
      cur = link;
      continue;
    }
    if (S_ISDIR(St->st_mode)) return EISDIR;
    if (!S_ISREG(St->st_mode)) return EINVAL;
    // A file this process may not write, or what DOS would call read-only:
    // the owner's write bit off, which root's access() does not heed.
    if (faccessat(AT_FDCWD, cur.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    if (!(St->st_mode & S_IWUSR)) return EACCES;
    *Target = cur;
    *Exists = true;
    return 0;
  }
  return ELOOP;
}

bool Is_Temp_Name(const char* Name) {
  return std::strncmp(Name, TEMP_PREFIX, TEMP_PREFIX_LEN) == 0 && std::strlen(Name) == TEMP_PREFIX_LEN + 6;
}

// Removes the temporary files that saves of ours left in Dir when they were
// killed. A save holds an exclusive lock on its temporary file until it is
// renamed; a file of ours whose lock can be taken has no save behind it.
void Remove_Stale_Temps(const std::string& Dir) {
  DIR* d = opendir(Dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (Is_Temp_Name(e->d_name)) names.emplace_back(e->d_name);
  closedir(d);
  for (const auto& n : names) {
    std::string path = (Dir == "/" ? "" : Dir) + "/" + n;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat fst;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &fst) == 0 && lstat(path.c_str(), &st) == 0 &&
        fst.st_dev == st.st_dev && fst.st_ino == st.st_ino)
      unlink(path.c_str());
    close(fd);
  }
}

// A new temporary file in Dir, locked; its name in Name. -1 with errno on failure.
int Open_Temp(const std::string& Dir, std::vector<char>* Name) {
  std::string tmpl = (Dir == "/" ? "" : Dir) + "/" + TEMP_PREFIX + "XXXXXX";
  for (int tries = 0; tries < 8; ++tries) {
    Name->assign(tmpl.begin(), tmpl.end());
    Name->push_back('\0');
    int fd = mkostemp(Name->data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // A cleaner of another save may have taken the name before the lock:
    // keep the file only when the name is still ours.
    struct stat fst, st;
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &fst) == 0 && lstat(Name->data(), &st) == 0 &&
        fst.st_dev == st.st_dev && fst.st_ino == st.st_ino)
      return fd;
    close(fd);
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

long long Free_Bytes_At(const char* Path) {
  std::string host = Host_Path(Path);
  if (host.empty()) return -1;
  std::string target = host;
  struct stat st;
  bool exists = false;
  if (Save_Target(host, &target, &st, &exists) != 0) target = host;
  // The directory that will hold the file, or the nearest one that exists.
  std::string dir = Dir_Of(target);
  struct statvfs vf;
  while (statvfs(dir.c_str(), &vf) != 0) {
    if (dir == "/" || dir == ".") return -1;
    dir = Dir_Of(dir);
  }
  return static_cast<long long>(vf.f_bavail) * static_cast<long long>(vf.f_frsize);
}

void Inject_Write_Failure(long long Bytes) { Write_Fail_After = Bytes; }

void Set_Device_Error_Hook(Device_Error_Fn Fn) { Device_Hook = Fn; }

int Replace_File(const char* Path, const void* Data, std::size_t Size) {
  long long fail_after = Write_Fail_After;
  Write_Fail_After = -1;
  std::string host = Host_Path(Path);
  if (host.empty()) return ENOENT;
  std::string target;
  struct stat old;
  bool exists = false;
  if (int e = Save_Target(host, &target, &old, &exists)) {
    Report_Error(e);
    return e;
  }
  std::string dir = Dir_Of(target);
  Remove_Stale_Temps(dir);
  std::vector<char> name;
  int fd = Open_Temp(dir, &name);
  if (fd < 0) {
    int e = errno;
    Report_Error(e);
    return e;
  }
  int err = 0;
  const char* p = static_cast<const char*>(Data);
  std::size_t done = 0;
  while (done < Size && !err) {
    std::size_t chunk = Size - done;
    if (fail_after >= 0) {
      if (static_cast<long long>(done) >= fail_after) {
        err = ENOSPC;
        break;
      }
      chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(fail_after - static_cast<long long>(done)));
    }
    ssize_t n = write(fd, p + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (!err && fsync(fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
  if (!err) {
    // The owner (where we may keep it) and permissions of the file replaced,
    // or the usual ones of a new file.
    mode_t mode;
    if (exists) {
      if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Not permitted: the new file belongs to this process's user and group.
      }
      mode = old.st_mode & 07777;
    } else {
      mode_t um = umask(0);
      umask(um);
      mode = 0666 & ~um;
    }
    fchmod(fd, mode);
    // Renamed while still locked, so no cleaner takes it for a stale one.
    if (rename(name.data(), target.c_str()) != 0) err = errno;
  }
  if (err) unlink(name.data());
  if (close(fd) != 0 && !err) err = errno;
  if (err) Report_Error(err);
  return err;
}

}  // namespace plat
