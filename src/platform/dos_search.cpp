/*
 * Lists the directory entries that fit a DOS wildcard pattern. The search cuts the pattern at its
 * last separator, has the directory half translated to a host path, and tests each name read
 * against the other half. Matching splits pattern and name at their last dot and compares the
 * halves separately, which lets "*.*" accept a name without a dot. Failures come back as false
 * plus an errno value.
 */
#include "platform/dos_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <strings.h>

#include "platform/dos_files.h"

namespace plat {
namespace {

// After a '*' the rest of the pattern is retried at each remaining position of the name, the empty
// end included.
bool Glob(const char* P, const char* N) {
  for (; *P; ++P) {
    if (*P == '*') {
      for (const char* S = N;; ++S) {
        if (Glob(P + 1, S)) return true;
        if (!*S) return false;
      }
    }
    if (*P == '?') {
      if (*N) ++N;  // '?' also matches nothing at the end, as in DOS
      continue;
    }
    if (std::toupper(static_cast<unsigned char>(*P)) != std::toupper(static_cast<unsigned char>(*N)))
      return false;
    ++N;
  }
  return *N == 0;
}

// A leading dot starts no extension: ".profile" is all base, while "A.B.C" gives "A.B" and "C".
void Split_Ext(const std::string& S, std::string* Base, std::string* Ext, bool* Has_Dot) {
  std::size_t Dot = S.rfind('.');
  *Has_Dot = Dot != std::string::npos && Dot > 0;
  *Base = *Has_Dot ? S.substr(0, Dot) : S;
  *Ext = *Has_Dot ? S.substr(Dot + 1) : "";
}

}  // namespace

bool Dos_Wild_Match(const char* Pattern, const char* Name) {
  if (!Pattern || !Name) return false;
  std::string Pb, Pe, Nb, Ne;
  bool Pd, Nd;
  Split_Ext(Pattern, &Pb, &Pe, &Pd);
  Split_Ext(Name, &Nb, &Ne, &Nd);
  if (!Pd) return Glob(Pattern, Name);  // no extension in the pattern: the whole name
  return Glob(Pb.c_str(), Nb.c_str()) && Glob(Pe.c_str(), Ne.c_str());
}

// The separator stays in the result, so the caller gets the pattern by skipping that many
// characters; "C:X.ICT" gives "C:".
std::string Dos_Dir_Part(const std::string& Path) {
  std::size_t Cut = Path.find_last_of("\\/");
  if (Cut != std::string::npos) return Path.substr(0, Cut + 1);
  if (Path.size() >= 2 && Path[1] == ':') return Path.substr(0, 2);
  return "";
}

bool Dos_Find(const char* Dos_Pattern, std::vector<Dos_Entry>* Out, int* Err) {
  Out->clear();
  std::string P = Dos_Pattern ? Dos_Pattern : "";
  std::string Dir = Dos_Dir_Part(P);
  std::string Pat = P.substr(Dir.size());
  if (Pat.empty()) Pat = "*.*";
  std::string Host = Host_Path(Dir.empty() ? "." : Dir.c_str());
  if (Host.empty()) {
    if (Err) *Err = ENODEV;
    return false;
  }
  DIR* D = opendir(Host.c_str());
  if (!D) {
    if (Err) *Err = errno;
    return false;
  }
  while (dirent* E = readdir(D)) {
    if (std::strcmp(E->d_name, ".") == 0 || std::strcmp(E->d_name, "..") == 0) continue;
    if (!Dos_Wild_Match(Pat.c_str(), E->d_name)) continue;
    struct stat St;
    std::string Full = Host + "/" + E->d_name;
    if (stat(Full.c_str(), &St) != 0) continue;  // a dangling link
    Dos_Entry X;
    X.Name = E->d_name;
    // stat follows links, so a link to a directory counts as a directory.
    X.Dir = S_ISDIR(St.st_mode);
    X.Hidden = E->d_name[0] == '.';
    if (!X.Dir && !S_ISREG(St.st_mode)) continue;  // devices, sockets, pipes
    Out->push_back(X);
  }
  closedir(D);
  std::sort(Out->begin(), Out->end(), [](const Dos_Entry& A, const Dos_Entry& B) {
    int C = strcasecmp(A.Name.c_str(), B.Name.c_str());
    // Names differing only in case fall back to byte order, which keeps the result repeatable.
    return C != 0 ? C < 0 : A.Name < B.Name;
  });
  if (Err) *Err = 0;
  return true;
}

}  // namespace plat
