// The comment texts (Cmt_Msg of the text resource file) as the kernel needs
// them for the message seam. The resource loader installs the lookup; until
// then an entry shows as "Message n".
#pragma once

using Text_Lookup = const char* (*)(int Entry);
void Set_Cmt_Msg_Lookup(Text_Lookup Fn);
// The text of comment entry Entry (never null).
const char* Cmt_Text(int Entry);

// Installs the kernel's handlers on the platform message seam: boxes that
// any key closes, the comment line, and Y/N confirmation boxes.
void Install_Msg_Handlers();
