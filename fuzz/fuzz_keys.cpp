// Feeds arbitrary terminal bytes to the key decoder. Byte 0 chooses the
// options, byte 1 how the bytes are split into reads. Checks:
//  - bytes split into reads with no pause between them decode to the same
//    keys and breaks as one read of them all;
//  - once the ESC timeout has passed, nothing is left pending;
//  - a key with character 0 (an extended key) has a scan code.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/key_decoder.h"

namespace {

struct Decoded {
  std::vector<plat::Bios_Key> Keys;
  int Breaks = 0;
};

void Take(plat::Key_Decoder& D, Decoded* Out) {
  for (const auto& K : D.Take()) {
    if (K.Ascii == 0 && K.Scan == 0) std::abort();
    Out->Keys.push_back(K);
  }
  Out->Breaks += D.Take_Breaks();
}

// Ends whatever is pending at Now: the decoder must then be idle.
void Finish(plat::Key_Decoder& D, std::uint64_t Now, int Timeout, Decoded* Out) {
  const int W = D.Wait_Ms(Now);
  if (W < -1 || W > Timeout) std::abort();
  D.Tick(Now + static_cast<std::uint64_t>(Timeout));
  if (D.Wait_Ms(Now + static_cast<std::uint64_t>(Timeout)) != -1) std::abort();
  Take(D, Out);
}

bool Same(const Decoded& A, const Decoded& B) {
  if (A.Breaks != B.Breaks || A.Keys.size() != B.Keys.size()) return false;
  for (std::size_t I = 0; I < A.Keys.size(); ++I) {
    const auto &X = A.Keys[I], &Y = B.Keys[I];
    if (X.Ascii != Y.Ascii || X.Scan != Y.Scan || X.Shift != Y.Shift) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  plat::Key_Decoder::Options O;
  O.Meta_8bit = Data[0] & 1;
  O.Utf8 = Data[0] & 2;
  O.Esc_Timeout_Ms = 40;
  const bool Pauses = Data[0] & 4;
  unsigned Split = Data[1] | 1u;
  const char* Bytes = reinterpret_cast<const char*>(Data + 2);
  const std::size_t N = Size - 2;

  // All at once.
  plat::Key_Decoder Whole(O);
  Decoded A;
  Whole.Feed(Bytes, N, 0);
  Take(Whole, &A);
  Finish(Whole, 0, O.Esc_Timeout_Ms, &A);

  // In reads of 1-8 bytes; with Pauses, some reads come after the timeout.
  plat::Key_Decoder Parts(O);
  Decoded B;
  std::uint64_t Now = 0;
  for (std::size_t I = 0; I < N;) {
    Split = Split * 1103515245u + 12345u;
    std::size_t Len = 1 + ((Split >> 16) & 7);
    if (Len > N - I) Len = N - I;
    if (Pauses) {
      Now += (Split >> 20) & 63;
      Parts.Tick(Now);
      const int W = Parts.Wait_Ms(Now);
      if (W < -1 || W > O.Esc_Timeout_Ms) std::abort();
    }
    Parts.Feed(Bytes + I, Len, Now);
    Take(Parts, &B);
    I += Len;
  }
  Finish(Parts, Now, O.Esc_Timeout_Ms, &B);
  if (!Pauses && !Same(A, B)) std::abort();
  return 0;
}
