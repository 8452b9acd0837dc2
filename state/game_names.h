#pragma once
// Named messages, well-known object names and interface sound words, declared
// once for every subsystem.
#include <string_view>

namespace msg {
inline constexpr std::string_view kBannerShow = "Banner_Show";
inline constexpr std::string_view kInterstitialShow = "Interstitial_Show";
inline constexpr std::string_view kShowVideo = "ShowVideo";
inline constexpr std::string_view kLoadAd = "LoadAd";
inline constexpr std::string_view kShowAdIfAvailable = "ShowAdIfAvailable";
inline constexpr std::string_view kSetNextCar = "SetNextCar";  // to the car panel: drive "Car_Driving"
}  // namespace msg

namespace objname {
inline constexpr std::string_view kAds = "Ads";
inline constexpr std::string_view kSettings = "Settings";
inline constexpr std::string_view kPause = "Pause";
inline constexpr std::string_view kPlayer = "Player";
inline constexpr std::string_view kPlayerPosition = "Player_Position";
inline constexpr std::string_view kMusicPlayer = "MusicPlayer";
inline constexpr std::string_view kVehicleCreator = "Vehicle_Creator";
inline constexpr std::string_view kCarIdle = "Car_Idle";
inline constexpr std::string_view kCarDriving = "Car_Driving";
inline constexpr std::string_view kButtonsController = "Buttons_Controller";
inline constexpr std::string_view kButtonsDriving = "Buttons_Driving";
inline constexpr std::string_view kButtonEnterMoto = "Button_Enter_Moto";  // the motorbike's enter/exit button
}  // namespace objname

namespace sound {
inline constexpr std::string_view kIdle = "idle";
inline constexpr std::string_view kClick = "click";
inline constexpr std::string_view kCash = "cash";
}  // namespace sound

namespace tagname {
inline constexpr std::string_view kPlayer = "Player";  // the character on foot and its collider
inline constexpr std::string_view kDeadZone = "DeadZone";          // volumes that kill the character
inline constexpr std::string_view kRagdollZone = "RagdollZone";    // volumes that make it go limp
inline constexpr std::string_view kBulletPolice = "Bullet_Police"; // bullets that hurt the character
}  // namespace tagname

namespace tagname {
inline constexpr std::string_view kVehicleArea = "VehicleArea";  // entry volume of a drivable vehicle
inline constexpr std::string_view kLoop = "Loop";  // ground a motorcycle rides without lean control
}  // namespace tagname
