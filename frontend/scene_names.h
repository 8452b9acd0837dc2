/*
 * Gives the loading code one spelling for each scene. Loading picks between City_1 and City_2,
 * while Loading_Restart picks between City_Day and City_Night, so the two pairs are not
 * interchangeable.
 */
#pragma once
// Scene names of the game's scene graph, declared once.
#include <string_view>

namespace scene {

inline constexpr std::string_view kBoot = "Boot";
inline constexpr std::string_view kMainMenu = "MainMenu";
inline constexpr std::string_view kVehicleSelection = "Vehicle_Selection";
inline constexpr std::string_view kTimeSelection = "TimeSelection";
inline constexpr std::string_view kLoading = "Loading";
inline constexpr std::string_view kLoadingMainMenu = "Loading_MainMenu";
inline constexpr std::string_view kCity1 = "City_1";
inline constexpr std::string_view kCity2 = "City_2";
inline constexpr std::string_view kCityDay = "City_Day";
inline constexpr std::string_view kCityNight = "City_Night";

}  // namespace scene
