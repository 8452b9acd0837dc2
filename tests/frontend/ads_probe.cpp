// Registration of the stand-in ad manager shared by the menu tests.
#include "engine/core/registry.h"
#include "menu_fixture.h"

using menutest::AdsProbe;
ENGINE_REGISTER(AdsProbe) { t.method("ShowVideo", &AdsProbe::ShowVideo); }
