// Texts of the learning windows that come from the text resource file: the
// labels of the automatic-learning window and the mask editor's help line.
// The application sets them when it binds the file; until then the labels
// are not shown and the help line stays blank.
#pragma once

struct MULTI_STR;

// Labels: a list ended by an entry whose Str is null (may be null itself).
void Set_Learn_Texts(const MULTI_STR* Auto_Labels, const char* Mask_Help);
const MULTI_STR* Auto_Learn_Labels();
const char* Mask_Pin_Help();
