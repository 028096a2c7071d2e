// TObject and TComponent: the root of the class library's objects, and the
// owner/name relation through which a form owns its controls.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kcl {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
  [[nodiscard]] virtual std::string_view ClassName() const = 0;
};

// An event handler; Sender is the object whose event it is.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TObject {
 public:
  [[nodiscard]] const std::string& Name() const { return Name_; }
  void SetName(std::string name) { Name_ = std::move(name); }
  // The component that owns this one (a form owns its labels and buttons);
  // null until one takes it over, and for a form, which its application
  // owns.
  [[nodiscard]] TComponent* Owner() const { return Owner_; }

  // Components this one owns, in the order they were added; they are
  // destroyed with it, last first.
  [[nodiscard]] std::size_t ComponentCount() const { return Components_.size(); }
  [[nodiscard]] TComponent* Components(std::size_t i) const { return Components_[i].get(); }
  TComponent* FindComponent(std::string_view name) const;
  // Takes `component` over: this becomes its owner.
  TComponent* InsertComponent(std::unique_ptr<TComponent> component);

 protected:
  void DestroyComponents();

 private:
  TComponent* Owner_ = nullptr;
  std::string Name_;
  std::vector<std::unique_ptr<TComponent>> Components_;
};

}  // namespace kcl
