// The world's object indices: by name, tag, type, path and the root list
// (engine rule 7), checked against a plain model through mass destroys,
// renames and re-tags.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/core/log.h"
#include "probe.h"

using engine::Object;
using engine::World;

namespace {

class ObjectIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    engine::Log::clear();
    world.time().fixedDeltaTime = 100.0f;
  }
  World world;
};

// What finding must answer: per key, the objects in the order they took
// that key (a rename or re-tag puts an object last under its new key).
struct Model {
  std::map<std::string, std::vector<Object*>> names, tags;
  std::vector<Object*> roots;

  static void drop(std::vector<Object*>& v, Object* o) { v.erase(std::find(v.begin(), v.end(), o)); }
  void add(Object* o) {
    names[o->name()].push_back(o);
    tags[o->tag()].push_back(o);
    roots.push_back(o);
  }
  void remove(Object* o) {
    drop(names[o->name()], o);
    drop(tags[o->tag()], o);
    drop(roots, o);
  }
  void rename(Object* o, const std::string& n) {
    drop(names[o->name()], o);
    names[n].push_back(o);
    o->setName(n);
  }
  void retag(Object* o, const std::string& t) {
    drop(tags[o->tag()], o);
    tags[t].push_back(o);
    o->setTag(t);
  }
  void check(const World& world) const {
    for (const auto& [name, objects] : names) {
      SCOPED_TRACE("name " + name);
      EXPECT_EQ(world.findAll(name), objects);
      EXPECT_EQ(world.find(name), objects.empty() ? nullptr : objects.front());
    }
    for (const auto& [tag, objects] : tags) {
      SCOPED_TRACE("tag " + tag);
      EXPECT_EQ(world.findObjectsWithTag(tag), objects);
      EXPECT_EQ(world.findWithTag(tag), objects.empty() ? nullptr : objects.front());
    }
    EXPECT_EQ(world.roots(), roots);
    size_t count = 0;
    for (const auto& entry : names) count += entry.second.size();
    EXPECT_EQ(world.objectCount(), count);
  }
};

TEST_F(ObjectIndexTest, IndicesFollowMassDestroyRenameAndRetag) {
  Model model;
  std::vector<Object*> all;
  const char* names[] = {"Lamp", "Kerb", "Tree"};
  for (int i = 0; i < 300; ++i) {
    Object* o = world.createObject(names[i % 3]);
    o->addComponent<test::Idle>();
    if (i % 5 == 0) o->setTag("Sector");
    all.push_back(o);
  }
  for (Object* o : all) model.add(o);
  model.check(world);

  // Destroy two thirds in one frame (every list must close its holes), then
  // rename and re-tag some of the rest, then destroy again.
  std::vector<Object*> kept;
  for (size_t i = 0; i < all.size(); ++i) {
    if (i % 3 != 0) {
      world.destroy(all[i]);
      model.remove(all[i]);
    } else {
      kept.push_back(all[i]);
    }
  }
  world.frame(1 / 60.f);
  model.check(world);
  EXPECT_EQ(world.findObjectsOfType<test::Idle>().size(), kept.size());

  for (size_t i = 0; i < kept.size(); i += 4) model.rename(kept[i], "Bench");
  for (size_t i = 1; i < kept.size(); i += 3) model.retag(kept[i], "Street");
  model.check(world);

  for (size_t i = 0; i < kept.size(); i += 2) {
    world.destroy(kept[i]);
    model.remove(kept[i]);
  }
  world.frame(1 / 60.f);
  model.check(world);

  // Re-parenting takes an object off the root list and back on at the end.
  Object* a = kept[1];
  Object* b = kept[3];
  a->setParent(b);
  Model::drop(model.roots, a);
  model.check(world);
  a->setParent(nullptr);
  model.roots.push_back(a);
  model.check(world);
}

TEST_F(ObjectIndexTest, FindingSeesActiveObjectsOnly) {
  Object* first = world.createObject("Car");
  Object* second = world.createObject("Car");
  first->setTag("Traffic");
  second->setTag("Traffic");
  first->addComponent<test::Idle>();
  second->addComponent<test::Idle>();
  first->setActive(false);
  EXPECT_EQ(world.find("Car"), second);
  EXPECT_EQ(world.findAll("Car"), std::vector<Object*>{second});
  EXPECT_EQ(world.findWithTag("Traffic"), second);
  EXPECT_EQ(world.findObjectOfType<test::Idle>(), second->getComponent<test::Idle>());
  first->setActive(true);
  EXPECT_EQ(world.find("Car"), first);
  world.destroy(first);
  world.frame(1 / 60.f);
  EXPECT_EQ(world.findAll("Car"), std::vector<Object*>{second});
  EXPECT_EQ(world.findObjectsOfType<test::Idle>().size(), 1u);
}

TEST_F(ObjectIndexTest, FindByPathMatchesTheNamesAboveTheLeaf) {
  // City/Block/Lamp, City/Block2/Lamp, Park/Lamp, Shed/Lamp (Shed inactive)
  Object* city = world.createObject("City");
  Object* block = world.createObject("Block", city);
  Object* lamp1 = world.createObject("Lamp", block);
  Object* block2 = world.createObject("Block2", city);
  Object* lamp2 = world.createObject("Lamp", block2);
  Object* park = world.createObject("Park");
  Object* lamp3 = world.createObject("Lamp", park);
  Object* shed = world.createObject("Shed");
  world.createObject("Lamp", shed);
  shed->setActive(false);

  struct Case {
    const char* path;
    Object* expect;
  };
  const Case cases[] = {
      {"Lamp", lamp1},              // bare name: as find()
      {"Block2/Lamp", lamp2},       // the parent may sit anywhere
      {"City/Block2/Lamp", lamp2},
      {"City/Block/Lamp", lamp1},
      {"Park/Lamp", lamp3},
      {"/City/Block/Lamp", lamp1},  // a leading '/' starts at a root
      {"/Block/Lamp", nullptr},     // Block is no root
      {"/Park", park},
      {"/Block", nullptr},
      {"Block", block},
      {"Shed/Lamp", nullptr},       // inactive
      {"Town/Block/Lamp", nullptr},
      {"Block/Block2/Lamp", nullptr},
      {"City//Lamp", nullptr},
      {"Block/", nullptr},
      {"Ghost/Lamp", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(world.findPath(c.path), c.expect);
  }
  // Deactivating the first lamp leaves the bare name to the next active one,
  // and its own path finds nothing.
  lamp1->setActive(false);
  EXPECT_EQ(world.findPath("Lamp"), lamp2);
  EXPECT_EQ(world.findPath("Block/Lamp"), nullptr);
}

}  // namespace
