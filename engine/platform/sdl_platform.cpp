#include "engine/platform/sdl_platform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <SDL.h>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// The finger the mouse plays with mouse_as_finger: an id SDL never gives a
// touch (its finger ids come from the touch device, counting from 0 or
// pointer addresses, never the lowest 64-bit value).
constexpr int64_t kMouseFinger = INT64_MIN;

Key keyFromScancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return Key(int(Key::A) + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return Key(int(Key::Num1) + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    return Key(int(Key::F1) + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_0: return Key::Num0;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_AC_BACK: return Key::Escape;  // Android back button
    case SDL_SCANCODE_RETURN: return Key::Enter;
    case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftControl;
    case SDL_SCANCODE_RCTRL: return Key::RightControl;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    default: return Key::None;
  }
}

Key keyFromGamepadButton(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::Right;
    case SDL_CONTROLLER_BUTTON_A: return Key::Enter;
    case SDL_CONTROLLER_BUTTON_B: return Key::Escape;
    case SDL_CONTROLLER_BUTTON_START: return Key::Escape;
    default: return Key::None;
  }
}

std::optional<GamepadButton> gamepadButtonOf(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return GamepadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return GamepadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return GamepadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::Y;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DpadRight;
    default: return std::nullopt;
  }
}

// Background transitions may be reported on another thread (Android): the
// watcher only records them; pumpEvents acts on the game thread.
int backgroundWatch(void* user, SDL_Event* e) {
  auto* flag = static_cast<std::atomic<bool>*>(user);
  if (e->type == SDL_APP_WILLENTERBACKGROUND || e->type == SDL_APP_DIDENTERBACKGROUND) flag->store(true);
  return 1;
}

constexpr float kStandardGravity = 9.80665f;  // m/s^2 per g

}  // namespace

Vec3 landscapeGravity(Vec3 a, LandscapeRotation display, LandscapeRotation& guess) {
  // 0.35 g: about 20 degrees of roll past the upright either way before a
  // phone of unknown rotation counts as turned over.
  constexpr float kTurnedOver = 0.35f;
  LandscapeRotation r = display;
  if (r == LandscapeRotation::Unknown) {
    if (a.x < -kTurnedOver) {
      guess = LandscapeRotation::RightEdgeUp;
    } else if (a.x > kTurnedOver || (guess == LandscapeRotation::Unknown && a.x > 0.0f)) {
      guess = LandscapeRotation::LeftEdgeUp;
    } else if (guess == LandscapeRotation::Unknown && a.x < 0.0f) {
      guess = LandscapeRotation::RightEdgeUp;
    }
    r = guess;
  }
  if (r == LandscapeRotation::RightEdgeUp) return {-a.y, a.x, a.z};
  if (r == LandscapeRotation::LeftEdgeUp) return {a.y, -a.x, a.z};
  return a;  // lying dead flat, rotation not yet known: no sideways part to turn
}

SdlPlatform::SdlPlatform(SdlPlatformOptions options) : options_(std::move(options)) {
  // Landscape only; touches never become mouse events (and the reverse);
  // the accelerometer through the sensor API, not as a joystick.
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    error_ = std::string("SDL video init failed: ") + SDL_GetError();
    Log::error(error_);
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    Log::warning(std::string("no gamepad support: ") + SDL_GetError());
  if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
    for (int i = 0; i < SDL_NumSensors(); ++i) {
      if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
        accelerometer_ = SDL_SensorOpen(i);
        break;
      }
    }
  }
  perf_start_ = SDL_GetPerformanceCounter();
#if defined(__ANDROID__)
  options_.gles = true;
#endif
  gles_ = options_.gles;

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options_.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  fullscreen_ = options_.fullscreen && !options_.hidden;
  windowed_x_ = windowed_y_ = SDL_WINDOWPOS_CENTERED;
  windowed_size_ = options_.window;
  SDL_Rect place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.window.width, options_.window.height};
  if (fullscreen_) {
    // Made covering the display, not only flagged fullscreen (see coverDisplay).
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_GetDisplayBounds(0, &place);
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles_ ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles_ ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  window_ = SDL_CreateWindow(options_.title.c_str(), place.x, place.y, place.w, place.h, flags);
  if (!window_) {
    error_ = std::string("cannot open the window: ") + SDL_GetError();
    Log::error(error_);
    return;
  }
  SDL_SetWindowMinimumSize(window_, 320, 180);
  if (options_.mouse_as_finger) useFingertipCursor();
  if (!createContext()) return;
  SDL_AddEventWatch(backgroundWatch, &background_requested_);
  for (int i = 0; i < SDL_NumJoysticks(); ++i) openGamepad(i);
}

