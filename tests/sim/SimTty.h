// Terminal settings of the simulator's pseudo-terminal, through termios2
// (kept apart: its header cannot meet <termios.h>).
#pragma once

namespace qtxsim {

// Raw mode: no echo, no line editing, no character translation.
bool MakeRawTty(int fd);
// The output baud rate of the terminal behind `fd` (for a pty master: the
// one its slave side was set to); -1 when unknown.
int TtyBaud(int fd);

}  // namespace qtxsim
