// Every shared-state field, registered by its "Class.field" name so scripts
// can set and check it and the trace can watch it; and the process-start values.
#include "state/shared_state.h"

#include "engine/core/registry.h"
#include "frontend/controller.h"
#include "vehicles/player_vehicle_creator.h"
#include "frontend/button_unlock.h"
#include "frontend/camera_rotate_area.h"
#include "frontend/locker_vehicles_rewarded_video.h"
#include "frontend/time_selection_button_unlock.h"
#include "frontend/music_player.h"
#include "frontend/sound_player.h"
#include "frontend/info.h"
#include "frontend/gameplay_controller.h"
#include "ads/ads_show.h"
#include "ads/app_open_listener.h"
#include "ads/app_open_ad_manager.h"
#include "damage/life_bar.h"
#include "player/weapon_selector.h"
#include "vehicles/buttons_controller.h"
#include "vehicles/enter_trigger_moto.h"
#include "vehicles/steering_wheel.h"
#include "vehicles/brakelights.h"
#include "vehicles/pops_and_bangs.h"
#include "vehicles/engine_sound_car.h"
#include "vehicles/buttons_moto.h"
#include "police/police_level.h"
#include "police/police_creator.h"
#include "police/police_car_controller.h"

namespace {
ENGINE_REGISTER_STATIC("Controller.time_selected", Controller::time_selected);
ENGINE_REGISTER_STATIC("Controller.control", Controller::control);
ENGINE_REGISTER_STATIC("Controller.sensibility", Controller::sensibility);
ENGINE_REGISTER_STATIC("Controller.language", Controller::language);
ENGINE_REGISTER_STATIC("Player_Vehicle_Creator.vehicle_selected", Player_Vehicle_Creator::vehicle_selected);
ENGINE_REGISTER_STATIC("Player_Vehicle_Creator.vehicle_active", Player_Vehicle_Creator::vehicle_active);
ENGINE_REGISTER_STATIC("Player_Vehicle_Creator.number_of_vehicles", Player_Vehicle_Creator::number_of_vehicles);
ENGINE_REGISTER_STATIC("Button_Unlock.first_open", Button_Unlock::first_open);
ENGINE_REGISTER_STATIC("Camera_Rotate_Area.can_rotate", Camera_Rotate_Area::can_rotate);
ENGINE_REGISTER_STATIC("Locker_Vehicles_RewardedVIdeo.locked_enabled", Locker_Vehicles_RewardedVIdeo::locked_enabled);
ENGINE_REGISTER_STATIC("Locker_Vehicles_RewardedVIdeo.locked", Locker_Vehicles_RewardedVIdeo::locked);
ENGINE_REGISTER_STATIC("TimeSelection_Button_Unlock.city_2_selected", TimeSelection_Button_Unlock::city_2_selected);
ENGINE_REGISTER_STATIC("TimeSelection_Button_Unlock.city_2_unlocked", TimeSelection_Button_Unlock::city_2_unlocked);
ENGINE_REGISTER_STATIC("MusicPlayer.music", MusicPlayer::music);
ENGINE_REGISTER_STATIC("MusicPlayer.can_play_music", MusicPlayer::can_play_music);
ENGINE_REGISTER_STATIC("Sound_Player.audio", Sound_Player::audio);
ENGINE_REGISTER_STATIC("Sound_Player.started", Sound_Player::started);
ENGINE_REGISTER_STATIC("Info.showed_number", Info::showed_number);
ENGINE_REGISTER_STATIC("GamePlay_Controller.shots_fired", GamePlay_Controller::shots_fired);
ENGINE_REGISTER_STATIC("GamePlay_Controller.shots_fired_alert", GamePlay_Controller::shots_fired_alert);
ENGINE_REGISTER_STATIC("Ads_Show.counter", Ads_Show::counter);
ENGINE_REGISTER_STATIC("AppOpen_Listener.counter_started", AppOpen_Listener::counter_started);
ENGINE_REGISTER_STATIC("AppOpenAdManager.instance", AppOpenAdManager::instance);
ENGINE_REGISTER_STATIC("LifeBar.life", LifeBar::life);
ENGINE_REGISTER_STATIC("Weapon_Selector.weapon_selected", Weapon_Selector::weapon_selected);
ENGINE_REGISTER_STATIC("Buttons_Controller.driving_car", Buttons_Controller::driving_car);
ENGINE_REGISTER_STATIC("Buttons_Controller.driving_moto", Buttons_Controller::driving_moto);
ENGINE_REGISTER_STATIC("Buttons_Controller.car_player_is_driving", Buttons_Controller::car_player_is_driving);
ENGINE_REGISTER_STATIC("Buttons_Controller.player_on_spot", Buttons_Controller::player_on_spot);
ENGINE_REGISTER_STATIC("Buttons_Controller.enter_moto", Buttons_Controller::enter_moto);
ENGINE_REGISTER_STATIC("Buttons_Controller.exit_moto", Buttons_Controller::exit_moto);
ENGINE_REGISTER_STATIC("Enter_Trigger_Moto.player_on_trigger", Enter_Trigger_Moto::player_on_trigger);
ENGINE_REGISTER_STATIC("Enter_Trigger_Moto.enter_animation", Enter_Trigger_Moto::enter_animation);
ENGINE_REGISTER_STATIC("Enter_Trigger_Moto.exit_animation", Enter_Trigger_Moto::exit_animation);
ENGINE_REGISTER_STATIC("SteeringWheel.steer", SteeringWheel::steer);
ENGINE_REGISTER_STATIC("Brakelights.braking", Brakelights::braking);
ENGINE_REGISTER_STATIC("PopsAndBangs.acceleration_start", PopsAndBangs::acceleration_start);
ENGINE_REGISTER_STATIC("PopsAndBangs.acceleration_stop", PopsAndBangs::acceleration_stop);
ENGINE_REGISTER_STATIC("PopsAndBangs.car_rpm", PopsAndBangs::car_rpm);
ENGINE_REGISTER_STATIC("EngineSound_Car.gear", EngineSound_Car::gear);
ENGINE_REGISTER_STATIC("Buttons_Moto.horn", Buttons_Moto::horn);
ENGINE_REGISTER_STATIC("Buttons_Moto.siren", Buttons_Moto::siren);
ENGINE_REGISTER_STATIC("Police_Level.police_level", Police_Level::police_level);
ENGINE_REGISTER_STATIC("Police_Level.police_officer_kills", Police_Level::police_officer_kills);
ENGINE_REGISTER_STATIC("Police_Level.shots_fired", Police_Level::shots_fired);
ENGINE_REGISTER_STATIC("Police_Creator.number_of_police_in_action", Police_Creator::number_of_police_in_action);
ENGINE_REGISTER_STATIC("Police_Creator.police_helicopter_created", Police_Creator::police_helicopter_created);
ENGINE_REGISTER_STATIC("Police_Car_Controller.player", Police_Car_Controller::player);
}  // namespace

