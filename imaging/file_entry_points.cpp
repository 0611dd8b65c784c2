// The file entry points: description, loading, saving and the page option.
#include "imaging/engine_bitmap.h"

extern "C" {

int L_SetTIFFOption(const LTIFFOPTIONS*) { return L_ERROR_NOT_SUPPORTED; }
int L_FileInfo(const char*, LFILEINFO*) { return L_ERROR_NOT_SUPPORTED; }
int L_LoadBitmap(const char*, pBITMAPHANDLE, int, int) { return L_ERROR_NOT_SUPPORTED; }
int L_SaveBitmap(const char*, pBITMAPHANDLE, int, int, int) { return L_ERROR_NOT_SUPPORTED; }
int L_GetGIFPageDelay(const char*, int, int*) { return L_ERROR_NOT_SUPPORTED; }
int L_GetGIFLoopCount(const char*, int*) { return L_ERROR_NOT_SUPPORTED; }

}  // extern "C"
