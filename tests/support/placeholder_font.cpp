/*
 * Fills a static 2,048-byte table by formula and returns it.
 */
#include "screen/pc.h"
static uint8_t f[2048];
const uint8_t* GetRomFont() { for (int i=0;i<2048;i++) f[i]=(uint8_t)(i*37); return f; }
