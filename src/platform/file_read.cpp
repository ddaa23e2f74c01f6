#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/state.h"

namespace plat {

namespace {

std::string Note;
void Reset() { Note.clear(); }
const bool Registered = Register_Reset(&Reset, 0);

// Opens without blocking (a FIFO with no writer would wait on open) and
// checks what the opened descriptor is, so that nothing can be swapped in
// between. Returns the descriptor, or a refusal (errno or READ_NOT_REGULAR)
// through Code.
int Open_Regular(const std::string& Host_Path, int* Code) {
  int Fd = open(Host_Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (Fd < 0) {
    *Code = errno;
    return -1;
  }
  struct stat St;
  if (fstat(Fd, &St) != 0) {
    *Code = errno;
  } else if (!S_ISREG(St.st_mode)) {
    *Code = READ_NOT_REGULAR;
  } else {
    *Code = 0;
    return Fd;
  }
  close(Fd);
  return -1;
}

}  // namespace

int Read_Regular_File(const std::string& Host_Path, std::vector<unsigned char>* Out,
                      std::size_t Max_Bytes) {
  Out->clear();
  int Code = 0;
  int Fd = Open_Regular(Host_Path, &Code);
  if (Fd < 0) {
    if (Code > 0) errno = Code;
    return Code;
  }
  // The size is not trusted (files of /proc report 0): the read itself is bounded.
  unsigned char Buf[65536];
  for (;;) {
    ssize_t N = read(Fd, Buf, sizeof Buf);
    if (N < 0) {
      if (errno == EINTR) continue;
      Code = errno;
      break;
    }
    if (N == 0) break;
    if (Out->size() + static_cast<std::size_t>(N) > Max_Bytes) {
      Code = READ_TOO_LARGE;
      break;
    }
    Out->insert(Out->end(), Buf, Buf + N);
  }
  close(Fd);
  if (Code != 0) {
    Out->clear();
    if (Code > 0) errno = Code;
  }
  return Code;
}

bool Is_Regular_File(const std::string& Host_Path) {
  int Code = 0;
  int Fd = Open_Regular(Host_Path, &Code);
  if (Fd < 0) return false;
  close(Fd);
  return true;
}

bool Names_Regular_File(const std::string& Host_Path) {
  struct stat St;
  return stat(Host_Path.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

std::string Read_Error_Text(int Code) {
  if (Code == READ_NOT_REGULAR) return "not a regular file";
  if (Code == READ_TOO_LARGE) return "larger than " + std::to_string(MAX_READ_BYTES) + " bytes";
  return std::strerror(Code);
}

void Add_Load_Note(const std::string& Text) {
  if (Text.empty()) return;
  Note += (Note.empty() ? "" : "; ") + Text;
}

std::string Take_Load_Note() {
  std::string T;
  T.swap(Note);
  return T;
}

FILE* Open_Bytes(std::vector<unsigned char>& Bytes) {
  // fmemopen wants a buffer even for an empty file.
  if (Bytes.empty()) Bytes.reserve(1);
  return fmemopen(Bytes.data() ? Bytes.data() : nullptr, Bytes.size(), "rb");
}

}  // namespace plat
