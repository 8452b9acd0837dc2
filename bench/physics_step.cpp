// The physics step of a city-like scene, and ray casts into it:
//   a static ground, 2,000 static buildings (boxes) on a grid of streets,
//   150 kinematic cars moved by code along the streets, each with a front
//   trigger sensor, 150 capsule people (dynamic, upright) walking with two
//   trigger sensors each, 10 driven ray-cast-wheel cars, and 50 bullets in
//   flight with continuous detection (re-fired when spent).
// Goal on one core: the step under 2 ms, 1,000 rays under 0.5 ms.
// Steps report where their time went: sync_us (ours, bringing Bullet up to
// date), bullet_us (Bullet's stepSimulation), contacts_us (ours, write-back
// and gathering contacts).
//
// The last two benchmarks compare the two ways Bullet offers for trigger
// volumes on the same load (300 moving volumes among 2,000 boxes): sensor
// objects whose contacts are read from the manifolds after the step (what
// engine/physics does), against ghost objects that keep their own pair list
// and run the narrow phase for it themselves.
#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace {

using namespace engine;

constexpr float kCell = 20.0f;    // units between street centre lines
constexpr int kGrid = 45;         // 45 x 45 cells, 2,000 of them built on
constexpr float kHalfCity = kGrid * kCell * 0.5f;
constexpr float kStreet(int i) { return -kHalfCity + i * kCell; }  // centre line of street i

struct City {
  World world;
  PhysicsWorld* physics = nullptr;
  struct Mover {
    Object* object;
    Vec3 dir;
    float speed;
  };
  std::vector<Mover> traffic;
  std::vector<RigidBody*> people;
  std::vector<Vec3> people_dir;
  std::vector<RigidBody*> bullets;
  std::vector<Vec3> bullet_origin;
  std::vector<std::vector<WheelCollider*>> cars;
  std::mt19937 rng{1234};

