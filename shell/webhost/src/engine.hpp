// The window system and web view under the layer, behind one interface: no
// file but the engine's backend (gtk_engine.cpp: GTK 3 and WebKitGTK 4.1)
// names a toolkit type or makes a toolkit call. What the engine sees happen
// it reports to its EngineHost, on the event-loop thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webhost/context_menu.hpp"
#include "webhost/webhost.hpp"

namespace webhost {

// One request to the page's scheme, held until it is answered. It may be
// answered, and let go, from any thread.
class SchemeRequest {
public:
    virtual ~SchemeRequest() = default;  // a request never answered fails in the page
    virtual std::string uri() const = 0;
    virtual std::string path() const = 0;  // without the query
    virtual std::string method() const = 0;
    virtual std::map<std::string, std::string> headers() const = 0;  // names lower-case
    // Whether it was made by the window's own web view.
    virtual bool from_window() const = 0;
    // The whole body, read without blocking the loop; `done` runs on the
    // loop with the body or why it could not be read (never a part of it).
    virtual void read_body(std::function<void(Result<std::string>)> done) = 0;
    // The answer; the first one counts. `cors` names the origin allowed to
    // read it, when not empty.
    virtual void finish(unsigned status, std::string content_type, std::string body, std::string cors) = 0;
};

// A message from the bridge's channel: a call (the command and its JSON
// text), or, for the byte answer parked under a ticket, the fetch of its next
// piece or the end of its fetching.
struct ChannelCall {
    enum class Kind { Call, NextPiece, Drop };
    Kind kind = Kind::Call;
    std::string name, arguments;  // a call's
    std::string ticket;           // a parked answer's
};
// The channel's answer, sent once from any thread.
using ChannelReply = std::function<void(std::string text)>;

// What the engine asks of the layer and tells it.
class EngineHost {
public:
    virtual ~EngineHost() = default;
    virtual void serve(std::shared_ptr<SchemeRequest> request) = 0;
    // Nothing when the message was not a call at all.
    virtual void channel_call(std::optional<ChannelCall> call, ChannelReply reply) = 0;
    // A navigation in any frame, and the document the top frame would show.
    virtual bool may_navigate(std::string_view uri) = 0;
    virtual bool may_show(std::string_view uri) = 0;
    // The window's close request; true refuses it.
    virtual bool close_requested() = 0;
    virtual void window_destroyed() = 0;
    // The top frame committed a new document.
    virtual void page_committed() = 0;
    // The web view's own menu was asked for; what it shows (none: no menu).
    virtual void context_menu(const std::vector<MenuItem>& shown) = 0;
    // The page's process stopped or started answering again.
    virtual void page_responsive(bool responsive) = 0;
    // The page's process ended (it crashed, or was stopped).
    virtual void page_ended() = 0;
};

// A script run at document start.
struct UserScript {
    std::string source;
    bool all_frames = false;  // else the top frame only
    std::string world;        // empty: the page's own script world
};

struct WindowSpec {
    WindowConfig window;
    Icon icon;
    std::string start_uri;
    std::vector<UserScript> scripts;
    // The message channel with reply, seen only in `channel_world`.
    std::string channel, channel_world;
    bool developer_extras = false;
};

class Engine {
public:
    virtual ~Engine() = default;
    // Opens the display and serves `scheme` to `host`; cross-origin reads of
    // the scheme are allowed when `cors` (a page from a development server).
    virtual Result<void> start(const std::string& product_name, const std::string& scheme, bool cors,
                               EngineHost& host) = 0;
    // Runs the event loop until `quit`; `ready` runs first, before anything
    // else the loop has queued.
    virtual void run(std::function<void()> ready) = 0;
    virtual void quit() = 0;
    // Runs `fn` on the event-loop thread: at once when called there,
    // otherwise queued. Any thread.
    virtual void post(std::function<void()> fn) = 0;

    virtual void open_window(const WindowSpec& spec) = 0;
    // Closes the window without reporting it (the loop has ended).
    virtual void close_window() = 0;
    // The address of what the window shows; nothing without a window.
    virtual std::optional<std::string> page_uri() const = 0;
    // Un-minimises the window and gives it the focus.
    virtual void present() = 0;
    // Ends the page's process, whatever it is running; the host hears page_ended.
    virtual void stop_page() = 0;
    // Loads the window's start address anew.
    virtual void reload_page() = 0;
    // Asks whether to stop the page that does not answer, over the window;
    // `done` runs on the loop with the answer. Closed, unanswered, by
    // `dismiss_stop_question` (the page answers again) or by another question.
    virtual void ask_stop_page(std::function<void(bool stop)> done) = 0;
    virtual void dismiss_stop_question() = 0;
    // Runs a script in the top frame; its result is dropped.
    virtual void run_script(const std::string& source) = 0;
    // A native file dialog over the window, without a nested loop; `done`
    // runs on the loop with the chosen paths, or nothing when cancelled.
    virtual void show_file_dialog(const FileDialog& dialog, FileDialogDone done) = 0;
};

std::unique_ptr<Engine> gtk_engine();

}  // namespace webhost
