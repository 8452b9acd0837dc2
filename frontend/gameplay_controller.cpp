// GamePlay_Controller: so far only its shared state, which registers itself (ENGINE_SHARED)
// from every file that includes the header; this one puts it in every build.
#include "frontend/gameplay_controller.h"
