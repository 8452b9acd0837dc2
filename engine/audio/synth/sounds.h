#pragma once
// Makers of the synthesised sounds (one family per file). See catalogue.cpp
// for the table that names them.
#include "engine/audio/synth/catalogue.h"

namespace engine::synth {

// interface (ui_sounds.cpp)
Sound makeClick();
Sound makeCash();

// music (music.cpp)
Sound makeMenuMusic();

// engines (engine_sounds.cpp)
Sound makeCarEngineIdle();
Sound makeCarEngineLow();
Sound makeCarEngineMid();
Sound makeCarEngineHigh();
Sound makeMotorbikeEngine();
Sound makeCarIgnition();
Sound makePopsAndBangs();

// other vehicle sounds (vehicle_sounds.cpp)
Sound makeHornCar();
Sound makeHornTruck();
Sound makeHornMoto();
Sound makeSirenWail();
Sound makeSirenYelp();
Sound makeTyreScreech();
Sound makeHelicopterRotor();
Sound makeDoorOpen();
Sound makeDoorClose();

// weapons and impacts (impact_sounds.cpp)
Sound makeShotPistol();
Sound makeShotRifle();
Sound makeShotShotgun();
Sound makeExplosion();
Sound makePunch();
Sound makeHit();
Sound makeImpactGlass();
Sound makeImpactMetal();
Sound makeFootstep();

// voices (voice_sounds.cpp)
Sound makeScreamMale();
Sound makeScreamFemale();
Sound makeScreamShortMale();
Sound makeScreamShortFemale();

}  // namespace engine::synth
