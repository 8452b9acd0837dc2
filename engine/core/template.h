#pragma once
// Templates: object trees described in data (assets/templates/<Name>.json, or
// the "templates" section of a scene file), copied into the scene at run time.
// A TemplateRef is what a behaviour field of template type holds; what is in
// a template (TemplateData, engine/core/scene_data.h) is the loader's business.
#include <memory>
#include <string>

namespace engine {

struct TemplateData;

class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::shared_ptr<const TemplateData> data) : data_(std::move(data)) {}
  bool empty() const { return !data_; }
  explicit operator bool() const { return bool(data_); }
  const std::string& name() const;
  const TemplateData* data() const { return data_.get(); }
  std::shared_ptr<const TemplateData> shared() const { return data_; }
  bool operator==(const TemplateRef& o) const { return data_ == o.data_; }

 private:
  std::shared_ptr<const TemplateData> data_;
};

}  // namespace engine
