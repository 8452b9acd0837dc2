// Contact sheets of the people in motion, one per kind of character, written
// to docs/contact_sheets/<kind>.png: a row per motion (see kRows), eight
// frames across each, taken under Xvfb (`xvfb-run -a`), skipped without a
// display. The frames are looked at by people; the test checks that every
// cell shows a figure and that the motion changes from frame to frame.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include "engine/anim/anim_library.h"
#include "engine/anim/clip.h"
#include "engine/anim/pose.h"
#include "engine/render/camera.h"
#include "engine/render/content/skinned_people.h"
#include "engine/render/content/vehicles.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "gl_fixture.h"
#include "test_scene.h"

namespace engine::testing {
namespace {

using anim::HumanBone;

enum class Row { Walk, Run, CrouchWalk, Roll, Punch, Aim, Death, CarEntry, Motorbike };
constexpr Row kRows[] = {Row::Walk, Row::Run,   Row::CrouchWalk, Row::Roll,     Row::Punch,
                         Row::Aim,  Row::Death, Row::CarEntry,   Row::Motorbike};
constexpr int kFrames = 8;
constexpr int kCellW = 150, kCellH = 190;

// The clips of a row, played one after the other across its frames.
std::vector<const char*> clipsOf(Row row) {
  switch (row) {
    case Row::Walk: return {"walk"};
    case Row::Run: return {"run"};
    case Row::CrouchWalk: return {"crouch_walk"};
    case Row::Roll: return {"roll"};
    case Row::Punch: return {"punch_1", "punch_2", "punch_3"};
    case Row::Aim: return {"aim_pistol"};
    case Row::Death: return {"death_back"};
    case Row::CarEntry: return {"car_enter"};
    case Row::Motorbike: return {"moto_ride"};
  }
  return {};
}

// Frame `i` of a row from its clips: the local pose and where the root has
// gone (root motion from the start of the row).
struct SheetFrame {
  anim::LocalPose pose;
  Vec3 root{0.0f};
  Quat turn{1, 0, 0, 0};
};
bool clipFrame(anim::AnimLibrary& library, const anim::Skeleton& k, Row row, int i, SheetFrame& out) {
  std::vector<std::shared_ptr<const anim::Clip>> clips;
  float total = 0;
  bool loop = false;
  for (const char* name : clipsOf(row)) {
    std::string error;
    auto c = library.clip(name, error);
    if (!c) {
      ADD_FAILURE() << error;
      return false;
    }
    total += c->length;
    loop = c->loop;
    clips.push_back(std::move(c));
  }
  // A loop shows one cycle; a motion that ends shows its last frame too.
  float t = total * float(i) / float(loop ? kFrames : kFrames - 1);
  size_t n = 0;
  while (n + 1 < clips.size() && t > clips[n]->length) t -= clips[n++]->length;
  const anim::Clip& c = *clips[n];
  t = std::min(t, c.length);
  anim::sampleClip(c, anim::bindClip(c, k), anim::restPose(k), t, out.pose);
  out.root = c.rootTranslationAt(t);
  out.turn = c.rootRotationAt(t);
  return true;
}

// Row names stamped in the top left corner of each row (5 x 7 pixel letters,
// doubled), so a sheet reads without a key.
const char* rowName(Row row) {
  switch (row) {
    case Row::Walk: return "WALK";
    case Row::Run: return "RUN";
    case Row::CrouchWalk: return "CROUCH WALK";
    case Row::Roll: return "ROLL";
    case Row::Punch: return "PUNCH COMBO";
    case Row::Aim: return "AIM";
    case Row::Death: return "DEATH";
    case Row::CarEntry: return "CAR ENTRY";
    case Row::Motorbike: return "MOTORBIKE";
  }
  return "";
}

void stamp(std::vector<uint8_t>& rgba, int width, int x0, int y0, const char* text) {
  struct Glyph {
    char c;
    uint8_t rows[7];  // 5 bits a row, top first
  };
  static const Glyph font[] = {
      {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
      {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
      {'I', {14, 4, 4, 4, 4, 4, 14}},      {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
      {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 25, 21, 19, 17, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}},
      {'P', {30, 17, 17, 30, 16, 16, 16}}, {'R', {30, 17, 17, 30, 20, 18, 17}}, {'T', {31, 4, 4, 4, 4, 4, 4}},
      {'U', {17, 17, 17, 17, 17, 17, 14}}, {'W', {17, 17, 17, 21, 21, 21, 10}}, {'Y', {17, 17, 10, 4, 4, 4, 4}},
  };
  const int height = int(rgba.size() / 4 / size_t(width));
  for (int i = 0; text[i]; ++i) {
    const Glyph* g = nullptr;
    for (const Glyph& f : font)
      if (f.c == text[i]) g = &f;
    if (!g) continue;
    for (int r = 0; r < 7; ++r)
      for (int b = 0; b < 5; ++b) {
        if (!(g->rows[r] >> (4 - b) & 1)) continue;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            const int x = x0 + i * 12 + b * 2 + dx, y = y0 + r * 2 + dy;
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            uint8_t* p = &rgba[(size_t(y) * width + size_t(x)) * 4];
            p[0] = p[1] = p[2] = 20;
          }
      }
  }
}

class ContactSheet : public GlTest {
 protected:
  ContactSheet() {
    width_ = kCellW * kFrames;
    height_ = kCellH;
  }
};

TEST_F(ContactSheet, EveryKindOfCharacterInEveryMotion) {
  renderer_->releaseGl();
  WorldOptions o;
  o.assets_dir = STREETHEAT_ASSETS_DIR;
  world_ = std::make_unique<World>(o);
  RendererOptions ro;
  ro.shadow_map_size = 1024;
  renderer_ = &installRenderer(*world_, *platform_, ro);
  addSunAndSky(*world_, false);
  Object* ground = world_->createObject("Ground");
  ground->setLocalScale({400, 1, 60});
  ground->setPosition({80, 0, 0});
  auto* gr = ground->addComponent<MeshRenderer>();
  gr->setMesh("plane");
  gr->color = {0.62f, 0.63f, 0.64f};

  const LooksCatalogue& looks = personLooks(*world_);
  constexpr float kSpacing = 20.0f;  // m between the cells' sets
  std::vector<SkinnedMeshRenderer*> people;
  std::vector<Object*> cars, bikes;
  std::vector<Camera*> cams;
  for (int i = 0; i < kFrames; ++i) {
    const Vec3 at(float(i) * kSpacing, 0, 0);
    Object* p = buildSkinnedPerson(*world_, PersonLookData{}, nullptr, "Person_" + std::to_string(i));
    p->setPosition(at);
    people.push_back(p->getComponent<SkinnedMeshRenderer>());
    Object* car = buildVehicle(*world_, *findVehicle("car_sedan"));
    car->setPosition(at + Vec3(1.25f, 0, -0.35f));  // its left door where the clip starts
    // A see-through body: the sheet has no opening door, and the figure on
    // the seat is what it shows.
    if (auto* body = car->findChild("Body")->getComponent<MeshRenderer>()) {
      body->transparent = true;
      body->color.a = 0.3f;
      body->materials.clear();
    }
    cars.push_back(car);
    Object* bike = buildVehicle(*world_, *findVehicle("motorbike"));
    bike->setPosition(at);
    bikes.push_back(bike);
    Object* co = world_->createObject("Cam_" + std::to_string(i));
    auto* cam = co->addComponent<Camera>();
    cam->viewport = {float(i) / kFrames, 0, 1.0f / kFrames, 1};
    cam->field_of_view = 36;
    cam->clear = CameraClear::Color;
    cam->background = {0.78f, 0.82f, 0.86f, 1};
    cams.push_back(cam);
  }

  struct Kind {
    const char* file;
    const char* look;
  };
  const std::filesystem::path dir = std::filesystem::path(STREETHEAT_SOURCE_DIR) / "docs" / "contact_sheets";
  std::filesystem::create_directories(dir);
  for (const Kind kind : {Kind{"player", "player"}, Kind{"pedestrian", "pedestrian"},
                          Kind{"police_officer", "police_officer"}, Kind{"driver", "driver"}}) {
    const PersonLookData* look = looks.look(kind.look);
    ASSERT_TRUE(look) << kind.look;
    const auto body = humanoidBody(looks, look->body);
    for (SkinnedMeshRenderer* r : people) applyLook(*r, *body, *look);
    const anim::Skeleton& k = *body->skeleton;
    std::vector<uint8_t> sheet;
    anim::AnimLibrary& library = anim::AnimLibrary::of(*world_);
    for (const Row row : kRows) {
      const bool car = row == Row::CarEntry, bike = row == Row::Motorbike, wide = car || row == Row::Roll || row == Row::Death;
      for (int i = 0; i < kFrames; ++i) {
        cars[size_t(i)]->setActive(car);
        bikes[size_t(i)]->setActive(bike);
        SheetFrame f;
        ASSERT_TRUE(clipFrame(library, k, row, i, f)) << "a clip of row " << rowName(row) << " is missing";
        std::vector<Mat4> model;
        anim::modelSpace(k, f.pose, model);
        people[size_t(i)]->setBonePose(model);
        const Vec3 at(float(i) * kSpacing, 0, 0);
        people[size_t(i)]->object().setPosition(at + f.root);
        people[size_t(i)]->object().setRotation(f.turn);
        // The camera follows the hips over the ground, so a figure that
        // travels (roll, death, root motion) stays in its cell.
        const Vec3 hips = Vec3(people[size_t(i)]->object().localToWorld() * model[size_t(k.find(HumanBone::Hips))][3]);
        const Vec3 target(hips.x + (car ? 0.4f : 0.0f), 0.88f, hips.z);
        const float d = wide ? 0.95f : 0.8f;
        Object& co = cams[size_t(i)]->object();
        // Getting into the car is seen from outside its door.
        co.setPosition(target + (car ? Vec3(-3.0f, 0.9f, 2.4f) : Vec3(2.6f, 0.85f, 3.4f) * d));
        co.lookAt(target);
      }
      frame();
      std::vector<uint8_t> px;
      Resolution size;
      ASSERT_TRUE(renderer_->readWindow(px, size));
      ASSERT_EQ(size.width, kCellW * kFrames);
      // Each cell shows a figure against the backdrop, and the frames differ.
      double previous = -1;
      int changes = 0;
      for (int i = 0; i < kFrames; ++i) {
        const ImageStats cell = [&] {
          std::vector<uint8_t> c;
          for (int y = 0; y < size.height; ++y)
            c.insert(c.end(), px.begin() + (size_t(y) * size.width + size_t(i) * kCellW) * 4,
                     px.begin() + (size_t(y) * size.width + size_t(i + 1) * kCellW) * 4);
          return analyseRgba(c, kCellW, size.height);
        }();
        EXPECT_GT(cell.distinct_colours, 12) << kind.file << " row " << int(row) << " frame " << i;
        if (previous >= 0 && std::abs(cell.mean_luminance - previous) > 0.01) ++changes;
        previous = cell.mean_luminance;
      }
      EXPECT_GE(changes, 3) << kind.file << " row " << int(row) << ": the motion shows";
      stamp(px, size.width, 6, 6, rowName(row));
      sheet.insert(sheet.end(), px.begin(), px.end());
    }
    const int h = int(sheet.size() / (size_t(width_) * 4));
    for (size_t a = 3; a < sheet.size(); a += 4) sheet[a] = 255;
    const std::string file = (dir / (std::string(kind.file) + ".png")).string();
    ASSERT_TRUE(stbi_write_png(file.c_str(), width_, h, 4, sheet.data(), width_ * 4)) << file;
  }
}

}  // namespace
}  // namespace engine::testing