namespace state {

void resetSharedState() {
  Controller::time_selected = 1;
  Controller::control = 0;
  Controller::sensibility = 1.0f;
  Controller::language = 1;
  Player_Vehicle_Creator::vehicle_selected = 1;
  Player_Vehicle_Creator::vehicle_active = 0;
  Player_Vehicle_Creator::number_of_vehicles = 1;
  Button_Unlock::first_open = true;
  Camera_Rotate_Area::can_rotate = false;
  Locker_Vehicles_RewardedVIdeo::locked_enabled = false;
  Locker_Vehicles_RewardedVIdeo::locked = true;
  TimeSelection_Button_Unlock::city_2_selected = false;
  TimeSelection_Button_Unlock::city_2_unlocked = false;
  MusicPlayer::music = 0;
  MusicPlayer::can_play_music = true;
  Sound_Player::audio = std::string("idle");
  Sound_Player::started = false;
  Info::showed_number = 0;
  GamePlay_Controller::shots_fired = false;
  GamePlay_Controller::shots_fired_alert = false;
  Ads_Show::counter = 0;
  AppOpen_Listener::counter_started = false;
  AppOpenAdManager::instance = engine::ObjectRef();
  LifeBar::life = 100.0f;
  Weapon_Selector::weapon_selected = -1;
  Buttons_Controller::driving_car = false;
  Buttons_Controller::driving_moto = false;
  Buttons_Controller::car_player_is_driving = engine::ObjectRef();
  Buttons_Controller::player_on_spot = false;
  Buttons_Controller::enter_moto = false;
  Buttons_Controller::exit_moto = false;
  Enter_Trigger_Moto::player_on_trigger = false;
  Enter_Trigger_Moto::enter_animation = false;
  Enter_Trigger_Moto::exit_animation = false;
  SteeringWheel::steer = 0;
  Brakelights::braking = false;
  PopsAndBangs::acceleration_start = false;
  PopsAndBangs::acceleration_stop = false;
  PopsAndBangs::car_rpm = 0.0f;
  EngineSound_Car::gear = 0;
  Buttons_Moto::horn = 0.0f;
  Buttons_Moto::siren = 0.0f;
  Police_Level::police_level = 0;
  Police_Level::police_officer_kills = 0;
  Police_Level::shots_fired = false;
  Police_Creator::number_of_police_in_action = 0;
  Police_Creator::police_helicopter_created = false;
  Police_Car_Controller::player = engine::ObjectRef();
}

}  // namespace state
