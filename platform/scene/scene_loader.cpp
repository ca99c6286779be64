#include "platform/scene/scene_loader.h"

#include "platform/core/registry.h"
#include "platform/scene/assets.h"
#include "platform/scene/data_reader.h"
#include "platform/scene/json_reader.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <unordered_map>

namespace hl {
namespace {

const std::vector<std::string_view> kTopKeys = {"$schema", "format", "objects"};
const std::vector<std::string_view> kObjectKeys = {
    "id", "name", "tag", "layer", "active", "persistent", "transform", "components", "children"};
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

// A component is "of" a class when it is exactly that class or a registered subclass.
bool Matches(const Component& c, const std::type_info& expected) {
  if (typeid(c) == expected) return true;
  const TypeInfo* want = Registry::Get().Find(expected);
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

class SceneBuilder final : public FieldContext {
 public:
  SceneBuilder(std::string file, std::string sceneName)
      : file_(std::move(file)), sceneName_(std::move(sceneName)) {}

  SceneLoadResult Build(std::string_view text) {
    SceneLoadResult result;
    if (!doc_.Parse(text)) {
      result.problems.Add(JsonProblem(file_, doc_.error()));
      return result;
    }
    scene_ = std::make_unique<Scene>(sceneName_);
    scene_->setPath(file_);
    ReadTop(doc_.root());
    if (!stopped_) {
      ResolveReferences();
      problems_.SortByLine();
    }
    result.problems = std::move(problems_);
    if (result.problems.empty()) result.scene = std::move(scene_);
    return result;
  }

  // ---- FieldContext ----

  void Error(std::string message) override {
    if (stopped_) return;
    problems_.Add(
        {file_, doc_.LineOf(path_), JsonPointer(path_), objectPath_, component_, field_, std::move(message)});
    stopped_ = problems_.full();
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

  const void* FindAsset(std::string_view kind, std::string_view name) override {
    Problems found;
    auto asset = AssetDatabase::Get().Load(kind, name, found);
    ReportAssetProblems(*this, kind, name, found);
    return asset.get();
  }

 private:
  struct Where {
    std::vector<std::string> path;
    std::string objectPath, component, field;
  };
  struct Deferred {
    std::string id;
    const std::type_info* expected;
    std::function<void(Object*)> assign;
    Where where;
  };
  struct Target {
    SceneObject* object = nullptr;
    Component* component = nullptr;  // set for a component id
    std::vector<std::string> path;   // where the id is; its line is looked up only if needed
  };

  Where Here() const { return {path_, objectPath_, component_, field_}; }
  void Restore(Where w) {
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

  void ReadObject(const Json& j, Transform* parent, const std::string& parentPath) {
    if (!j.is_object()) return Error(ExpectedMessage("a scene object (an object)", j));
    if (++objectCount_ > kSceneMaxObjects)
      return Stop(fmt::format("more than {} scene objects; a scene file may hold at most {}",
                              kSceneMaxObjects, kSceneMaxObjects));
    std::string name = "(unnamed)";
    bool named = false;
    if (j.contains("name") && j["name"].is_string()) {
      name = j["name"].get<std::string>();
      named = true;
    }
    Where outer = Here();
    objectPath_ = parentPath.empty() ? name : parentPath + "/" + name;
    component_.clear();
    field_.clear();

    CheckKeys(j, kObjectKeys, "a scene object");
    if (!named) {
      if (j.contains("name"))
        ErrorAt("name", ExpectedMessage("a text", j["name"]));
      else
        Error(MissingKeyMessage("name"));
    }
    SceneObject* o = scene_->CreateObject(name, parent);
    if (!j.contains("id"))
      Error(MissingKeyMessage("id"));
    else
      ReadId(j["id"], o, nullptr);

    if (j.contains("tag")) {
      const Json& v = j["tag"];
      if (v.is_string() && !v.get<std::string>().empty())
        o->setTag(v.get<std::string>());
      else
        ErrorAt("tag", ExpectedMessage("a non-empty text", v));
    }
    if (j.contains("layer")) {
      FieldScope s(*this, "layer");
      int layer = 0;
      const size_t before = problems_.size();
      FieldCodec<int>::Read(j["layer"], layer, *this);
      if (problems_.size() == before && (layer < 0 || layer > 31))
        Error(OutOfRangeMessage(j["layer"], ValueRange::Between(0, 31)));
      else if (problems_.size() == before)
        o->setLayer(layer);
    }
    if (j.contains("active")) {
      const Json& v = j["active"];
      if (!v.is_boolean())
        ErrorAt("active", ExpectedMessage("a boolean", v));
      else if (!v.get<bool>())
        o->SetActive(false);
    }
    if (j.contains("persistent")) {
      const Json& v = j["persistent"];
      if (!v.is_boolean())
        ErrorAt("persistent", ExpectedMessage("a boolean", v));
      else if (v.get<bool>() && parent)
        ErrorAt("persistent", "only top-level objects can be persistent");
      else if (v.get<bool>())
        scene_->MarkPersistent(o);
    }
    if (j.contains("transform")) ReadTransform(j["transform"], *o);
    if (j.contains("components")) {
      FieldScope s(*this, "components");
      const Json& list = j["components"];
      if (!list.is_array()) {
        Error(ExpectedMessage("an array", list));
      } else if (list.size() > kSceneMaxComponentsPerObject) {
        Stop(fmt::format("{} components on one object; an object may have at most {}", list.size(),
                         kSceneMaxComponentsPerObject));
      } else {
        for (size_t i = 0; i < list.size() && !stopped_; ++i) {
          FieldScope e(*this, std::to_string(i));
          ReadComponent(list[i], *o);
        }
        component_.clear();
        field_.clear();
      }
    }
    if (j.contains("children")) {
      FieldScope s(*this, "children");
      const Json& list = j["children"];
      if (!list.is_array()) {
        Error(ExpectedMessage("an array", list));
      } else {
        std::string path = objectPath_;
        for (size_t i = 0; i < list.size() && !stopped_; ++i) {
          FieldScope e(*this, std::to_string(i));
          ReadObject(list[i], &o->transform(), path);
        }
      }
    }
    Restore(std::move(outer));
  }

  void ReadId(const Json& v, SceneObject* object, Component* component) {
    FieldScope s(*this, "id");
    if (!v.is_string() || !ValidId(v.get<std::string>()))
      return Error("an id must be a non-empty text of letters, digits and _ . : -, got " + v.dump());
    auto [it, added] = ids_.emplace(v.get<std::string>(), Target{object, component, path_});
    if (!added)
      Error(fmt::format("duplicate id \"{}\" (first used on line {})", it->first,
                        doc_.LineOf(it->second.path)));
  }

  void ReadTransform(const Json& j, SceneObject& o) {
    FieldScope s(*this, "transform");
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

    for (auto& [key, value] : j.items()) {
      if (key == "type" || key == "id") continue;
      field_ = key;
      FieldScope f(*this, key);
      if (key == "enabled") {
        if (!c->isBehaviour())
          Error(fmt::format("\"enabled\" applies to behaviours only, and {} is not one", typeName));
        else if (!value.is_boolean())
          Error(ExpectedMessage("a boolean", value));
        else
          static_cast<Behaviour*>(c)->SetEnabled(value.get<bool>());  // not live: no hooks
        continue;
      }
      const FieldInfo* info = type->FindField(key);
      if (!info) {
        std::vector<std::string_view> names;
        for (const FieldInfo* fi : type->AllFields()) names.push_back(fi->name);
        Error(fmt::format("unknown field \"{}\" of {}{}", key, typeName, DidYouMean(key, names)));
        continue;
      }
      if (!CheckNumbers(value, info)) continue;
      try {
        info->read(*c, value, *this);
      } catch (const std::exception& e) {
        Error(std::string("the value could not be read: ") + e.what());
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
    double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
      Error(OutOfRangeMessage(v, ValueRange{}));
      return false;
    }
    if (info && !ValueRange::Between(info->min, info->max).Contains(d)) {
      Error(OutOfRangeMessage(v, ValueRange::Between(info->min, info->max)));
      return false;
    }
    return true;
  }

  void ResolveReferences() {
    for (Deferred& d : deferred_) {
      if (stopped_) return;
      Restore(std::move(d.where));
      Resolve(d);
    }
  }

  void Resolve(Deferred& d) {
    auto it = ids_.find(d.id);
    if (it == ids_.end()) {
      std::vector<std::string_view> ids;
      for (auto& [id, t] : ids_) ids.push_back(id);
      return Error(UnknownNameMessage("reference", d.id, ids));
    }
    const Target& t = it->second;
    const bool wantObject = d.expected == nullptr;
    const bool wantTransform = d.expected && *d.expected == typeid(Transform);
    const std::string wanted = wantObject ? "scene object" : ClassName(*d.expected);
    if (t.component) {
      if (wantObject || wantTransform)
        return Error(
            fmt::format("reference of the wrong kind: \"{}\" is a {} component, but a {} is wanted "
                        "here; use the "
                        "id of its object",
                        d.id, ComponentName(*t.component), wanted));
      if (!Matches(*t.component, *d.expected))
        return Error(fmt::format("reference of the wrong kind: \"{}\" is a {} component, not a {}", d.id,
                                 ComponentName(*t.component), wanted));
      return d.assign(t.component);
    }
    SceneObject* o = t.object;
    if (wantObject) return d.assign(o);
    if (wantTransform) return d.assign(&o->transform());
    std::vector<Component*> hits;
    for (auto& c : o->components())
      if (Matches(*c, *d.expected)) hits.push_back(c.get());
    if (hits.empty())
      return Error(fmt::format("reference of the wrong kind: object \"{}\" ({}) has no {} component", d.id,
                               o->path(), wanted));
    if (hits.size() > 1)
      return Error(
          fmt::format("ambiguous reference: object \"{}\" ({}) has {} {} components; give the "
                      "component an id and "
                      "refer to that",
                      d.id, o->path(), hits.size(), wanted));
    d.assign(hits[0]);
  }

  std::string file_;
  std::string sceneName_;
  LocatedJson doc_;
  std::unique_ptr<Scene> scene_;
  Problems problems_;
  std::vector<std::string> path_;
  std::string objectPath_, component_, field_;
  std::unordered_map<std::string, Target> ids_;
  std::vector<Deferred> deferred_;
  size_t objectCount_ = 0;
  bool stopped_ = false;
};

std::string StemOf(const std::string& file) { return std::filesystem::path(file).stem().string(); }

}  // namespace

SceneLoadResult LoadSceneText(std::string_view text, std::string fileName, std::string sceneName) {
  if (sceneName.empty()) sceneName = StemOf(fileName);
  SceneBuilder builder(std::move(fileName), std::move(sceneName));
  return builder.Build(text);
}

SceneLoadResult LoadSceneFile(const std::filesystem::path& file, std::string sceneName) {
  std::string fileName = file.string();
  auto fail = [&](std::string message) {
    SceneLoadResult r;
    r.problems.Add(fileName, std::move(message));
    return r;
  };
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) return fail("cannot read the scene file: " + ec.message());
  JsonLimits limits;
  if (size > limits.maxBytes)
    return fail(fmt::format("the file is {} bytes, larger than the limit of {} MiB for a scene file", size,
                            limits.maxBytes >> 20));
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  if (!in || (size > 0 && !(text << in.rdbuf()))) return fail("cannot read the scene file");
  return LoadSceneText(text.str(), std::move(fileName), std::move(sceneName));
}

}  // namespace hl
