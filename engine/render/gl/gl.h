#pragma once
// The one GL header of the engine: libepoxy on desktop (it resolves GL 3.3
// core entry points at run time), the GLES 3 headers on Android. Nothing else
// includes a GL header directly.
#if defined(__ANDROID__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
