// incbin.cpp -- the store of files built into the program, by name.
#include "incbin.h"

#include <map>

#include "platform.h"

namespace platform {
namespace {

// The data stays where the program keeps it; only the pointer is stored.
std::map<std::string, IncbinFile, std::less<>>& Store() {
  static std::map<std::string, IncbinFile, std::less<>> store;
  return store;
}

}  // namespace

IncbinFile FindIncbin(const std::string& name) {
  const auto found = Store().find(name);
  return found != Store().end() ? found->second : IncbinFile{};
}

}  // namespace platform

void RegisterIncbin(const std::string& name, const void* data, std::size_t size) {
  platform::Store()[name] = {static_cast<const std::uint8_t*>(data), size};
}
