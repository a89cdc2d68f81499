#pragma once

#include <memory>
#include <utility>

#include "platform/ScriptService.h"

// Installs a script service for the length of a scope and puts the previous one back after.
template <typename Service>
class ScopedScriptService {
 public:
  explicit ScopedScriptService(std::shared_ptr<Service> service)
      : service_(std::move(service)), previous_(platform::scriptService()) {
    platform::setScriptService(service_);
  }
  ScopedScriptService(const ScopedScriptService&) = delete;
  ScopedScriptService& operator=(const ScopedScriptService&) = delete;
  ~ScopedScriptService() { platform::setScriptService(std::move(previous_)); }

  Service& operator*() const { return *service_; }
  Service* operator->() const { return service_.get(); }
  const std::shared_ptr<Service>& get() const { return service_; }

 private:
  std::shared_ptr<Service> service_;
  std::shared_ptr<platform::ScriptService> previous_;
};