  City() {
    Log::setEcho(false);
    installPhysics(world);
    physics = world.system<PhysicsWorld>();
    Object* ground = world.createObject("Ground");
    ground->setPosition({0, -0.5f, 0});
    ground->setLayer(kLayerTerrain);
    ground->addComponent<BoxCollider>()->size = {kGrid * kCell + 100, 1, kGrid * kCell + 100};

    std::uniform_real_distribution<float> width(8, 13), height(5, 30);
    int built = 0;
    for (int i = 0; i < kGrid && built < 2000; ++i)
      for (int j = 0; j < kGrid && built < 2000; ++j, ++built) {
        Object* b = world.createObject("Building");
        const float h = height(rng);
        b->setPosition({kStreet(i) + kCell * 0.5f, h * 0.5f, kStreet(j) + kCell * 0.5f});
        b->setLayer(kLayerWalls);
        b->addComponent<BoxCollider>()->size = {width(rng), h, width(rng)};
      }

    std::uniform_int_distribution<int> street(1, kGrid - 1);
    std::uniform_real_distribution<float> along(-kHalfCity, kHalfCity);
    for (int k = 0; k < 150; ++k) {
      Object* car = world.createObject("vehicle_running");
      const bool along_z = k % 2 == 0;
      const float lane = kStreet(street(rng)) + (k % 4 < 2 ? 2.0f : -2.0f);
      car->setPosition(along_z ? Vec3(lane, 0.8f, along(rng)) : Vec3(along(rng), 0.8f, lane));
      const Vec3 dir = along_z ? Vec3(0, 0, k % 4 < 2 ? 1 : -1) : Vec3(k % 4 < 2 ? 1 : -1, 0, 0);
      car->setRotation(lookRotation(dir));
      Object* shell = world.createObject("vehicle_collider", car);
      shell->addComponent<BoxCollider>()->size = {1.8f, 1.4f, 4.0f};
      Object* front = world.createObject("Front_Trigger", car);
      front->setLocalPosition({0, 0, 4});
      auto* sensor = front->addComponent<BoxCollider>();
      sensor->size = {1.6f, 1.0f, 3.0f};
      sensor->is_trigger = true;
      car->addComponent<RigidBody>()->is_kinematic = true;
      traffic.push_back({car, dir, 8.0f + (k % 5)});
    }

    for (int k = 0; k < 150; ++k) {
      Object* p = world.createObject("People");
      const bool along_z = k % 2 == 1;
      const float walk = kStreet(street(rng)) + (k % 4 < 2 ? 3.6f : -3.6f);  // pavement
      p->setPosition(along_z ? Vec3(walk, 1.0f, along(rng)) : Vec3(along(rng), 1.0f, walk));
      auto* cap = p->addComponent<CapsuleCollider>();
      cap->radius = 0.3f;
      cap->height = 1.8f;
      for (float z : {0.4f, -0.4f}) {
        Object* t = world.createObject(z > 0 ? "Trigger_Front" : "Trigger_Back", p);
        t->setLocalPosition({0, 0, z});
        auto* box = t->addComponent<BoxCollider>();
        box->size = {0.6f, 1.6f, 0.4f};
        box->is_trigger = true;
      }
      RigidBody* rb = p->addComponent<RigidBody>();
      rb->mass = 70;
      rb->constraints = kFreezeRotation;
      people.push_back(rb);
      people_dir.push_back(along_z ? Vec3(0, 0, k % 3 ? 1.2f : -1.2f) : Vec3(k % 3 ? 1.2f : -1.2f, 0, 0));
    }

    for (int k = 0; k < 10; ++k) {
      Object* car = world.createObject("Car_Driving");
      car->setPosition({kStreet(5 + 3 * k) + 2.0f, 0.9f, -kHalfCity + 30});
      world.createObject("vehicle_collider", car)->addComponent<BoxCollider>()->size = {1.8f, 0.6f, 4};
      std::vector<WheelCollider*> wheels;
      for (Vec3 m : {Vec3(-0.85f, -0.2f, 1.3f), Vec3(0.85f, -0.2f, 1.3f),
                     Vec3(-0.85f, -0.2f, -1.3f), Vec3(0.85f, -0.2f, -1.3f)}) {
        Object* w = world.createObject("Wheel", car);
        w->setLocalPosition(m);
        wheels.push_back(w->addComponent<WheelCollider>());
        wheels.back()->radius = 0.35f;
      }
      RigidBody* rb = car->addComponent<RigidBody>();
      rb->mass = 1200;
      rb->setCenterOfMass({0, -0.3f, 0});
      wheels[2]->motor_torque = wheels[3]->motor_torque = 400;
      cars.push_back(wheels);
    }

    for (int k = 0; k < 50; ++k) {
      Object* b = world.createObject("Bullet");
      b->setTag("Bullet");
      const Vec3 origin(kStreet(street(rng)), 1.2f, along(rng));
      b->setPosition(origin);
      b->addComponent<SphereCollider>()->radius = 0.05f;
      RigidBody* rb = b->addComponent<RigidBody>();
      rb->mass = 0.02f;
      rb->use_gravity = false;
      rb->collision_detection = int(CollisionDetection::Continuous);
      bullets.push_back(rb);
      bullet_origin.push_back(origin);
    }
  }

  // What the game's behaviours do each step: carry the traffic, walk the
  // people, re-fire spent bullets.
  void drive(float dt) {
    for (Mover& m : traffic) {
      Vec3 p = m.object->position() + m.dir * (m.speed * dt);
      if (std::abs(p.x) > kHalfCity) p.x = -p.x;
      if (std::abs(p.z) > kHalfCity) p.z = -p.z;
      m.object->setPosition(p);
    }
    for (size_t i = 0; i < people.size(); ++i) {
      const Vec3 v = people[i]->velocity();
      people[i]->setVelocity({people_dir[i].x, v.y, people_dir[i].z});
    }
    for (size_t i = 0; i < bullets.size(); ++i) {
      RigidBody* b = bullets[i];
      if (glm::distance(b->object().position(), bullet_origin[i]) > 150.0f ||
          glm::length(b->velocity()) < 100.0f) {
        b->object().setPosition(bullet_origin[i]);
        b->setVelocity((i % 2 ? Vec3(0, 0, 300) : Vec3(0, 0, -300)));
      }
    }
  }

  void step() {
    drive(world.time().fixedDeltaTime);
    world.frame(world.time().fixedDeltaTime);
  }
};

