/*
 * Works out the resource folder from three inputs: the executable's path, the APPDIR variable and
 * whether the build is packaged. resource_dir gathers these for the running process from
 * /proc/self/exe and the environment, and resource_dir_for decides from them alone.
 */
#include "resource_dir.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace talvo {

namespace fs = std::filesystem;

base::Result<std::string> resource_dir_for(const base::Result<std::string>& executable,
                                           const std::optional<std::string>& appdir, bool packaged,
                                           const std::string& product) {
    // An unknown executable path passes its error through unchanged.
    if (!executable) return executable;
    const fs::path folder = fs::path(executable.value()).parent_path();
    if (!packaged) return folder.string();
    // An empty APPDIR counts as unset.
    if (appdir && !appdir->empty()) return (fs::path(*appdir) / "usr/lib" / product).string();
    // For example, a packaged /opt/x/bin/talvo with product "talvo" and no APPDIR gives
    // /opt/x/lib/talvo.
    if (folder.filename() == "bin") return (folder.parent_path() / "lib" / product).string();
    return (fs::path("/usr/lib") / product).string();
}

base::Result<std::string> resource_dir(const std::string& product) {
    std::error_code error;
    // If the link cannot be read, the result carries the system's error message instead of a path.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    base::Result<std::string> executable =
        error ? base::Result<std::string>::failure(error.message()) : base::Result<std::string>(self.string());
    std::optional<std::string> appdir;
    if (const char* value = std::getenv("APPDIR")) appdir = value;
#ifdef TALVO_PACKAGED
    constexpr bool packaged = true;
#else
    constexpr bool packaged = false;
#endif
    return resource_dir_for(executable, appdir, packaged, product);
}

}  // namespace talvo
