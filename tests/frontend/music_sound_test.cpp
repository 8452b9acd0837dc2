// The music player and the interface sound player on the boot scene's
// objects: switching music on and off, fading, one click per frame.
#include "engine/audio/audio.h"
#include "frontend/controller.h"
#include "frontend/music_player.h"
#include "frontend/sound_player.h"
#include "menu_fixture.h"

namespace {

using menutest::MenuTest;
using menutest::object;
using menutest::scene;

class MusicSoundTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    world.scenes().addScene("Blank", scene({object("Nothing")}));
  }
  // The boot scene without its 3 s wait mattering: players, then frames.
  void boot() {
    ASSERT_TRUE(world.loadSceneNow("Boot")) << errorText();
    frames(1);
  }
  engine::AudioSystem& audio() { return *world.system<engine::AudioSystem>(); }
  engine::AudioSource* music() {
    return world.find("MusicPlayer")->getComponent<engine::AudioSource>();
  }
};

TEST_F(MusicSoundTest, MusicIsOnForAFreshInstallAndFadesIn) {
  boot();
  EXPECT_EQ(MusicPlayer::music, 0);
  EXPECT_TRUE(music()->isPlaying());
  EXPECT_TRUE(audio().isClipPlaying("menu_music"));
  const float target = world.find("MusicPlayer")->getComponent<MusicPlayer>()->target_volume;
  seconds(0.5f);
  EXPECT_NEAR(music()->volume, 0.5f, 0.02f);
  seconds(0.6f);
  EXPECT_FLOAT_EQ(music()->volume, target);  // never beyond it
}

TEST_F(MusicSoundTest, MusicSavedOffStartsSilentAndSwitchingItOnStartsItWithinAFrame) {
  world.prefs().setInt("music", 1);
  boot();
  seconds(0.5f);
  EXPECT_EQ(MusicPlayer::music, 1);
  EXPECT_FALSE(music()->isPlaying());
  EXPECT_EQ(audio().playCount("menu_music"), 0);

  // The settings panel's music button, in the main menu.
  ASSERT_TRUE(world.loadSceneNow("MainMenu")) << errorText();
  frames(1);
  press("Button_Settings");
  frames(1);
  press("Button_Music");
  EXPECT_EQ(world.prefs().getInt("music"), 0);
  frames(1);
  EXPECT_TRUE(music()->isPlaying());
  EXPECT_EQ(audio().playCount("menu_music"), 1);

  press("Button_Music");  // and off again: stopped, not only faded
  frames(1);
  EXPECT_FALSE(music()->isPlaying());
}

TEST_F(MusicSoundTest, EnteringACityFadesTheMusicOutWithinASecondAndTheNextMenuBackIn) {
  boot();
  seconds(1.1f);
  const float full = music()->volume;
  ASSERT_GT(full, 0.5f);
  // What the driving controls do when a city starts.
  MusicPlayer::can_play_music = false;
  seconds(0.5f);
  EXPECT_NEAR(music()->volume, full - 0.5f, 0.02f);
  seconds(full - 0.5f + 0.02f);
  EXPECT_FLOAT_EQ(music()->volume, 0.0f);
  EXPECT_TRUE(music()->isPlaying());  // faded out, still playing

  // A paused city (time scale 0) holds the fade where it is.
  MusicPlayer::can_play_music = true;
  world.time().timeScale = 0.0f;
  seconds(0.5f);
  EXPECT_FLOAT_EQ(music()->volume, 0.0f);
  world.time().timeScale = 1.0f;

  ASSERT_TRUE(world.loadSceneNow("MainMenu"));
  MusicPlayer::can_play_music = false;
  frames(1);  // the main menu asks for the music when it starts
  EXPECT_TRUE(MusicPlayer::can_play_music);
  seconds(1.1f);
  EXPECT_FLOAT_EQ(music()->volume, full);
}

TEST_F(MusicSoundTest, TheLoadersFadeTheMusicBackIn) {
  for (const char* loader : {"Loading", "Loading_MainMenu"}) {
    SCOPED_TRACE(loader);
    MusicPlayer::can_play_music = false;
    world.scenes().addScene("City_1", scene({object("City")}));  // a quiet stand-in
    ASSERT_TRUE(world.loadSceneNow(loader)) << errorText();
    EXPECT_TRUE(MusicPlayer::can_play_music);
  }
}

TEST_F(MusicSoundTest, TwoPressesInOneFrameGiveOneClickAndTheLastRequestWins) {
  boot();
  ASSERT_TRUE(world.loadSceneNow("MainMenu"));
  frames(1);
  audio().clearHistory();
  press("Button_Settings");
  press("Button_Settings");
  frames(1);
  EXPECT_EQ(audio().playCount("click"), 1);
  EXPECT_EQ(Sound_Player::audio, "idle");

  Sound_Player::audio = "click";
  Sound_Player::audio = "cash";  // a later request in the same frame replaces it
  frames(1);
  EXPECT_EQ(audio().playCount("click"), 1);
  EXPECT_EQ(audio().playCount("cash"), 1);
  frames(3);  // each request plays once
  EXPECT_EQ(audio().playCount("click"), 1);
  EXPECT_EQ(audio().playCount("cash"), 1);
}

TEST_F(MusicSoundTest, InterfaceSoundsPlayOnTheirOwnSourceAcrossScenes) {
  boot();
  for (const char* s : {"MainMenu", "Vehicle_Selection", "Blank"}) {
    SCOPED_TRACE(s);
    ASSERT_TRUE(world.loadSceneNow(s));
    audio().clearHistory();
    Sound_Player::audio = "click";
    frames(1);
    ASSERT_EQ(audio().history().size(), 1u);
    EXPECT_EQ(audio().history().back().clip, "click");
    EXPECT_EQ(audio().history().back().object, "Sound_Player");
    EXPECT_TRUE(audio().history().back().one_shot);
  }
}

TEST_F(MusicSoundTest, OnlyTheFirstSoundPlayerStaysAndBothPlayersSurviveLoads) {
  boot();
  engine::Object* first = world.find("Sound_Player");
  EXPECT_TRUE(Sound_Player::started);
  // A second boot scene (or any scene with a copy) brings a second one.
  ASSERT_TRUE(world.loadSceneNow("Boot"));
  audio().clearHistory();
  Sound_Player::audio = "click";
  frames(1);
  EXPECT_EQ(world.findAll("Sound_Player").size(), 1u);
  EXPECT_EQ(world.find("Sound_Player"), first);
  EXPECT_EQ(audio().playCount("click"), 1);

  ASSERT_TRUE(world.loadSceneNow("Blank"));
  frames(1);
  EXPECT_EQ(world.find("Sound_Player"), first);
  EXPECT_NE(world.find("MusicPlayer"), nullptr);
  EXPECT_TRUE(world.isPersistent(world.find("MusicPlayer")));
}

TEST_F(MusicSoundTest, AMusicPlayerWithoutASourceOfItsOwnUsesTheOneGiven) {
  engine::Object* holder = world.createObject("Holder");
  auto* source = holder->addComponent<engine::AudioSource>();
  source->play_on_awake = false;
  source->clip = engine::AudioClipLibrary::instance().find("menu_music");
  engine::Object* player = world.createObject("MusicPlayer");
  player->addComponent<MusicPlayer>()->audio = engine::Handle<engine::AudioSource>(source);
  frames(1);
  EXPECT_TRUE(source->isPlaying());
}

}  // namespace
