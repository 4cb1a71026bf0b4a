// Side tables that windows, records or values still reach while the process
// exits live as long as the process. A table destroyed by static destruction
// would leave windows destroyed after it a dangling table, and the runtime
// memory it holds unreachable (a leak at exit).
//
//   std::map<Key, Entry> &entries() {
//     static jix::ProcessLifetime<std::map<Key, Entry>> entries;
//     return *entries;
//   }
#pragma once

#include <memory>

namespace jix {

template <class T> class ProcessLifetime {
 public:
  ProcessLifetime() : object_(std::make_unique<T>().release()) {}
  T &operator*() const { return *object_; }
  T *operator->() const { return object_; }

 private:
  T *object_;  // never given back: the holder's own destruction is trivial
};

}  // namespace jix
