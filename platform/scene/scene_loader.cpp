#include "platform/scene/scene_loader.h"

#include "platform/core/registry.h"
#include "platform/scene/assets.h"
#include "platform/scene/data_reader.h"
#include "platform/scene/json_reader.h"
#include "platform/scene/prefab.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <sstream>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#endif

namespace hl {
namespace {

const std::vector<std::string_view> kTopKeys = {"$schema", "format", "objects"};
const std::vector<std::string_view> kObjectKeys = {"id",       "name",       "tag",       "layer",
                                                   "active",   "persistent", "transform", "components",
                                                   "children", "prefab",     "overrides"};
const std::vector<std::string_view> kTransformKeys = {"position", "rotation", "scale"};

template <class Range>
bool Contains(const Range& r, std::string_view s) {
  return std::find(std::begin(r), std::end(r), s) != std::end(r);
}

std::string Demangle(const std::type_info& t) {
  int status = 0;
  char* s = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && s ? s : t.name();
  std::free(s);
  if (out.rfind("hl::", 0) == 0) out.erase(0, 4);
  return out;
}

std::string ClassName(const std::type_info& t) {
  if (const TypeInfo* info = Registry::Get().Find(t)) return info->name;
  return Demangle(t);
}

std::string ComponentName(const Component& c) { return c.type() ? c.type()->name : Demangle(typeid(c)); }

// A component is "of" a class when it is exactly that class or a registered subclass
// (`want`: the class's registration, or null when it has none).
bool Matches(const Component& c, const std::type_info& expected, const TypeInfo* want) {
  if (typeid(c) == expected) return true;
  return want && c.type() && c.type()->IsA(want);
}

bool ValidId(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '.' || c == ':' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// Named, not anonymous: SceneBuild (declared in the header) keeps the builder.
namespace scene_loader_detail {

// Where a value was read: its file, that file's parsed text and the id scope of the prefab
// instance it belongs to ("" for the scene itself, "fridge/" inside the instance "fridge").
struct Source {
  std::string file;
  const LocatedJson* doc = nullptr;
  std::string scope;
  std::string note;  // " (prefab \"Fridge\" instanced at scenes/Kitchen.json:12)", after messages
};

// One key of an object or component as it will be read: from the file itself, or from a
// prefab instance's keys or overrides, which replace the key (or, for "transform",
// "components" and "children", add to it).
struct Member {
  std::string key;
  const Json* value = nullptr;
  const Source* src = nullptr;    // null: a key of the value being read, at the current place
  std::vector<std::string> path;  // with src: of the value in src's file
  bool patched = false;
  bool refused = false;  // an override of a key that cannot change: reported, never read
};

constexpr size_t kMaxPrefabDepth = 32;
const std::vector<std::string_view> kFixedObjectKeys = {"id", "prefab", "overrides"};
const std::vector<std::string_view> kFixedComponentKeys = {"type", "id"};

std::string RefusedObjectKeyMessage(std::string_view key) {
  return fmt::format("\"{}\" of an object in a prefab cannot be overridden{}", key,
                     key == "overrides" ? "; give the override the whole id path (\"door/handle\")" : "");
}

bool Accumulates(std::string_view key) {
  return key == "transform" || key == "components" || key == "children";
}

// Full ids and what they name, in the order added. Its slots are zeroed memory whose pages
// are first touched when an id lands on them, so sizing it for a large scene up front costs
// nothing then (an unordered_map zeroes all its buckets when reserved: milliseconds of page
// faults in one slice).
template <class T>
class IdTable {
 public:
  struct Entry {
    std::string key;
    T value;
    size_t hash;
  };

  IdTable() = default;
  ~IdTable() { FreeSlots(slots_, capacity_); }
  IdTable(const IdTable&) = delete;
  IdTable& operator=(const IdTable&) = delete;

  void reserve(size_t n) {
    if (2 * n > capacity_) Rehash(std::bit_ceil(std::max<size_t>(2 * n, 16)));
  }
  // The value of `key`, made from `value` if the key is new; false when it was there.
  std::pair<T*, bool> emplace(std::string key, T value) {
    if (2 * (entries_.size() + 1) > capacity_) Rehash(std::max<size_t>(2 * capacity_, 16));
    const size_t h = std::hash<std::string_view>{}(key);
    Slot* s = Probe(key, h);
    if (s->entry) return {&entries_[s->entry - 1].value, false};
    entries_.push_back({std::move(key), std::move(value), h});
    *s = {static_cast<uint32_t>(h), static_cast<uint32_t>(entries_.size())};
    return {&entries_.back().value, true};
  }
  T* find(std::string_view key) {
    if (entries_.empty()) return nullptr;
    Slot* s = Probe(key, std::hash<std::string_view>{}(key));
    return s->entry ? &entries_[s->entry - 1].value : nullptr;
  }
  size_t size() const { return entries_.size(); }
  const std::deque<Entry>& entries() const { return entries_; }
  // Before anything is added: touches the slots' pages up to the share `done` of `total`,
  // so that their first use costs no page fault.
  void Touch(size_t done, size_t total) {
    if (!entries_.empty() || total == 0) return;
    const size_t upTo = capacity_ * sizeof(Slot) * std::min(done, total) / total;
    auto* bytes = reinterpret_cast<volatile unsigned char*>(slots_);
    for (; touched_ < upTo; touched_ += kPageBytes)
      bytes[touched_] = 0;  // written: a read maps a shared zero page
  }

 private:
  struct Slot {
    uint32_t hash;
    uint32_t entry;  // 0: empty; else the entry's index + 1
  };

  // The slot holding `key`, or the empty one where it would go.
  Slot* Probe(std::string_view key, size_t h) {
    for (size_t i = h & (capacity_ - 1);; i = (i + 1) & (capacity_ - 1)) {
      Slot& s = slots_[i];
      if (!s.entry || (s.hash == static_cast<uint32_t>(h) && entries_[s.entry - 1].key == key)) return &s;
    }
  }
  void Rehash(size_t capacity) {
    FreeSlots(slots_, capacity_);
    slots_ = ZeroedSlots(capacity);
    capacity_ = capacity;
    touched_ = 0;
    for (size_t e = 0; e < entries_.size(); ++e) {
      size_t i = entries_[e].hash & (capacity_ - 1);
      while (slots_[i].entry) i = (i + 1) & (capacity_ - 1);
      slots_[i] = {static_cast<uint32_t>(entries_[e].hash), static_cast<uint32_t>(e + 1)};
    }
  }
  // Large tables straight from the system, which hands pages over zeroed and untouched.
  static constexpr size_t kMappedBytes = size_t{1} << 20;
  static constexpr size_t kPageBytes = 4096;  // or less: a page size is a multiple of it
  static Slot* ZeroedSlots(size_t n) {
#if defined(__unix__) || defined(__APPLE__)
    if (n * sizeof(Slot) >= kMappedBytes) {
      void* p = mmap(nullptr, n * sizeof(Slot), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
      return static_cast<Slot*>(p);
    }
#endif
    void* p = std::calloc(n, sizeof(Slot));
    if (!p) throw std::bad_alloc();
    return static_cast<Slot*>(p);
  }
  static void FreeSlots(Slot* slots, size_t n) {
    if (!slots) return;
#if defined(__unix__) || defined(__APPLE__)
    if (n * sizeof(Slot) >= kMappedBytes) {
      munmap(slots, n * sizeof(Slot));
      return;
    }
#endif
    std::free(slots);
  }

  Slot* slots_ = nullptr;
  size_t capacity_ = 0;  // a power of two, at least twice the entries
  size_t touched_ = 0;   // bytes of the slots touched ahead of use
  std::deque<Entry> entries_;
};

class SceneBuilder : public FieldContext {
 public:
  SceneBuilder(std::string file, std::string sceneName, const SceneLimits& limits,
               SceneLoadObserver* observer)
      : sceneName_(std::move(sceneName)), limits_(limits), observer_(observer) {
    sources_.push_back({std::move(file), &doc_, "", ""});
    src_ = &sources_.front();
  }

  SceneLoadResult Build(std::string_view text) {
    SceneLoadResult result;
    // Room for the ids and the instances' overrides up front, from the text's size (a scene
    // file spends some fifty bytes per id, prefabs included, and some four hundred per
    // override): a large table then never stops to rehash in the middle of a slice. Their
    // pages are touched a share at a time while the text is parsed, not all at the build's start.
    ids_.reserve(text.size() / 50);
    overrides_.reserve(text.size() / 400);
    JsonProgress progress;
    if (observer_)
      progress = [&](size_t read) {
        ids_.Touch(read, text.size());
        overrides_.Touch(read, text.size());
        return observer_->Reached(SceneLoadObserver::Stage::Parse, read, text.size());
      };
    if (!doc_.Parse(text, limits_.json, progress)) {
      result.problems.Add(JsonProblem(src_->file, doc_.error()));
      return result;
    }
    scene_ = std::make_unique<Scene>(sceneName_);
    scene_->setPath(src_->file);
    if (Reached(SceneLoadObserver::Stage::Parse, text.size(), text.size())) ReadTop(doc_.root());
    if (!stopped_) {
      ResolveReferences();
      problems_.SortByLine();
    }
    result.problems = std::move(problems_);
    if (result.problems.empty()) result.scene = std::move(scene_);
    scene_.reset();  // built only in part: gone while the caller still waits for this
    return result;
  }

  // ---- FieldContext ----

  void Error(std::string message) override {
    if (stopped_) return;
    if (problems_.full()) return problems_.CountMore();  // past the cap: counted, not located
    problems_.Add({src_->file, src_->doc->LineOf(path_), JsonPointer(path_), objectPath_, component_, field_,
                   std::move(message) + src_->note});
  }
  void Push(std::string key) override { path_.push_back(std::move(key)); }
  void Pop() override { path_.pop_back(); }

  void DeferReference(const Json& value, const std::type_info* expected,
                      std::function<void(Object*)> assign) override {
    auto it = value.is_object() ? value.find("ref") : value.end();
    if (it == value.end() || !it->is_string())
      return Error("expected a reference {\"ref\": \"<id>\"}, got " + value.dump());
    deferred_.push_back({it->get<std::string>(), expected, std::move(assign), Here()});
  }

  bool problemsCapped() const override { return problems_.full(); }

  const void* FindAsset(std::string_view kind, std::string_view name) override {
    if (!BeforeAssetRead(kind, name)) return nullptr;
    Problems found;
    auto asset = AssetDatabase::Get().Load(kind, name, found);
    ReportAssetProblems(*this, kind, name, found);
    return asset.get();
  }

 private:
  struct Where {
    const Source* src = nullptr;
    std::vector<std::string> path;
    std::string objectPath, component, field;
  };
  struct Deferred {
    std::string id;  // as written, in the scope of where.src
    const std::type_info* expected;
    std::function<void(Object*)> assign;
    Where where;
  };
  struct Target {
    SceneObject* object = nullptr;
    Component* component = nullptr;  // set for a component id
    const Source* src = nullptr;
    std::vector<std::string> path;  // where the id is; its line is looked up only if needed
  };
  // An instance's override of one id inside it.
  struct Patch {
    const Json* value = nullptr;
    const Source* src = nullptr;
    std::vector<std::string> path;
    bool used = false;
  };

  // Reads at a member's place (file and path) and restores the place after.
  class At {
   public:
    At(SceneBuilder& b, const Source* src, std::vector<std::string> path)
        : b_(b), src_(b.src_), path_(std::move(b.path_)) {
      b.src_ = src;
      b.path_ = std::move(path);
    }
    At(SceneBuilder& b, const Member& m) : b_(b), src_(b.src_) {
      if (m.src) {
        path_ = std::move(b.path_);
        b.src_ = m.src;
        b.path_ = m.path;
      } else {
        keyOnly_ = true;  // the common case: just the key below the current place
        b.path_.push_back(m.key);
      }
    }
    ~At() {
      if (keyOnly_) {
        b_.path_.pop_back();
        return;
      }
      b_.src_ = src_;
      b_.path_ = std::move(path_);
    }
    At(const At&) = delete;
    At& operator=(const At&) = delete;

   private:
    SceneBuilder& b_;
    const Source* src_;
    std::vector<std::string> path_;
    bool keyOnly_ = false;
  };

  Where Here() const { return {src_, path_, objectPath_, component_, field_}; }
  void Restore(Where w) {
    src_ = w.src;
    path_ = std::move(w.path);
    objectPath_ = std::move(w.objectPath);
    component_ = std::move(w.component);
    field_ = std::move(w.field);
  }
  void Stop(std::string message) {
    Error(std::move(message));
    stopped_ = true;
  }
  void ErrorAt(const std::string& key, std::string message) {
    FieldScope s(*this, key);
    Error(std::move(message));
  }

  void CheckKeys(const Json& j, const std::vector<std::string_view>& known, std::string_view what) {
    for (auto& [key, value] : j.items())
      if (!Contains(known, key)) ErrorAt(key, UnknownKeyMessage(key, what, known));
  }

  // The members of the value at the current place.
  std::vector<Member> MembersHere(const Json& j) const {
    std::vector<Member> out;
    out.reserve(j.size());
    for (auto it = j.begin(); it != j.end(); ++it) {
      Member& m = out.emplace_back();
      m.key = it.key();
      m.value = &it.value();
    }
    return out;
  }
  // Gives a member of the current place its own file and path, to be read elsewhere.
  void Pin(Member& m) const {
    if (m.src) return;
    m.src = src_;
    m.path = path_;
    m.path.push_back(m.key);
  }
  static void Overlay(std::vector<Member>& members, Member m) {
    if (!Accumulates(m.key))
      for (Member& have : members)
        if (have.key == m.key) {
          have = std::move(m);
          return;
        }
    members.push_back(std::move(m));
  }
  static void Overlay(std::vector<Member>& members, const std::vector<Member>& patch) {
    for (const Member& m : patch) Overlay(members, m);
  }
  // Applies the overrides that instances gave for this full id, the innermost first so that
  // the outermost (the scene's own) wins. Overrides of `fixed` keys are kept aside, refused.
  void ApplyOverrides(std::vector<Member>& members, const std::string& fullId,
                      const std::vector<std::string_view>& fixed) {
    const std::vector<size_t>* patches = overrides_.find(fullId);
    if (!patches) return;
    for (auto p = patches->rbegin(); p != patches->rend(); ++p) {
      Patch& patch = patches_[*p];
      patch.used = true;
      for (auto m = patch.value->begin(); m != patch.value->end(); ++m) {
        std::vector<std::string> path = patch.path;
        path.push_back(m.key());
        Member member{m.key(), &m.value(), patch.src, std::move(path), true, Contains(fixed, m.key())};
        if (member.refused)
          members.push_back(std::move(member));
        else
          Overlay(members, std::move(member));
      }
    }
  }
  static const Member* Last(const std::vector<Member>& members, std::string_view key) {
    const Member* found = nullptr;
    for (const Member& m : members)
      if (m.key == key && !m.refused) found = &m;
    return found;
  }
  // The id an object or component gives itself, when it is a text.
  std::string FullId(const Json& j) const {
    auto it = j.find("id");
    return it != j.end() && it->is_string() ? src_->scope + it->get<std::string>() : std::string();
  }

  void ReadTop(const Json& root) {
    if (!root.is_object())
      return Error(ExpectedMessage("a scene file (an object with \"format\" and \"objects\")", root));
    CheckKeys(root, kTopKeys, "a scene file");
    if (root.contains("$schema") && !root["$schema"].is_string())
      ErrorAt("$schema", ExpectedMessage("a text", root["$schema"]));
    if (!root.contains("format")) {
      Error(MissingKeyMessage("format"));
    } else {
      const Json& f = root["format"];
      if (!f.is_number_integer() || f.get<int64_t>() != kSceneFormat) {
        // Another format's content would only give misleading errors.
        FieldScope s(*this, "format");
        return Stop(
            fmt::format("unsupported scene format {}; this game reads format {}", f.dump(), kSceneFormat));
      }
    }
    if (!root.contains("objects")) return Error(MissingKeyMessage("objects"));
    FieldScope s(*this, "objects");
    const Json& objects = root["objects"];
    if (!objects.is_array()) return Error(ExpectedMessage("an array", objects));
    for (size_t i = 0; i < objects.size() && !stopped_; ++i) {
      FieldScope e(*this, std::to_string(i));
      ReadObject(objects[i], nullptr, "");
    }
  }

  // `instance`: for the root object of a prefab, the instance's members (they win over the
  // prefab's own); `aliases`: the instances' ids, which name the root in the instancing files.
  void ReadObject(const Json& j, Transform* parent, const std::string& parentPath,
                  const std::vector<Member>* instance = nullptr,
                  const std::vector<const Member*>& aliases = {}) {
    if (!j.is_object()) return Error(ExpectedMessage("a scene object (an object)", j));
    if (++objectCount_ > limits_.maxObjects)
      return Stop(fmt::format("more than {} scene objects; a scene file may hold at most {}",
                              limits_.maxObjects, limits_.maxObjects));
    // Objects are read in the file's order: how far into it this one is tells the progress.
    if (observer_ && src_ == &sources_.front()) fileProgress_ = doc_.NodeOf(path_);
    if (!Reached(SceneLoadObserver::Stage::Build, fileProgress_, doc_.nodeCount())) return;
    std::vector<Member> members = MembersHere(j);
    ApplyOverrides(members, FullId(j), kFixedObjectKeys);
    if (instance) Overlay(members, *instance);
    if (Last(members, "prefab")) return ReadInstance(members, parent, parentPath, aliases);

    const Member* nameMember = Last(members, "name");
    std::string name = "(unnamed)";
    const bool named = nameMember && nameMember->value->is_string();
    if (named) name = nameMember->value->get<std::string>();
    Where outer = Here();
    objectPath_ = parentPath.empty() ? name : parentPath + "/" + name;
    component_.clear();
    field_.clear();

    for (const Member& m : members) {
      At at(*this, m);
      if (m.refused)
        Error(RefusedObjectKeyMessage(m.key));
      else if (!Contains(kObjectKeys, m.key))
        Error(UnknownKeyMessage(m.key, "a scene object", kObjectKeys));
      else if (m.key == "overrides")
        Error("\"overrides\" applies to prefab instances only (objects with \"prefab\")");
    }
    if (!named) {
      if (nameMember) {
        At at(*this, *nameMember);
        Error(ExpectedMessage("a text", *nameMember->value));
      } else {
        Error(MissingKeyMessage("name"));
      }
    }
    SceneObject* o = scene_->CreateObject(name, parent);
    for (const Member* alias : aliases) {
      At at(*this, alias->src, {alias->path.begin(), alias->path.end() - 1});
      ReadId(*alias->value, o, nullptr);
    }
    if (!j.contains("id"))
      Error(MissingKeyMessage("id"));
    else
      ReadId(j["id"], o, nullptr);

    for (const Member& m : members) {
      At at(*this, m);
      const Json& v = *m.value;
      if (m.key == "tag") {
        if (v.is_string() && !v.get<std::string>().empty())
          o->setTag(v.get<std::string>());
        else
          Error(ExpectedMessage("a non-empty text", v));
      } else if (m.key == "layer") {
        int layer = 0;
        const size_t before = problems_.size();
        FieldCodec<int>::Read(v, layer, *this);
        if (problems_.size() == before && (layer < 0 || layer > 31))
          Error(OutOfRangeMessage(v, ValueRange::Between(0, 31)));
        else if (problems_.size() == before)
          o->setLayer(layer);
      } else if (m.key == "active") {
        if (!v.is_boolean())
          Error(ExpectedMessage("a boolean", v));
        else if (o->activeSelf() != v.get<bool>())
          o->SetActive(v.get<bool>());
      } else if (m.key == "persistent") {
        if (!v.is_boolean())
          Error(ExpectedMessage("a boolean", v));
        else if (v.get<bool>() && parent)
          Error("only top-level objects can be persistent");
        else if (v.get<bool>())
          scene_->MarkPersistent(o);
      } else if (m.key == "transform") {
        ReadTransform(v, *o);  // several: each sets the keys it gives
      }
    }
    size_t components = 0;
    for (const Member& m : members) {
      if (m.key != "components" || stopped_) continue;
      At at(*this, m);
      const Json& list = *m.value;
      if (!list.is_array()) {
        Error(ExpectedMessage("an array", list));
        continue;
      }
      components += list.size();
      if (components > kSceneMaxComponentsPerObject)
        return Stop(fmt::format("{} components on one object; an object may have at most {}", components,
                                kSceneMaxComponentsPerObject));
      for (size_t i = 0; i < list.size() && !stopped_; ++i) {
        FieldScope e(*this, std::to_string(i));
        ReadComponent(list[i], *o);
      }
      component_.clear();
      field_.clear();
    }
    for (const Member& m : members) {
      if (m.key != "children" || stopped_) continue;
      At at(*this, m);
      const Json& list = *m.value;
      if (!list.is_array()) {
        Error(ExpectedMessage("an array", list));
        continue;
      }
      std::string path = objectPath_;
      for (size_t i = 0; i < list.size() && !stopped_; ++i) {
        FieldScope e(*this, std::to_string(i));
        ReadObject(list[i], &o->transform(), path);
      }
    }
    Restore(std::move(outer));
  }

  // An object {"id": "fridge", "prefab": "Fridge", "overrides": {...}, <object keys>}: the
  // prefab's object built in place, its ids under "fridge/".
  void ReadInstance(std::vector<Member>& members, Transform* parent, const std::string& parentPath,
                    std::vector<const Member*> aliases) {
    for (Member& m : members) Pin(m);  // the instance's keys are read in the prefab's object
    const Member* prefabKey = Last(members, "prefab");
    const Member* id = Last(members, "id");
    const Member* overrides = Last(members, "overrides");
    // Problems of the instance name the object it builds: its given name, else the prefab's.
    struct ObjectPathScope {
      std::string& path;
      std::string saved;
      ~ObjectPathScope() { path = std::move(saved); }
    } pathScope{objectPath_, objectPath_};
    const Member* nameMember = Last(members, "name");
    auto showAs = [&](const Json* name) {  // until the name is known, the parent's path
      if (!name || !name->is_string()) return;
      objectPath_ =
          parentPath.empty() ? name->get<std::string>() : parentPath + "/" + name->get<std::string>();
    };
    showAs(nameMember ? nameMember->value : nullptr);
    if (!id) return Error(MissingKeyMessage("id"));
    if (!id->value->is_string() || !ValidId(id->value->get<std::string>())) {
      At at(*this, *id);
      return Error("an id must be a non-empty text of letters, digits and _ . : -, got " + id->value->dump());
    }
    std::shared_ptr<const Prefab> prefab;
    std::string name;
    {
      At at(*this, *prefabKey);
      if (!prefabKey->value->is_string())
        return Error(ExpectedMessage("the name of a prefab", *prefabKey->value));
      name = prefabKey->value->get<std::string>();
      if (instancing_.size() >= kMaxPrefabDepth)
        return Error(fmt::format("prefabs nested more than {} deep", kMaxPrefabDepth));
      for (const std::string& open : instancing_)
        if (open == name) {
          std::string chain;
          for (const std::string& n : instancing_) chain += n + " -> ";
          return Error(fmt::format("prefab \"{}\" instances itself ({}{})", name, chain, name));
        }
      if (!BeforeAssetRead(Prefab::kAssetKind, name)) return;
      Problems found;
      prefab = AssetDatabase::Get().Load<Prefab>(name, found);
      ReportAssetProblems(*this, Prefab::kAssetKind, name, found);
      if (!prefab) return;
      prefabs_.push_back(prefab);
    }
    const std::string scope = src_->scope + id->value->get<std::string>() + "/";
    sources_.push_back({prefab->file, &prefab->doc, scope,
                        fmt::format(" (prefab \"{}\" instanced at {}:{}{})", name, src_->file,
                                    src_->doc->LineOf(prefabKey->path), src_->note)});
    const Source* inner = &sources_.back();
    if (!nameMember) showAs(prefab->object().contains("name") ? &prefab->object()["name"] : nullptr);

    for (const Member& m : members)
      if (m.refused) {
        At at(*this, m);
        Error(RefusedObjectKeyMessage(m.key));
      }
    const size_t firstPatch = patches_.size();
    if (overrides) {
      At at(*this, *overrides);
      if (!overrides->value->is_object()) {
        Error(ExpectedMessage("an object of ids and their overrides", *overrides->value));
      } else {
        for (auto it = overrides->value->begin(); it != overrides->value->end(); ++it) {
          FieldScope k(*this, it.key());
          if (!it->is_object()) {
            Error(ExpectedMessage("the overridden keys and fields (an object)", *it));
            continue;
          }
          overrides_.emplace(scope + it.key(), {}).first->push_back(patches_.size());
          patches_.push_back({&it.value(), src_, path_, false});
        }
      }
    }
    std::vector<Member> rootKeys;
    for (const Member& m : members)
      if (m.key != "id" && m.key != "prefab" && m.key != "overrides") rootKeys.push_back(m);

    instancing_.push_back(name);
    {
      At at(*this, inner, {"objects", "0"});
      aliases.push_back(id);
      ReadObject(prefab->object(), parent, parentPath, &rootKeys, aliases);
    }
    instancing_.pop_back();

    for (size_t i = firstPatch; i < patches_.size() && !stopped_; ++i) {
      const Patch& p = patches_[i];
      if (p.used) continue;
      At at(*this, p.src, p.path);
      const std::string local = p.path.back();
      std::vector<std::string_view> ids;
      for (const auto& e : ids_.entries())
        if (e.key.size() > scope.size() && e.key.compare(0, scope.size(), scope) == 0)
          ids.push_back(std::string_view(e.key).substr(scope.size()));
      Error(fmt::format("prefab \"{}\" has no object or component with id \"{}\"{}", name, local,
                        DidYouMean(local, ids)));
    }
  }

  void ReadId(const Json& v, SceneObject* object, Component* component) {
    FieldScope s(*this, "id");
    if (!v.is_string() || !ValidId(v.get<std::string>()))
      return Error("an id must be a non-empty text of letters, digits and _ . : -, got " + v.dump());
    auto [first, added] =
        ids_.emplace(src_->scope + v.get<std::string>(), Target{object, component, src_, path_});
    if (!added)
      Error(fmt::format("duplicate id \"{}\" (first used on line {}{})", v.get<std::string>(),
                        first->src->doc->LineOf(first->path),
                        first->src == src_ ? "" : " of " + first->src->file));
  }

  // At the transform value.
  void ReadTransform(const Json& j, SceneObject& o) {
    component_ = "Transform";
    if (!j.is_object()) {
      Error(ExpectedMessage("a transform (an object)", j));
    } else {
      for (auto& [key, value] : j.items()) {
        field_ = key;
        FieldScope f(*this, key);
        if (!Contains(kTransformKeys, key)) {
          Error(UnknownKeyMessage(key, "a transform", kTransformKeys));
        } else if (CheckNumbers(value, nullptr)) {
          Transform& t = o.transform();
          if (key == "rotation") {
            glm::quat q = t.localRotation();
            FieldCodec<glm::quat>::Read(value, q, *this);
            t.setLocalRotation(q);
          } else {
            glm::vec3 v = key == "position" ? t.localPosition() : t.localScale();
            FieldCodec<glm::vec3>::Read(value, v, *this);
            key == "position" ? t.setLocalPosition(v) : t.setLocalScale(v);
          }
        }
      }
    }
    component_.clear();
    field_.clear();
  }

  void ReadComponent(const Json& j, SceneObject& o) {
    component_.clear();
    field_.clear();
    if (!j.is_object()) return Error(ExpectedMessage("a component (an object)", j));
    if (!j.contains("type")) return Error(MissingKeyMessage("type"));
    if (!j["type"].is_string()) return ErrorAt("type", ExpectedMessage("a text", j["type"]));
    const std::string typeName = j["type"].get<std::string>();
    const TypeInfo* type = Registry::Get().Find(typeName);
    if (!type || type->isSceneObject) {
      std::vector<std::string_view> names;
      if (!problems_.full())
        for (const TypeInfo* t : Registry::Get().Types())
          if (t->factory) names.push_back(t->name);
      return ErrorAt("type", UnknownNameMessage("component type", typeName, names));
    }
    component_ = typeName;
    if (!type->factory) {
      if (type->cppType && *type->cppType == typeid(Transform))
        return ErrorAt("type", "a Transform is not added as a component; use the object's \"transform\"");
      return ErrorAt("type",
                     fmt::format("component type \"{}\" is abstract and cannot be created", typeName));
    }
    std::unique_ptr<Component> made;
    try {
      made = type->factory();
    } catch (const std::exception& e) {
      return Error(fmt::format("creating a {} failed: {}", typeName, e.what()));
    }
    if (!made) return Error(fmt::format("creating a {} failed", typeName));
    Component* c = o.AddComponent(std::move(made), type, type->hookMask);
    if (j.contains("id")) ReadId(j["id"], &o, c);

    std::vector<Member> members = MembersHere(j);
    ApplyOverrides(members, FullId(j), kFixedComponentKeys);
    for (const Member& m : members) {
      if (!m.refused && (m.key == "type" || m.key == "id")) continue;
      field_ = m.key;
      At at(*this, m);
      const Json& value = *m.value;
      if (m.refused) {
        Error(fmt::format("\"{}\" of a component in a prefab cannot be overridden", m.key));
      } else if (m.key == "enabled") {
        if (!c->isBehaviour())
          Error(fmt::format("\"enabled\" applies to behaviours only, and {} is not one", typeName));
        else if (!value.is_boolean())
          Error(ExpectedMessage("a boolean", value));
        else
          static_cast<Behaviour*>(c)->SetEnabled(value.get<bool>());  // not live: no hooks
        continue;
      } else if (const FieldInfo* info = type->FindField(m.key); !info) {
        std::vector<std::string_view> names;
        if (!problems_.full())
          for (const FieldInfo* fi : type->AllFields()) names.push_back(fi->name);
        Error(fmt::format("unknown field \"{}\" of {}{}", m.key, typeName, DidYouMean(m.key, names)));
      } else if (CheckNumbers(value, info)) {
        try {
          info->read(*c, value, *this);
        } catch (const std::exception& e) {
          Error(std::string("the value could not be read: ") + e.what());
        }
      }
    }
    field_.clear();
  }

  // Every number in a value (and in its arrays) must fit a float and the field's range.
  bool CheckNumbers(const Json& v, const FieldInfo* info) {
    if (v.is_array()) {
      for (size_t i = 0; i < v.size(); ++i) {
        FieldScope s(*this, std::to_string(i));
        if (!CheckNumbers(v[i], info)) return false;
      }
      return true;
    }
    if (!v.is_number()) return true;
    const double d = v.get<double>();
    if (std::string why; !FitsFloat(v, why)) {
      Error(std::move(why));
      return false;
    }
    if (info && !ValueRange::Between(info->min, info->max).Contains(d)) {
      Error(OutOfRangeMessage(v, ValueRange::Between(info->min, info->max)));
      return false;
    }
    return true;
  }

  void ResolveReferences() {
    for (size_t i = 0; i < deferred_.size(); ++i) {
      if (stopped_ || !Reached(SceneLoadObserver::Stage::Resolve, i, deferred_.size())) return;
      src_ = deferred_[i].where.src;  // the rest of the place only for a problem
      Resolve(deferred_[i]);
    }
  }

  // An asset read from its file costs as much as many objects: the observer hears of each
  // one the first time this load names it, read or cached, so a load takes the same frames
  // whatever was loaded before it.
  bool BeforeAssetRead(std::string_view kind, std::string_view name) {
    if (!observer_) return true;
    std::string key(kind);
    key += '\0';
    key += name;
    if (!assetsNamed_.emplace(std::move(key), true).second) return true;
    return Reached(SceneLoadObserver::Stage::AssetRead, fileProgress_, doc_.nodeCount());
  }

  // False once the observer abandons the load; nothing more is read.
  bool Reached(SceneLoadObserver::Stage stage, size_t done, size_t total) {
    if (!observer_ || observer_->Reached(stage, done, total)) return true;
    Stop("the load was abandoned");
    return false;
  }

  void Resolve(Deferred& d) {
    const std::string& scope = src_->scope;
    // Reported where the reference was read.
    auto fail = [&](std::string message) {
      Restore(std::move(d.where));
      Error(std::move(message));
    };
    const Target* found = scope.empty() ? ids_.find(d.id) : ids_.find(scope + d.id);
    if (!found) {
      if (problems_.full()) return problems_.CountMore();
      std::vector<std::string_view> ids;
      if (ids_.size() <= kMaxSuggestionCandidates)
        for (const auto& e : ids_.entries())
          if (e.key.size() > scope.size() && e.key.compare(0, scope.size(), scope) == 0)
            ids.push_back(std::string_view(e.key).substr(scope.size()));
      return fail(UnknownNameMessage("reference", d.id, ids));
    }
    const Target& t = *found;
    const bool wantObject = d.expected == nullptr;
    const bool wantTransform = d.expected && *d.expected == typeid(Transform);
    // Looked up once per reference; the class's name only for a message.
    const TypeInfo* want = wantObject || wantTransform ? nullptr : Registry::Get().Find(*d.expected);
    auto wanted = [&] { return wantObject ? std::string("scene object") : ClassName(*d.expected); };
    if (t.component) {
      if (wantObject || wantTransform)
        return fail(
            fmt::format("reference of the wrong kind: \"{}\" is a {} component, but a {} is wanted "
                        "here; use the "
                        "id of its object",
                        d.id, ComponentName(*t.component), wanted()));
      if (!Matches(*t.component, *d.expected, want))
        return fail(fmt::format("reference of the wrong kind: \"{}\" is a {} component, not a {}", d.id,
                                ComponentName(*t.component), wanted()));
      return d.assign(t.component);
    }
    SceneObject* o = t.object;
    if (wantObject) return d.assign(o);
    if (wantTransform) return d.assign(&o->transform());
    Component* hit = nullptr;
    size_t hits = 0;
    for (auto& c : o->components())
      if (Matches(*c, *d.expected, want) && hits++ == 0) hit = c.get();
    if (hits == 0)
      return fail(fmt::format("reference of the wrong kind: object \"{}\" ({}) has no {} component", d.id,
                              o->path(), wanted()));
    if (hits > 1)
      return fail(
          fmt::format("ambiguous reference: object \"{}\" ({}) has {} {} components; give the "
                      "component an id and "
                      "refer to that",
                      d.id, o->path(), hits, wanted()));
    d.assign(hit);
  }

  std::string sceneName_;
  SceneLimits limits_;
  SceneLoadObserver* observer_ = nullptr;
  size_t fileProgress_ = 0;  // the scene file's values before the object being read
  LocatedJson doc_;
  std::deque<Source> sources_;  // the scene first; one per prefab instance (stable addresses)
  const Source* src_ = nullptr;
  std::vector<std::shared_ptr<const Prefab>> prefabs_;  // keeps the instanced texts alive
  std::vector<std::string> instancing_;                 // prefabs being built, outermost first
  std::deque<Patch> patches_;
  IdTable<std::vector<size_t>> overrides_;  // full id -> patches, outermost first
  std::unique_ptr<Scene> scene_;
  Problems problems_;
  std::vector<std::string> path_;
  std::string objectPath_, component_, field_;
  IdTable<Target> ids_;            // full ids
  IdTable<bool> assetsNamed_;      // "kind\0name" of the assets this load has asked for
  std::deque<Deferred> deferred_;  // grows without moving what it holds
  size_t objectCount_ = 0;
  bool stopped_ = false;
};

}  // namespace scene_loader_detail

namespace {
std::string StemOf(const std::string& file) { return std::filesystem::path(file).stem().string(); }
}  // namespace

class SceneBuild::Builder final : public scene_loader_detail::SceneBuilder {
 public:
  using SceneBuilder::SceneBuilder;
};

SceneBuild::SceneBuild(std::string fileName, std::string sceneName, const SceneLimits& limits,
                       SceneLoadObserver* observer) {
  if (sceneName.empty()) sceneName = StemOf(fileName);
  builder_ = std::make_unique<Builder>(std::move(fileName), std::move(sceneName), limits, observer);
}

SceneBuild::~SceneBuild() = default;

SceneLoadResult SceneBuild::Run(std::string_view text) { return builder_->Build(text); }

SceneLoadResult LoadSceneText(std::string_view text, std::string fileName, std::string sceneName,
                              const SceneLimits& limits) {
  return SceneBuild(std::move(fileName), std::move(sceneName), limits).Run(text);
}

SceneLoadResult LoadSceneFile(const std::filesystem::path& file, std::string sceneName,
                              const SceneLimits& limits) {
  SceneLoadResult r;
  std::string text;
  if (!ReadDataFile(file, limits.json.maxBytes, text, r.problems)) return r;
  return LoadSceneText(text, file.string(), std::move(sceneName), limits);
}

}  // namespace hl
