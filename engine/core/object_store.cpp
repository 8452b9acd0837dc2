/*
 * Files objects under their name and tag, and behaviours into one bucket per concrete type, then
 * answers lookups from those indices. An object's entry is located through its current name or
 * tag, so it has to be unindexed before that string changes and before the object is freed.
 * Behaviours are indexed separately from add(), but erase() and clear() unindex those still
 * attached.
 */
#include "engine/core/object_store.h"

namespace engine {
namespace {

// Name and tag indices hold every object; finding sees the active ones.
template <class Index>
Object* firstActive(const Index& index, std::string_view key) {
  auto it = index.find(key);
  if (it == index.end()) return nullptr;
  for (Object* o : it->second.items())
    if (o && o->activeInHierarchy()) return o;
  return nullptr;
}

template <class Index>
std::vector<Object*> allActive(const Index& index, std::string_view key) {
  std::vector<Object*> out;
  auto it = index.find(key);
  if (it == index.end()) return out;
  for (Object* o : it->second.items())
    if (o && o->activeInHierarchy()) out.push_back(o);
  return out;
}

template <class Index>
void addTo(Index& index, const std::string& key, Object* o) {
  auto it = index.find(key);
  // The first object under a key creates its list; removeFrom erases the list again with the last
  // one.
  if (it == index.end()) it = index.emplace(key, typename Index::mapped_type{}).first;
  it->second.add(o);
}

template <class Index>
void removeFrom(Index& index, const std::string& key, Object* o) {
  auto it = index.find(key);
  if (it == index.end()) return;
  it->second.remove(o);
  // Unique names (numbered copies) must not leave empty entries behind.
  if (it->second.empty()) index.erase(it);
}

}  // namespace

ObjectStore::ObjectStore() = default;

ObjectStore::~ObjectStore() { clear(); }

Object* ObjectStore::add(std::unique_ptr<Object> object) {
  Object* raw = object.get();
  objects_.emplace(raw, std::move(object));
  indexName(raw);
  indexTag(raw);
  return raw;
}

void ObjectStore::erase(Object* o) {
  auto it = objects_.find(o);
  // Up to here o is only a key and is not dereferenced, so a pointer the store does not hold is
  // ignored.
  if (it == objects_.end()) return;
  for (auto& c : o->components_) unindexType(c.get());
  roots_.remove(o);
  // Both calls read the strings inside o, so they have to run before the erase below frees it.
  unindexName(o);
  unindexTag(o);
  objects_.erase(it);
}

// Type buckets and learnt matches are kept: they describe types, not the objects being freed.
void ObjectStore::clear() {
  // Behaviours point at their buckets: drop them from the buckets first.
  for (auto& [o, owned] : objects_)
    for (auto& c : owned->components_) unindexType(c.get());
  objects_.clear();
  roots_.clear();
  by_name_.clear();
  by_tag_.clear();
}

std::vector<Object*> ObjectStore::listedRoots() const {
  std::vector<Object*> out;
  out.reserve(roots_.size());
  for (Object* o : roots_.items())
    if (o && !o->hiddenFromListings()) out.push_back(o);
  return out;
}

// --- names and tags ---------------------------------------------------------------

void ObjectStore::indexName(Object* o) { addTo(by_name_, o->name_, o); }
void ObjectStore::unindexName(Object* o) { removeFrom(by_name_, o->name_, o); }
void ObjectStore::indexTag(Object* o) { addTo(by_tag_, o->tag_, o); }
void ObjectStore::unindexTag(Object* o) { removeFrom(by_tag_, o->tag_, o); }

Object* ObjectStore::find(std::string_view name) const { return firstActive(by_name_, name); }

std::vector<Object*> ObjectStore::findAll(std::string_view name) const {
  return allActive(by_name_, name);
}

Object* ObjectStore::findWithTag(std::string_view tag) const { return firstActive(by_tag_, tag); }

std::vector<Object*> ObjectStore::findObjectsWithTag(std::string_view tag) const {
  return allActive(by_tag_, tag);
}

// Looks up the last name in the index, then checks parents upwards. For "/A/B/C" the leaf is "C"
// and above is "A/B": each active C needs a parent B, whose parent is A, and the leading slash
// requires that A has no parent.
Object* ObjectStore::findPath(std::string_view path) const {
  const bool anchored = !path.empty() && path.front() == '/';
  if (anchored) path.remove_prefix(1);
  const size_t last_slash = path.rfind('/');
  if (last_slash == std::string_view::npos) {
    Object* o = find(path);
    return o && (!anchored || !o->parent_) ? o : nullptr;
  }
  const std::string_view leaf = path.substr(last_slash + 1);
  const std::string_view above = path.substr(0, last_slash);
  // A trailing slash, as in "A/", leaves no leaf and finds nothing.
  if (leaf.empty()) return nullptr;
  auto it = by_name_.find(leaf);
  if (it == by_name_.end()) return nullptr;
  for (Object* o : it->second.items()) {
    if (!o || !o->activeInHierarchy()) continue;
    // Match the names above the leaf, nearest first, against its ancestors.
    const Object* ancestor = o->parent_;
    std::string_view rest = above;
    bool match = true;
    while (match) {
      const size_t slash = rest.rfind('/');
      const std::string_view part = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
      // An empty part, as in "A//B", matches no object, and running out of ancestors before names
      // is a mismatch too.
      if (part.empty() || !ancestor || ancestor->name_ != part) {
        match = false;
        break;
      }
      if (slash == std::string_view::npos) break;
      rest = rest.substr(0, slash);
      ancestor = ancestor->parent_;
    }
    // A match leaves the loop before ancestor moves up, so here it is non-null and is the object
    // that matched the topmost name.
    if (match && (!anchored || !ancestor->parent_)) return o;
  }
  return nullptr;
}

// --- behaviour types ----------------------------------------------------------------

void ObjectStore::indexType(Behaviour* b, std::type_index type) {
  auto it = bucket_of_type_.find(type);
  TypeBucket* bucket;
  if (it != bucket_of_type_.end()) {
    bucket = it->second;
  } else {
    // The number is the size before the push, so it equals the bucket's index. Holding buckets by
    // unique_ptr keeps their addresses stable when the vector grows.
    buckets_.push_back(std::make_unique<TypeBucket>(type, uint32_t(buckets_.size())));
    bucket = buckets_.back().get();
    bucket_of_type_.emplace(type, bucket);
  }
  bucket->items.add(b);
  b->type_bucket_ = bucket;
}

void ObjectStore::unindexType(Behaviour* b) {
  // A null bucket means not indexed, which makes a second call harmless; erase() and clear()
  // depend on that for behaviours already unindexed.
  if (!b->type_bucket_) return;
  b->type_bucket_->items.remove(b);
  b->type_bucket_ = nullptr;
}

const std::vector<uint8_t>& ObjectStore::matchesFor(std::type_index query,
                                                    bool (*is)(Behaviour*)) const {
  std::vector<uint8_t>& m = type_matches_[query];
  // Growing keeps earlier answers and marks buckets added since the last query as unknown. Answers
  // are cached per query type, so each query must come with the same test every time.
  m.resize(buckets_.size(), 0);
  for (size_t i = 0; i < buckets_.size(); ++i) {
    if (m[i] != 0) continue;
    const TypeBucket& bucket = *buckets_[i];
    // The exact type needs no behaviour to test, so even an empty bucket is settled here.
    if (bucket.type == query) {
      m[i] = 1;
      continue;
    }
    // Every behaviour of a bucket has the same dynamic type, so one answers
    // for all. An empty bucket waits until it holds one.
    for (Behaviour* b : bucket.items.items())
      if (b) {
        m[i] = is(b) ? 1 : 2;
        break;
      }
  }
  return m;
}

}  // namespace engine