// Per-step microseconds of each part of the steps run since `before`:
// our sync of what changed, Bullet's own step, our write-back and contact
// gathering.
void stepShares(benchmark::State& state, const PhysicsWorld::Stats& before,
                const PhysicsWorld::Stats& after) {
  const double n = double(std::max<uint64_t>(1, after.steps - before.steps));
  state.counters["sync_us"] = (after.seconds_sync - before.seconds_sync) * 1e6 / n;
  state.counters["bullet_us"] = (after.seconds_bullet - before.seconds_bullet) * 1e6 / n;
  state.counters["contacts_us"] = (after.seconds_contacts - before.seconds_contacts) * 1e6 / n;
}

City& city() {
  static City c;
  static bool warmed = [] {
    for (int i = 0; i < 100; ++i) c.step();
    return true;
  }();
  (void)warmed;
  return c;
}

void BM_CityStep(benchmark::State& state) {
  City& c = city();
  const auto before = c.physics->stats();
  for (auto _ : state) c.step();
  const auto s = c.physics->stats();
  stepShares(state, before, s);
  state.counters["static"] = s.static_colliders;
  state.counters["bodies"] = s.bodies;
  state.counters["triggers"] = s.triggers;
  state.counters["touching"] = s.touching_pairs;
}
BENCHMARK(BM_CityStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CityRays1000(benchmark::State& state) {
  City& c = city();
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> along(-kHalfCity, kHalfCity);
  std::uniform_int_distribution<int> street(1, kGrid - 1);
  struct Ray {
    Vec3 origin, dir;
    float length;
  };
  std::vector<Ray> rays;
  for (int i = 0; i < 500; ++i)  // ground probes, 5 units down
    rays.push_back({{along(rng), 1.5f, along(rng)}, {0, -1, 0}, 5.0f});
  for (int i = 0; i < 500; ++i)  // aim rays along the streets, 100 units
    rays.push_back({{kStreet(street(rng)) + 1.0f, 1.4f, along(rng)},
                    glm::normalize(Vec3(0.05f * (i % 7 - 3), 0, i % 2 ? 1 : -1)), 100.0f});
  int hits = 0;
  for (auto _ : state) {
    for (const Ray& r : rays) {
      RaycastHit hit;
      hits += c.physics->raycast(r.origin, r.dir, hit, r.length);
    }
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hit_share"] = double(hits) / (double(state.iterations()) * rays.size());
}
BENCHMARK(BM_CityRays1000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// --- idle statics -------------------------------------------------------------
// N static boxes that nothing moves, on a ground, with nothing else in the
// world: what a city's streets and buildings cost when no code touches them.
// The step should cost (nearly) nothing whatever N is.

struct IdleStatics {
  World world;
  PhysicsWorld* physics = nullptr;

  explicit IdleStatics(int n) {
    Log::setEcho(false);
    installPhysics(world);
    physics = world.system<PhysicsWorld>();
    const int side = int(std::ceil(std::sqrt(float(n))));
    Object* ground = world.createObject("Ground");
    ground->setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = {side * 10.0f + 20, 1, side * 10.0f + 20};
    for (int i = 0; i < n; ++i) {
      Object* b = world.createObject("Building");
      b->setPosition({(i % side - side * 0.5f) * 10.0f, 2.0f, (i / side - side * 0.5f) * 10.0f});
      b->addComponent<BoxCollider>()->size = {6, 4, 6};
    }
    for (int i = 0; i < 300; ++i) world.frame(world.time().fixedDeltaTime);
  }
};

void BM_IdleStaticsStep(benchmark::State& state) {
  IdleStatics scene(int(state.range(0)));
  const auto before = scene.physics->stats();
  for (auto _ : state) scene.world.frame(scene.world.time().fixedDeltaTime);
  const auto after = scene.physics->stats();
  state.counters["static"] = after.static_colliders;
  stepShares(state, before, after);
}
BENCHMARK(BM_IdleStaticsStep)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// --- sensor objects against ghost objects, raw Bullet --------------------------

// The world's pass leaves ghost pairs to the ghosts.
void skipGhostPairs(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
  if (btGhostObject::upcast(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)) ||
      btGhostObject::upcast(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)))
    return;
  btCollisionDispatcher::defaultNearCallback(pair, d, info);
}

struct TriggerLoad {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  btBoxShape building{btVector3(5, 10, 5)};
  btBoxShape sensor{btVector3(0.8f, 0.5f, 1.5f)};
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btCollisionObject>> movers;
  std::unique_ptr<btGhostPairCallback> ghost_callback;
  bool ghosts;

  explicit TriggerLoad(bool use_ghosts) : ghosts(use_ghosts) {
    world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    world->setForceUpdateAllAabbs(false);
    if (ghosts) {
      ghost_callback = std::make_unique<btGhostPairCallback>();
      broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(ghost_callback.get());
    }
    for (int i = 0; i < 2000; ++i) {
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(&building);
      o->setWorldTransform(btTransform(btQuaternion::getIdentity(),
                                       btVector3(kStreet(i / kGrid) + 10, 10, kStreet(i % kGrid) + 10)));
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      o->setActivationState(ISLAND_SLEEPING);
      world->addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
      statics.push_back(std::move(o));
    }
    for (int i = 0; i < 300; ++i) {
      std::unique_ptr<btCollisionObject> o;
      if (ghosts)
        o = std::make_unique<btPairCachingGhostObject>();
      else
        o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(&sensor);
      o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                           btCollisionObject::CF_NO_CONTACT_RESPONSE);
      o->forceActivationState(DISABLE_DEACTIVATION);
      world->addCollisionObject(o.get(), btBroadphaseProxy::SensorTrigger,
                                ghosts ? btBroadphaseProxy::StaticFilter : btBroadphaseProxy::AllFilter);
      movers.push_back(std::move(o));
    }
  }

  int step(int frame) {
    for (size_t i = 0; i < movers.size(); ++i) {
      // Along the streets, brushing the building corners.
      const float t = float(frame) * 0.2f + float(i) * 3.0f;
      const float lane = kStreet(int(i % (kGrid - 1)) + 1) + 4.5f;
      const float along = std::fmod(t, 2 * kHalfCity) - kHalfCity;
      movers[i]->setWorldTransform(btTransform(
          btQuaternion::getIdentity(), i % 2 ? btVector3(lane, 1, along) : btVector3(along, 1, lane)));
    }
    int touching = 0;
    if (!ghosts) {
      // The world's own narrow phase made the manifolds; read them.
      world->stepSimulation(0.02f, 0, 0.02f);
      for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
        const btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(m);
        for (int p = 0; p < pm->getNumContacts(); ++p)
          if (pm->getContactPoint(p).getDistance() <= 0) {
            ++touching;
            break;
          }
      }
    } else {
      // Ghosts only get bounds overlaps from the broadphase; the exact test
      // is run per ghost on its own pair list (pairs filtered out of the world
      // pass so the narrow phase runs once).
      dispatcher.setNearCallback(skipGhostPairs);
      world->stepSimulation(0.02f, 0, 0.02f);
      dispatcher.setNearCallback(btCollisionDispatcher::defaultNearCallback);
      btManifoldArray manifolds;
      for (auto& o : movers) {
        auto* ghost = static_cast<btPairCachingGhostObject*>(o.get());
        btHashedOverlappingPairCache* cache = ghost->getOverlappingPairCache();
        dispatcher.dispatchAllCollisionPairs(cache, world->getDispatchInfo(), &dispatcher);
        btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
        for (int p = 0; p < pairs.size(); ++p) {
          manifolds.clear();
          if (pairs[p].m_algorithm) pairs[p].m_algorithm->getAllContactManifolds(manifolds);
          bool hit = false;
          for (int k = 0; k < manifolds.size() && !hit; ++k)
            for (int c = 0; c < manifolds[k]->getNumContacts(); ++c)
              if (manifolds[k]->getContactPoint(c).getDistance() <= 0) hit = true;
          touching += hit;
        }
      }
    }
    return touching;
  }

  ~TriggerLoad() {
    for (auto& o : movers) world->removeCollisionObject(o.get());
    for (auto& o : statics) world->removeCollisionObject(o.get());
  }
};

void triggerBenchmark(benchmark::State& state, bool ghosts) {
  TriggerLoad load(ghosts);
  int frame = 0;
  for (int i = 0; i < 50; ++i) load.step(frame++);
  long touching = 0;
  for (auto _ : state) touching += load.step(frame++);
  state.counters["touching_per_step"] = double(touching) / double(state.iterations());
}

void BM_TriggersAsSensorObjects(benchmark::State& state) { triggerBenchmark(state, false); }
void BM_TriggersAsGhostObjects(benchmark::State& state) { triggerBenchmark(state, true); }
BENCHMARK(BM_TriggersAsSensorObjects)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_TriggersAsGhostObjects)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
