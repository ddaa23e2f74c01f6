/*
 * Keeps the two text pointers it is given without copying the texts, so they must stay valid while
 * in use; a reset drops both.
 */
#include "learn/learn_texts.h"

#include "platform/state.h"
#include "ui/window.h"

namespace {
const MULTI_STR* Labels = nullptr;
const char* Help_Text = nullptr;

void Reset() {
  Labels = nullptr;
  Help_Text = nullptr;
}
const bool Registered = plat::Register_Reset(&Reset, 40);
}  // namespace

void Set_Learn_Texts(const MULTI_STR* Auto_Labels, const char* Mask_Help) {
  Labels = Auto_Labels;
  Help_Text = Mask_Help;
}

const MULTI_STR* Auto_Learn_Labels() { return Labels; }
const char* Mask_Pin_Help() { return Help_Text ? Help_Text : ""; }
