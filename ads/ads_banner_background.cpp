/*
 * Marks its scene object at creation to survive scene loads.
 */
#include "ads/ads_banner_background.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"

ENGINE_REGISTER(Ads_Banner_Background) {}

void Ads_Banner_Background::onCreate() { world().dontDestroyOnLoad(gameObject()); }
