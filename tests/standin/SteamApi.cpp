// Stands for Steam's client library: a module of this name marks a Steam copy of the game.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