// --mobile: no desktop arrow over the game, but a fingertip where the mouse
// would touch: a soft disc with a dark rim, 36 px across.
void SdlPlatform::useFingertipCursor() {
  constexpr int kSize = 36;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  auto* px = static_cast<uint8_t*>(s->pixels);
  const float c = (kSize - 1) * 0.5f, r = kSize * 0.5f - 1.0f;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
      const float inside = std::clamp(r - d, 0.0f, 1.0f);     // 1 px soft edge
      const bool rim = d > r - 3.0f;
      uint8_t* p = px + y * s->pitch + x * 4;
      p[0] = p[1] = p[2] = rim ? 40 : 255;
      p[3] = uint8_t(inside * (rim ? 200.0f : 110.0f));
    }
  finger_cursor_ = SDL_CreateColorCursor(s, kSize / 2, kSize / 2);
  SDL_FreeSurface(s);
  if (finger_cursor_) SDL_SetCursor(finger_cursor_);
}

SdlPlatform::~SdlPlatform() {
  if (finger_cursor_) SDL_FreeCursor(finger_cursor_);
  SDL_DelEventWatch(backgroundWatch, &background_requested_);
  for (auto& [id, pad] : gamepads_) SDL_GameControllerClose(pad);
  if (accelerometer_) SDL_SensorClose(accelerometer_);
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

bool SdlPlatform::createContext() {
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error_ = std::string("cannot create the GL context: ") + SDL_GetError();
    Log::error(error_);
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SetSwapInterval(options_.vsync && !options_.hidden ? 1 : 0);
  return true;
}

bool SdlPlatform::recreateContext() {
  if (!window_) return false;
  if (context_) SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  if (!createContext()) return false;
  notifyContextLost();
  return true;
}

Resolution SdlPlatform::drawableSize() const {
  if (!window_) return {0, 0};
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

void SdlPlatform::capturePointer(bool captured) {
  if (captured == pointer_captured_) return;
  // A phone has no mouse to capture: with mouse_as_finger it stays a finger.
  if (captured && options_.mouse_as_finger) return;
  // Refused where relative mode is not offered (some virtual displays): the
  // pointer then stays free and moves as usual.
  if (SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE) != 0 && captured) return;
  pointer_captured_ = captured;
}

Vec2 SdlPlatform::toDrawable(float x, float y) const {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  const Resolution d = drawableSize();
  return {x * float(d.width) / float(std::max(ww, 1)), y * float(d.height) / float(std::max(wh, 1))};
}

// SDL takes the display's size for the window's as soon as desktop
// fullscreen is asked for, but only a window manager resizes the window.
// Without one (Xvfb, kiosk sessions) the window and its GL surface keep the
// windowed size while drawableSize(), and so the renderer and the interface,
// report the display's: the frame is drawn for a surface it does not have
// and the window shows its lower-left part. Moving the window over the
// display first makes both agree with or without a window manager; with one,
// the fullscreen request then does the rest as usual.
void SdlPlatform::coverDisplay() {
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0) return;
  SDL_SetWindowPosition(window_, bounds.x, bounds.y);
  SDL_SetWindowSize(window_, bounds.w, bounds.h);
}

// Leaving fullscreen, SDL puts back the size it last set, which after
// coverDisplay() is the display's: the earlier place is restored by hand.
void SdlPlatform::restoreWindowed() {
  SDL_SetWindowSize(window_, windowed_size_.width, windowed_size_.height);
  SDL_SetWindowPosition(window_, windowed_x_, windowed_y_);
}

void SdlPlatform::setFullscreen(bool fullscreen) {
  if (!window_ || options_.hidden || fullscreen == fullscreen_) return;
  if (fullscreen) {
    SDL_GetWindowPosition(window_, &windowed_x_, &windowed_y_);
    SDL_GetWindowSize(window_, &windowed_size_.width, &windowed_size_.height);
    coverDisplay();
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      Log::warning(std::string("fullscreen refused: ") + SDL_GetError());
      restoreWindowed();
      return;
    }
  } else {
    if (SDL_SetWindowFullscreen(window_, 0) != 0) {
      Log::warning(std::string("cannot leave fullscreen: ") + SDL_GetError());
      return;
    }
    restoreWindowed();
  }
  fullscreen_ = fullscreen;
}

