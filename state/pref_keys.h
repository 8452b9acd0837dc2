#pragma once
// The saved-preference keys of the game, declared once.
#include <string>
#include <string_view>

namespace prefkey {

inline constexpr std::string_view kControl = "control";
inline constexpr std::string_view kSensibility = "sensibility";
inline constexpr std::string_view kMusic = "music";
inline constexpr std::string_view kVehicleSelected = "vehicle_selected";
inline constexpr std::string_view kTimeSelected = "time_selected";
inline constexpr std::string_view kScreenResolutionWidth = "screenresolutionWid";
inline constexpr std::string_view kScreenResolutionHeight = "screenresolutionHi";

// "locker_vehicle_" followed by the vehicle number in decimal, no leading zeros.
inline constexpr std::string_view kLockerVehiclePrefix = "locker_vehicle_";
inline constexpr int kFirstLockerVehicle = 1;
inline constexpr int kLastLockerVehicle = 30;
inline std::string lockerVehicle(int number) {
  return std::string(kLockerVehiclePrefix) + std::to_string(number);
}

}  // namespace prefkey
