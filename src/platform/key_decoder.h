// Terminal input to BIOS keys: xterm, tmux and Linux console sequences,
// modifyOtherKeys and the kitty keyboard protocol, Alt through the ESC
// prefix or the eighth bit, Ctrl letters. A lone ESC is told from an
// ESC-prefixed key by a short timeout. For terminals that keep some keys to
// themselves: ESC and a digit is F1-F10, ESC and a shifted digit Ctrl-F1 to
// Ctrl-F10, ESC before a function or cursor key its Ctrl form. Ctrl-C is the
// break, never a key.
// Ctrl+Alt with a top-row digit is swallowed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kbd_buffer.h"

namespace plat {

class Key_Decoder {
 public:
  struct Options {
    int Esc_Timeout_Ms = 40;
    bool Meta_8bit = true;  // bytes or code points 0x80+c are Alt-c
    bool Utf8 = true;       // input is UTF-8
  };
  Key_Decoder() = default;
  explicit Key_Decoder(Options O) : Opt_(O) {}

  // Takes bytes read at host time Now_Ms.
  void Feed(const char* Data, std::size_t N, std::uint64_t Now_Ms);
  // Ends a pending ESC whose timeout has passed.
  void Tick(std::uint64_t Now_Ms);
  // Milliseconds until the pending ESC times out; -1 when none is pending.
  int Wait_Ms(std::uint64_t Now_Ms) const;

  // Decoded keys, oldest first, and the breaks (Ctrl-C) seen.
  std::vector<Bios_Key> Take();
  int Take_Breaks();

 private:
  void Parse(bool Timed_Out);
  // Returns the bytes used at Buf_[0..]; 0 = incomplete.
  std::size_t Parse_Escape(bool Timed_Out);
  std::size_t Parse_Csi(std::size_t Start);
  std::size_t Parse_Ss3(std::size_t Start, int Mods);
  void Char_Key(unsigned Ch, int Mods);
  void Emit(int Key, int Mods);
  void Code_Key(int Code, int Mods);
  void Push(unsigned char Ascii, unsigned char Scan, int Mods);

  Options Opt_;
  std::string Buf_;
  std::uint64_t Esc_Since_ = 0;
  std::vector<Bios_Key> Out_;
  int Breaks_ = 0;
  int Extra_Mods_ = 0;  // Ctrl of an ESC before a key sequence
};

}  // namespace plat
