// Loading the run-time libraries by name. Shared by the bridge layer and
// the shared-memory library, each linking its own copy of the objects.
#ifndef JIX_BML_LOADER_HPP
#define JIX_BML_LOADER_HPP

#include <initializer_list>
#include <string>

namespace bml {

// dlopen(RTLD_NOW | RTLD_LOCAL) of one library, keeping the text of the last
// failure. The destructor never unloads.
class DynamicLoadLibrary {
 public:
  DynamicLoadLibrary() = default;
  DynamicLoadLibrary(const DynamicLoadLibrary &) = delete;
  DynamicLoadLibrary &operator=(const DynamicLoadLibrary &) = delete;
  virtual std::string GetLastErrorText() const { return last_error_; }
  virtual bool IsLoaded() const { return handle_ != nullptr; }
  virtual std::string MakeFileName(const std::string &base) const { return "lib" + base + ".so"; }
  virtual bool Load(const std::string &file_name, const std::string &directory);
  virtual void Attach(void *handle);
  virtual void *GetHandle() const { return handle_; }
  virtual void Unload();
  virtual void Reset(bool unload);
  virtual void *GetRoutineAddress(const char *name);
  virtual std::string GetLibraryPath() const { return path_; }
  virtual std::string GetLibraryDirectory() const { return directory_; }
  ~DynamicLoadLibrary() = default;

 private:
  void *handle_ = nullptr;
  std::string last_error_;
  std::string directory_;
  std::string path_;
};

// A routine to bind by name and the pointer that takes its address.
struct RoutineSlot {
  const char *name;
  void **slot;
};

// Binds every slot from the library in turn; the name of the first routine
// the library lacks (the slots before it are bound, the others untouched),
// else nullptr.
const char *BindRoutines(DynamicLoadLibrary &library, std::initializer_list<RoutineSlot> slots);

}  // namespace bml

#endif
