/*
 * Runs a child program to its end with interrupt and quit ignored in this process, and writes
 * small host files through raw descriptors. Write_Temp_File relies on Write_All to finish partial
 * writes, and its caller keeps the file until Remove_File deletes it.
 */
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace plat {

char** Environment() { return environ; }

namespace {

// The pointers borrow from V, so V must outlive the result unchanged; the trailing null ends the
// array for exec.
std::vector<char*> C_Strings(const std::vector<std::string>& V) {
  std::vector<char*> Out;
  for (const auto& S : V) Out.push_back(const_cast<char*>(S.c_str()));
  Out.push_back(nullptr);
  return Out;
}

// Waits for the child; false when the wait fails or a signal killed it.
bool Wait_Ok(pid_t Pid) {
  int Status = 0;
  // A handled signal can interrupt the wait, so EINTR tries again rather than leave the child
  // unreaped.
  while (waitpid(Pid, &Status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return !WIFSIGNALED(Status);
}

}  // namespace

bool Run_Foreground(const std::string& Prog, const std::vector<std::string>& Argv,
                    const std::vector<std::string>& Env) {
  std::vector<char*> A = C_Strings(Argv), E = C_Strings(Env);
  struct sigaction Ign{}, Old_Int{}, Old_Quit{};
  Ign.sa_handler = SIG_IGN;
  sigaction(SIGINT, &Ign, &Old_Int);
  sigaction(SIGQUIT, &Ign, &Old_Quit);
  posix_spawnattr_t Attr;
  posix_spawnattr_init(&Attr);
  sigset_t Def;
  sigemptyset(&Def);
  sigaddset(&Def, SIGINT);
  sigaddset(&Def, SIGQUIT);
  // Ignored signals stay ignored across exec, so without this the child would inherit SIG_IGN for
  // both.
  posix_spawnattr_setsigdefault(&Attr, &Def);
  posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGDEF);
  pid_t Pid = 0;
  bool Ok = posix_spawnp(&Pid, Prog.c_str(), nullptr, &Attr, A.data(), E.data()) == 0;
  posix_spawnattr_destroy(&Attr);
  if (Ok) Ok = Wait_Ok(Pid);
  sigaction(SIGINT, &Old_Int, nullptr);
  sigaction(SIGQUIT, &Old_Quit, nullptr);
  return Ok;
}

std::string Write_Temp_File(const std::string& Template, const std::string& Text) {
  std::string Path = Template;
  // mkstemp writes the chosen name over the XXXXXX, hence the private copy of Template.
  int Fd = mkstemp(Path.data());
  if (Fd < 0) return "";
  bool Ok = Write_All(Fd, Text.data(), Text.size());
  ::close(Fd);
  if (!Ok) {
    ::unlink(Path.c_str());
    return "";
  }
  return Path;
}

void Remove_File(const std::string& Host_Path) { ::unlink(Host_Path.c_str()); }

bool Write_All(int Fd, const char* Data, std::size_t Count) {
  std::size_t Done = 0;
  while (Done < Count) {
    ssize_t N = ::write(Fd, Data + Done, Count - Done);
    if (N <= 0) return false;
    Done += static_cast<std::size_t>(N);
  }
  return true;
}

}  // namespace plat
