#pragma once
// The navigation module: everything behaviours and tools use from it.
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_types.h"