void SdlPlatform::applyResolution(Resolution resolution, bool fullscreen) {
  render_resolution_ = resolution;
  if (!options_.lock_fullscreen && fullscreen != fullscreen_) setFullscreen(fullscreen);
}

Resolution SdlPlatform::displaySize() const {
  const int index = window_ ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(index, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
    return drawableSize();
  return {mode.w, mode.h};
}

double SdlPlatform::now() const {
  return double(SDL_GetPerformanceCounter() - perf_start_) / double(SDL_GetPerformanceFrequency());
}

void SdlPlatform::openGamepad(int device_index) {
  if (!SDL_IsGameController(device_index)) return;
  SDL_GameController* pad = SDL_GameControllerOpen(device_index);
  if (!pad) return;
  const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
  if (gamepads_.count(id)) {
    SDL_GameControllerClose(pad);
    return;
  }
  gamepads_[id] = pad;
  Log::info(std::string("gamepad connected: ") + (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?"));
}

int SdlPlatform::pointerIdForFinger(int64_t finger) {
  auto it = finger_ids_.find(finger);
  if (it != finger_ids_.end()) return it->second;
  // The smallest id not in use, so the first finger is always 0.
  int id = 0;
  for (;;) {
    bool used = false;
    for (const auto& [f, i] : finger_ids_) used |= i == id;
    if (!used) break;
    ++id;
  }
  finger_ids_[finger] = id;
  return id;
}

void SdlPlatform::setPaused(World& world, bool paused) {
  if (paused) world.input().releaseAll();
  if (paused == paused_) return;
  paused_ = paused;
  finger_ids_.clear();
  mouse_buttons_ = {};
  world.app().setPausedFlag(paused);
  world.applicationPause(paused);
}

std::string SdlPlatform::systemLanguage() {
  static const std::pair<const char*, const char*> kNames[] = {
      {"pt", "Portuguese"}, {"en", "English"}, {"es", "Spanish"}, {"fr", "French"},
      {"de", "German"},     {"it", "Italian"}, {"ru", "Russian"}, {"tr", "Turkish"},
      {"ja", "Japanese"},   {"zh", "Chinese"}, {"ko", "Korean"},  {"ar", "Arabic"}};
  std::string result = "English";
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    if (locales[0].language) {
      for (const auto& [code, name] : kNames)
        if (std::string_view(locales[0].language) == code) result = name;
    }
    SDL_free(locales);
  }
  return result;
}

bool SdlPlatform::handleEvent(World& world, const SDL_Event& e) {
  Input& in = world.input();
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      return false;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      setPaused(world, true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      // Android may have dropped the GL context while we were away.
      if (context_ && SDL_GL_MakeCurrent(window_, context_) != 0) recreateContext();
      setPaused(world, false);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          setPaused(world, true);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          setPaused(world, false);
          break;
        case SDL_WINDOWEVENT_CLOSE:
          return false;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) break;
      const bool down = e.type == SDL_KEYDOWN;
      if (down && e.key.keysym.scancode == SDL_SCANCODE_F11) setFullscreen(!fullscreen_);
      const Key k = keyFromScancode(e.key.keysym.scancode);
      if (k != Key::None) in.setKey(k, down);
      break;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      if (pointer_captured_) {
        // Hidden and relative: only the movement means anything.
        in.addMouseMotion(toDrawable(float(e.motion.xrel), float(e.motion.yrel)));
        break;
      }
      const Vec2 p = toDrawable(float(e.motion.x), float(e.motion.y));
      if (options_.mouse_as_finger) {
        if (mouse_buttons_[0]) in.pointerMove(pointerIdForFinger(kMouseFinger), p);
        break;
      }
      in.setMouse(p, mouse_buttons_);
      if (mouse_buttons_[0]) in.pointerMove(kMousePointer, p);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                  : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      if (b < 0) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      const Vec2 p = toDrawable(float(e.button.x), float(e.button.y));
      if (options_.mouse_as_finger) {
        if (b != 0 || mouse_buttons_[0] == down) break;
        mouse_buttons_[0] = down;
        const int id = pointerIdForFinger(kMouseFinger);
        if (down) {
          in.pointerDown(id, p);
        } else {
          in.pointerUp(id, p);
          finger_ids_.erase(kMouseFinger);
        }
        break;
      }
      mouse_buttons_[size_t(b)] = down;
      in.setMouse(p, mouse_buttons_);
      // A captured mouse shoots and aims; it presses nothing on the interface.
      if (b == 0 && !pointer_captured_) down ? in.pointerDown(kMousePointer, p) : in.pointerUp(kMousePointer, p);
      break;
    }
    case SDL_MOUSEWHEEL:
      if (e.wheel.which != SDL_TOUCH_MOUSEID && !options_.mouse_as_finger) in.addWheel(e.wheel.preciseY);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const Resolution d = drawableSize();
      const Vec2 p(e.tfinger.x * float(d.width), e.tfinger.y * float(d.height));
      const int id = pointerIdForFinger(int64_t(e.tfinger.fingerId));
      if (e.type == SDL_FINGERDOWN) {
        in.pointerDown(id, p);
      } else if (e.type == SDL_FINGERMOTION) {
        in.pointerMove(id, p);
      } else {
        in.pointerUp(id, p);
        finger_ids_.erase(int64_t(e.tfinger.fingerId));
      }
      break;
    }
    case SDL_SENSORUPDATE: {
      if (!accelerometer_ || e.sensor.which != SDL_SensorGetInstanceID(accelerometer_)) break;
      // SDL gives m/s^2 in the portrait axes of the device (x right, y up,
      // z out of the screen), gravity as an upward reaction. Input wants g
      // in the landscape axes with gravity pointing down.
      const Vec3 a = -Vec3(e.sensor.data[0], e.sensor.data[1], e.sensor.data[2]) / kStandardGravity;
      const SDL_DisplayOrientation o = SDL_GetDisplayOrientation(SDL_GetWindowDisplayIndex(window_));
      const LandscapeRotation shown = o == SDL_ORIENTATION_LANDSCAPE           ? LandscapeRotation::RightEdgeUp
                                      : o == SDL_ORIENTATION_LANDSCAPE_FLIPPED ? LandscapeRotation::LeftEdgeUp
                                                                               : LandscapeRotation::Unknown;
      const Vec3 g = landscapeGravity(a, shown, rotation_guess_);
      in.setAcceleration(g);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      openGamepad(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = gamepads_.find(e.cdevice.which);
      if (it != gamepads_.end()) {
        SDL_GameControllerClose(it->second);
        gamepads_.erase(it);
        for (int axis = 0; axis < 6; ++axis) in.setGamepadAxis(axis, 0.0f);
      }
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      float v = float(e.caxis.value) / 32767.0f;
      v = std::clamp(v, -1.0f, 1.0f);
      if (std::abs(v) < 0.12f) v = 0.0f;  // stick dead zone
      int axis = -1;
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: axis = 0; break;
        case SDL_CONTROLLER_AXIS_LEFTY: axis = 1; v = -v; break;
        case SDL_CONTROLLER_AXIS_RIGHTX: axis = 2; break;
        case SDL_CONTROLLER_AXIS_RIGHTY: axis = 3; v = -v; break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: axis = 4; break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: axis = 5; break;
        default: break;
      }
      if (axis >= 0) in.setGamepadAxis(axis, v);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      if (const auto b = gamepadButtonOf(e.cbutton.button)) in.setGamepadButton(*b, down);
      // The menus are played with the pad's d-pad, A and B as keys too.
      const Key k = keyFromGamepadButton(e.cbutton.button);
      if (k != Key::None) in.setKey(k, down);
      break;
    }
    default:
      break;
  }
  return true;
}

bool SdlPlatform::pumpEvents(World& world) {
  world.input().beginFrame();
  if (background_requested_.exchange(false)) setPaused(world, true);
  bool keep_running = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) keep_running &= handleEvent(world, e);
  return keep_running;
}

void SdlPlatform::present() {
  if (!window_ || !context_) return;
  SDL_GL_SwapWindow(window_);
  pacer_.setRate(options_.frame_rate);
  const double wait = pacer_.waitAfterFrame(now());
  // SDL_Delay sleeps (whole milliseconds, rounded down): the grid of the
  // pacer takes up the remainder on the next frame.
  if (wait > 0.0005) SDL_Delay(Uint32(wait * 1000.0));
}

}  // namespace engine
