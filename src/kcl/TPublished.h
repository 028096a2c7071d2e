// What a form class publishes to its design data: the fields that receive
// its components and the methods that event properties name. Binding is by
// name, as the design data is written.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "kcl/TComponent.h"

namespace kcl {

struct TPublishedField {
  std::string_view Name;
  // Stores the component in the field; false if it is of the wrong class.
  std::function<bool(TComponent*)> Bind;
};

struct TPublishedMethod {
  std::string_view Name;
  TNotifyEvent Method;
};

struct TPublished {
  std::vector<TPublishedField> Fields;
  std::vector<TPublishedMethod> Methods;
};

template <class T>
TPublishedField PublishField(std::string_view name, T*& field) {
  return {name, [&field](TComponent* component) {
            field = dynamic_cast<T*>(component);
            return field != nullptr;
          }};
}

template <class Form>
TPublishedMethod PublishMethod(std::string_view name, Form* form, void (Form::*method)(TObject*)) {
  return {name, [form, method](TObject* sender) { (form->*method)(sender); }};
}

}  // namespace kcl
