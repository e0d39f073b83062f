// The socket layer lives in tarntools/sockets/; this path stays for callers
// that include it from the ftp area.
#pragma once

#include <tarntools/sockets/TlsSocket.h>
