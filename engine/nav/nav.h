#pragma once
// The navigation module: everything behaviours and tools use from it.
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_surface.h"
#include "engine/nav/nav_system.h"
#include "engine/nav/nav_types.h"
