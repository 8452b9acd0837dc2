#pragma once
// Names, tags and layers of the objects the city builder makes: the strings
// the game's behaviours look up, declared once.
#include <string>

namespace engine::city::names {

// Roots under the city object, one per concern.
inline constexpr const char* kStatic = "City_Static";        // sector colliders
inline constexpr const char* kTraffic = "City_Traffic";      // lane paths
inline constexpr const char* kTrafficNodes = "City_Traffic_Nodes";
inline constexpr const char* kLaneRunners = "City_Lane_Runners";
inline constexpr const char* kWalking = "City_Walking";      // walking loops
inline constexpr const char* kWalkers = "City_Walkers";
inline constexpr const char* kWaypoints = "Vehicles_Path";   // the 40-node loop and its vehicles
inline constexpr const char* kMarkers = "City_Markers";
inline constexpr const char* kHazards = "City_Hazards";

// Objects the game finds by name.
inline constexpr const char* kVehicleCreator = "Vehicle_Creator";
inline constexpr const char* kParkedVehicle = "Parked_Vehicle";
inline constexpr const char* kMotorbike = "Motorbike_Place";
inline constexpr const char* kPoliceSpawn = "Police_Spawn";  // "Police_Spawn_1".."_3"
inline constexpr const char* kPlayerStart = "Player_Start";
inline constexpr const char* kGroundWeapon = "Ground_Weapon";
inline constexpr const char* kAmmoBox = "Ammo_Box";
inline constexpr const char* kBreakable = "Breakable_Prop";
inline constexpr const char* kLaneRunner = "Lane_Runner";
inline constexpr const char* kTrafficNode = "Traffic_Node";
inline constexpr const char* kWalker = "Walker";
inline constexpr const char* kVehicleSpawn = "Vehicles_Spawn";
inline constexpr const char* kVehicleActivator = "Vehicles_Activator";
inline constexpr const char* kDeadZone = "DeadZone";
inline constexpr const char* kRagdollZone = "RagdollZone";
// Running traffic cars crash on anything not named this (ground, kerbs,
// lamps, trees, parked cars along the lanes all carry it).
inline constexpr const char* kCollider = "Collider";
inline constexpr const char* kBuildings = "Buildings";

inline std::string waypoint(int n) { return "Vehicles WayPoint (" + std::to_string(n) + ")"; }
inline constexpr int kWaypointCount = 40;

// Tags.
inline constexpr const char* kTagWaypoint = "vehicles_waypoint";
inline constexpr const char* kTagDeadZone = "DeadZone";
inline constexpr const char* kTagRagdollZone = "RagdollZone";
inline constexpr const char* kTagTerrain = "Terrain";  // ground: footstep surface and the ground probes

// Layers, by their project names.
inline constexpr const char* kLayerDefault = "Default";
inline constexpr const char* kLayerTerrain = "Terrain";
inline constexpr const char* kLayerWalls = "Walls";
inline constexpr const char* kLayerVehicleMeshCollider = "Vehicle Mesh Collider";
inline constexpr const char* kLayerWeapon = "Weapon";
inline constexpr const char* kLayerIgnoreRaycast = "Ignore Raycast";

}  // namespace engine::city::names
