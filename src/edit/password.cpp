/*
 * Asks for the program password and takes a new one; My_Pass holds the typed text and My_In the
 * accepted state.
 */
#include "edit/password.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "model/program.h"
#include "platform/messages.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/window.h"

int Check_Password() {
  if (My_In != 0 || Setup.Brd.Password[0] == 0) return 1;
  My_Pass[0] = 0;
  Get_Input_Str("PASSWORD : ", My_Pass, 4, 0, 1);
  // Once My_In is 1 the prompt no longer appears; a refusal leaves it 0, so the next call asks
  // again.
  My_In = std::strncmp(My_Pass, Setup.Brd.Password, sizeof Setup.Brd.Password) == 0 ? 1 : 0;
  if (My_In) return 1;
  My_Pass[0] = 0;
  plat::Msg_Comment_Text("Password not accept\a, press any key...");
  Get_Char();
  return 0;
}

void Input_Password() {
  // Works on a copy, so ESC leaves My_Pass alone.
  char First[5];
  std::snprintf(First, sizeof First, "%s", My_Pass);
  if (Get_Input_Str("NEW PASSWORD : ", First, 4, 0, 1) == K_ESC) return;
  char Second[5] = "";
  if (Get_Input_Str("RETYPE PASSWORD : ", Second, 4, 0, 1) == K_ESC) return;
  if (strcasecmp(First, Second) == 0) {
    std::snprintf(My_Pass, sizeof My_Pass, "%s", First);
    return;
  }
  plat::Msg_Comment_Text("The two entries differ, press any key...");
  Get_Char();
}
