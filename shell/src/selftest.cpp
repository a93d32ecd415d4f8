/*
 * Self-test hooks that act only while TALVO_SELFTEST names a folder. config gives the page its URL
 * and the PDF path inside that folder. report and probe write result files there, and context_menu
 * logs what a menu showed to standard error. Each call reads the environment again, so nothing is
 * kept between calls.
 */
#include "selftest.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include <glib.h>

#include "base/files.hpp"

namespace talvo::selftest {
namespace {

std::optional<std::string> folder() {
    const char* dir = std::getenv("TALVO_SELFTEST");
    if (!dir || !*dir) return std::nullopt;
    return std::string(dir);
}

// Writes all of `text` to a file opened with `flags`; the system's error text on failure.
base::Result<void> write_file(const std::string& path, int flags, const std::string& text) {
    // A file this creates gets mode 0666 as narrowed by the process umask.
    base::UniqueFd fd{::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0666)};
    // Opening, writing and closing must all succeed, and the error text comes from errno of the
    // step that failed.
    if (!fd || !base::write_all(fd.get(), text) || ::close(fd.release()) != 0) return base::Error{std::strerror(errno)};
    return {};
}

}  // namespace

webhost::Json config() {
    auto dir = folder();
    const char* url = std::getenv("TALVO_SELFTEST_URL");
    // Without a folder, or with a URL that is unset or not UTF-8, the page gets null.
    if (!dir || !url || !g_utf8_validate(url, -1, nullptr)) return nullptr;
    std::string pdf = (std::filesystem::path(*dir) / "report.pdf").string();
    // The folder's bytes may not be UTF-8, so bad sequences become U+FFFD before the path goes
    // into JSON; the unique_ptr frees GLib's buffer.
    std::unique_ptr<char, decltype(&g_free)> valid(g_utf8_make_valid(pdf.c_str(), static_cast<gssize>(pdf.size())),
                                                   g_free);
    return {{"url", url}, {"pdf", valid.get()}};
}

base::Result<void> report(const std::string& name, const webhost::Json& result) {
    auto dir = folder();
    if (!dir) return base::Error{std::string(off)};
    // Only these three names are allowed, so the name alone decides which file in the folder is
    // written.
    if (name != "pdf" && name != "print" && name != "sandbox") return base::Error{"not a self-test result: " + name};
    // Two-space indentation; invalid UTF-8 in strings is replaced rather than making dump throw.
    std::string text = result.dump(2, ' ', false, webhost::Json::error_handler_t::replace);
    // O_TRUNC makes each report replace that name's earlier result.
    return write_file((std::filesystem::path(*dir) / (name + ".json")).string(), O_TRUNC, text);
}

base::Result<void> probe(const std::string& from) {
    auto dir = folder();
    if (!dir) return base::Error{std::string(off)};
    std::string line = "talvo: self-test: IPC reached from " + from + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    // O_APPEND makes every probe add one line, so ipc-reached.txt lists each caller in order.
    return write_file((std::filesystem::path(*dir) / "ipc-reached.txt").string(), O_APPEND, from + "\n");
}

void context_menu(const std::vector<webhost::MenuItem>& shown) {
    if (!folder()) return;
    std::string line = "talvo: self-test: context menu: ";
    if (shown.empty()) line += "none";
    // Item names are joined with ", ", for example "talvo: self-test: context menu: Copy, Paste".
    for (std::size_t i = 0; i < shown.size(); ++i)
        line += (i ? ", " : "") + std::string(webhost::menu_item_name(shown[i]));
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace talvo::selftest
