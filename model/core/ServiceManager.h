// Named services a document carries for the layers above the model (import and export managers,
// progress indication, ...). The model cannot know their types, so they are kept by type identity
// and owned here for the lifetime of the document.
#pragma once

#include <map>
#include <memory>
#include <typeindex>

namespace zeda {

class ServiceManager {
 public:
  // Replaces a service of the same type.
  template <typename T>
  void AddService(std::shared_ptr<T> service) {
    services_[std::type_index(typeid(T))] = std::move(service);
  }
  template <typename T>
  void RemoveService() {
    services_.erase(std::type_index(typeid(T)));
  }
  // None when the document has no such service.
  template <typename T>
  T* GetService() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> services_;
};

}  // namespace zeda
