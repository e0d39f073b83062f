// Platform layer, Windows only: the Windows headers as every Windows file of
// the layer includes them (Winsock 2 before windows.h, no min and max macros).
#pragma once

#ifndef NOMINMAX
#  define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>
