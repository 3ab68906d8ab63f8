// An event with any number of handlers, raised in the order they were added.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zeda {

template <typename... Args>
class MulticastEvent {
 public:
  using Handler = std::function<void(Args...)>;

  // Returns a token for Remove.
  int32_t Add(Handler handler) {
    handlers_.emplace_back(++lastToken_, std::move(handler));
    return lastToken_;
  }
  void Remove(int32_t token) {
    std::erase_if(handlers_, [token](const auto& entry) { return entry.first == token; });
  }
  bool Empty() const noexcept { return handlers_.empty(); }
  void Raise(Args... args) const {
    // A copy, so a handler may add or remove handlers while the event is being raised.
    auto handlers = handlers_;
    for (auto& entry : handlers) entry.second(args...);
  }

 private:
  std::vector<std::pair<int32_t, Handler>> handlers_;
  int32_t lastToken_ = 0;
};

}  // namespace zeda
