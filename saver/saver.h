// The show scheduler's state. Its five globals hold the whole state of the slide show.
#ifndef LUMISSA_SAVER_H
#define LUMISSA_SAVER_H

#include <windows.h>

extern int nScene;
extern int nLevel;
extern UINT idTimer;
extern HDC hdcSaver;
extern RECT rcSaver;

void ClearSaver(HWND hwnd);
int AdvanceLevel(int nLimit, int nStepDelay, int nChangeDelay);

#endif
