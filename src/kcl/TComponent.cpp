/*
 * Keeps owned components in one vector, in insertion order.
 */
#include "kcl/TComponent.h"

namespace kcl {

// Searches only components owned directly, not theirs in turn; with duplicate names, the one added
// first is found.
TComponent* TComponent::FindComponent(std::string_view name) const {
  for (const auto& component : Components_) {
    if (component->Name() == name) return component.get();
  }
  return nullptr;
}

TComponent* TComponent::InsertComponent(std::unique_ptr<TComponent> component) {
  component->Owner_ = this;
  Components_.push_back(std::move(component));
  return Components_.back().get();
}

void TComponent::DestroyComponents() {
  while (!Components_.empty()) Components_.pop_back();
}

}  // namespace kcl
