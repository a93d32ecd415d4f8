/*
 * Builds the window host's configuration from the embedded talvo.conf.json and the other embedded
 * files it names. `parse_config` checks, in order, the required text fields, the build settings,
 * the window settings and background color, the icon and the capability files. It returns the
 * first problem as a message naming the setting. Optional keys that are absent keep the defaults
 * already in webhost::Config.
 */
#include "config.hpp"

namespace talvo {
namespace {

using nlohmann::json;

// Reads `key` of `obj` as T when present; false when present with another type.
template <class T>
bool read(const json& obj, const char* key, T& out) {
    // A missing key leaves `out` unchanged and counts as success; only a present key of the wrong
    // type fails.
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    try {
        out = it->get<T>();
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

}  // namespace

std::optional<webhost::Rgb> parse_rgb(std::string_view text) {
    // Only the seven-character #rrggbb form is accepted, in either letter case; e.g. "#1A2b3C"
    // gives 26, 43, 60.
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    unsigned char parts[3];
    for (int i = 0; i < 3; ++i) {
        int hi = digit(text[1 + 2 * i]), lo = digit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // Each pair of hex digits forms one byte, e.g. "ff" gives 15 * 16 + 15 = 255.
        parts[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return webhost::Rgb{parts[0], parts[1], parts[2]};
}

base::Result<webhost::Config> parse_config(std::string_view conf_text,
                                           const std::map<std::string, std::string_view, std::less<>>& files) {
    auto refuse = [](std::string text) { return base::Result<webhost::Config>::failure(std::move(text)); };
    // Parsing with exceptions disabled gives a discarded value for bad JSON instead of throwing.
    json conf = json::parse(conf_text, nullptr, false);
    if (conf.is_discarded() || !conf.is_object()) return refuse(std::string("talvo.conf.json is not a JSON object"));
    webhost::Config c;
    std::string dev_url;
    for (auto [key, out] :
         {std::pair{"productName", &c.product_name}, {"version", &c.version}, {"identifier", &c.identifier}})
        if (!read(conf, key, *out) || out->empty())
            return refuse(std::string("talvo.conf.json: ") + key + " must be a text");
    if (auto b = conf.find("build"); b != conf.end()) {
        // A build entry that is not an object, or whose devUrl is not text, is refused.
        if (!b->is_object() || !read(*b, "devUrl", dev_url))
            return refuse(std::string("talvo.conf.json: bad build settings"));
    }
#ifdef TALVO_DEV_SERVER
    // devUrl takes effect only in builds with TALVO_DEV_SERVER; other builds still read and check
    // it, then ignore it.
    if (!dev_url.empty()) c.dev_url = dev_url;
#endif

    auto w = conf.find("window");
    if (w == conf.end() || !w->is_object()) return refuse(std::string("talvo.conf.json: no window"));
    auto& win = c.window;
    if (!read(*w, "label", win.label) || !read(*w, "url", win.url) || !read(*w, "title", win.title) ||
        !read(*w, "width", win.width) || !read(*w, "height", win.height) || !read(*w, "resizable", win.resizable) ||
        !read(*w, "decorations", win.decorated) || !read(*w, "visible", win.visible) ||
        !read(*w, "dragDropEnabled", win.drag_drop_enabled) ||
        !read(*w, "zoomHotkeysEnabled", win.zoom_hotkeys_enabled))
        return refuse(std::string("talvo.conf.json: a window setting has the wrong type"));
    // Checked after reading, so a missing width or height passes only when its default is
    // positive.
    if (win.width <= 0 || win.height <= 0) return refuse(std::string("talvo.conf.json: the window needs a size"));
    std::string background;
    if (!read(*w, "backgroundColor", background))
        return refuse(std::string("talvo.conf.json: a window setting has the wrong type"));
    // An empty or missing backgroundColor leaves the background unset.
    if (!background.empty()) {
        win.background = parse_rgb(background);
        if (!win.background)
            return refuse("talvo.conf.json: the window's backgroundColor " + background + " is not #rrggbb");
    }

    std::string icon_name;
    if (!read(conf, "icon", icon_name)) return refuse(std::string("talvo.conf.json: icon must be a file name"));
    if (!icon_name.empty()) {
        auto icon = files.find(icon_name);
        // The icon must be raw pixels: 32 x 32 at 4 bytes each, exactly 4096 bytes.
        if (icon == files.end() || icon->second.size() != 32 * 32 * 4)
            return refuse("talvo.conf.json: the icon " + icon_name + " is not 32 x 32 RGBA pixels");
        c.icon = {32, 32, std::string(icon->second)};
    }

    std::vector<std::string> capabilities;
    if (!read(conf, "capabilities", capabilities))
        return refuse(std::string("talvo.conf.json: capabilities must be file names"));
    // Each named capability file must be embedded and must parse; the first failure is reported
    // with the file's name.
    for (const auto& name : capabilities) {
        auto file = files.find(name);
        if (file == files.end()) return refuse("talvo.conf.json: no capability file " + name);
        auto cap = webhost::parse_capability(file->second);
        if (!cap.ok()) return refuse(name + ": " + cap.error());
        c.permissions.capabilities.push_back(std::move(cap).value());
    }
    return c;
}

base::Result<webhost::Config> build_config() {
    const auto& files = embedded_config_files();
    // at throws if talvo.conf.json is not among the embedded files.
    return parse_config(files.at("talvo.conf.json"), files);
}

}  // namespace talvo
