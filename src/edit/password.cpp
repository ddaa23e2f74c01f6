#include "edit/password.h"

#include <cstring>

#include "model/program.h"
#include "ui/keyboard.h"
#include "ui/window.h"

int Check_Password() {
  if (My_In != 0 || Setup.Brd.Password[0] == 0) return 1;
  My_Pass[0] = 0;
  Get_Input_Str("PASSWORD : ", My_Pass, 4, 0, 1);
  My_In = std::strncmp(My_Pass, Setup.Brd.Password, sizeof Setup.Brd.Password) == 0 ? 1 : 0;
  if (My_In) return 1;
  My_Pass[0] = 0;
  Comment("Password not accept\a, press any key...");
  Get_Char();
  return 0;
}
