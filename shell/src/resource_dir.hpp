// The program's resource folder: where the shipped backend and the demo
// documents live.
#pragma once

#include <optional>
#include <string>

#include "base/result.hpp"

namespace talvo {

// Where this build expects its resources, from the facts that decide it:
// a development build keeps them beside the executable; a packaged one under
// the AppImage's usr/lib, or lib/<product> beside the executable's "bin"
// folder, or else /usr/lib/<product>. The error is why the executable's path
// is unknown.
base::Result<std::string> resource_dir_for(const base::Result<std::string>& executable,
                                           const std::optional<std::string>& appdir, bool packaged,
                                           const std::string& product);

// The same for this process.
base::Result<std::string> resource_dir(const std::string& product);

}  // namespace talvo
