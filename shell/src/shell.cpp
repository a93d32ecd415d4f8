#include "shell.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "assets/assets.hpp"
#include "backend.hpp"
#include "base/process.hpp"
#include "close_guard.hpp"
#include "commands.hpp"
#include "config.hpp"
#include "last_file.hpp"
#include "opened.hpp"
#include "paths.hpp"
#include "recovery.hpp"
#include "selftest.hpp"
#include "top_frame_ipc.hpp"

namespace talvo {
namespace {

constexpr std::size_t config_stack_bytes = 8 * 1024 * 1024;

[[noreturn]] void fatal(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::exit(101);
}

// The write end of the signal socket pair; the handler only records the
// signal there and so wakes the watching thread.
int signal_write_fd = -1;

extern "C" void record_signal(int signo) {
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] ssize_t n = ::write(signal_write_fd, &byte, 1);
    errno = saved;
}

base::Result<void> watch_signals(webhost::AppHandle& app) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return base::Error{std::strerror(errno)};
    ::fcntl(pair[1], F_SETFL, ::fcntl(pair[1], F_GETFL) | O_NONBLOCK);
    signal_write_fd = pair[1];
    struct sigaction action {};
    action.sa_handler = record_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signo : {SIGTERM, SIGINT, SIGHUP})
        if (::sigaction(signo, &action, nullptr) != 0) return base::Error{std::strerror(errno)};
    try {
        std::thread(exit_on_signals, pair[0], app).detach();
    } catch (const std::system_error& e) {
        return base::Error{std::strerror(e.code().value())};
    }
    return {};
}

// The start-up order fixes this step: the configuration is built on a thread
// of its own with an 8 MiB stack and joined at once, before the application is
// built. The builder itself needs little stack (it reads a few small
// compiled-in JSON files); the thread is kept so that the order and its
// failures (no thread: "unable to create thread with 8MiB stack"; a failed
// build: the generator's line, status 101) stay as the start-up describes
// them, and so that the stack the builder runs on does not depend on the
// limit (`ulimit -s`) the main thread was started with.
base::Result<webhost::Config> config_on_own_thread() {
    struct Job {
        base::Result<webhost::Config> result = base::Error{"not built"};
    } job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, config_stack_bytes);
    pthread_t thread;
    int err = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            auto* j = static_cast<Job*>(p);
            try {
                j->result = build_config();
            } catch (const std::exception& e) {
                j->result = base::Error{e.what()};
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    if (err != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(err));
    pthread_join(thread, nullptr);
    return std::move(job.result);
}

std::optional<webhost::Asset> embedded_asset(std::string_view path) {
    auto found = assets::resolve_asset(path);
    if (!found) return std::nullopt;
    return webhost::Asset{std::move(found->bytes), std::move(found->mime)};
}

// Where saves of an earlier run may have left temporaries: beside the shell's
// own files and beside every document it knows of.
std::vector<std::string> save_folders(const std::optional<std::string>& config_folder,
                                      const std::optional<std::string>& data_folder, Opened& opened, Recent& recent,
                                      Recovery& recovery) {
    std::vector<std::string> documents = opened.pending_documents();
    LastFile last = recent.snapshot();
    if (last.path) documents.push_back(*last.path);
    if (last.open_files) documents.insert(documents.end(), last.open_files->begin(), last.open_files->end());
    RecoveryState records = recovery.snapshot();
    for (const auto* list : {&records.pending, &records.current})
        for (const auto& r : *list)
            if (r.file_path) documents.push_back(*r.file_path);
    std::vector<std::string> folders;
    for (const auto& folder : {config_folder, data_folder})
        if (folder) folders.push_back(*folder);
    for (const auto& path : documents)
        if (last_file::is_document_path(path)) folders.push_back(std::filesystem::path(path).parent_path().string());
    return folders;
}

}  // namespace

void exit_on_signals(int signal_fd, webhost::AppHandle app) {
    pthread_setname_np(pthread_self(), "kelda-signals");
    unsigned char signo = 0;
    ssize_t n;
    do n = ::read(signal_fd, &signo, 1);
    while (n < 0 && errno == EINTR);
    if (n != 1) return;
    // The socket stays open: later signals are written into it and never
    // read, so they neither print again nor end the process.
    std::fprintf(stderr, "talvo: signal %d, exiting\n", signo);
    std::fflush(stderr);
    app.exit(0);
}

base::Result<ShellState> on_startup(webhost::AppHandle& app, std::shared_ptr<Opened> opened,
                                    std::shared_ptr<CloseGuard> close_guard, std::shared_ptr<Backend> backend) {
    bool launch_brought_documents = opened->has_pending_documents();
    const std::string& identifier = app.config().identifier;
    auto config_folder = app_config_folder(identifier), data_folder = app_data_folder(identifier);
    auto recent = Recent::load(config_folder, launch_brought_documents);
    auto recovery = Recovery::load(data_folder);
    app.spawn_blocking([folders = save_folders(config_folder, data_folder, *opened, *recent, *recovery)] {
        recovery::remove_stale_temporaries(folders);
    });
    start_backend(app, *backend);
    if (auto watching = watch_signals(app); !watching) return base::Error{watching.error()};
    return ShellState{std::move(opened), std::move(close_guard), std::move(recent), std::move(recovery),
                      std::move(backend)};
}

void on_exit(Backend& backend, webhost::RunEvent event) {
    if (event == webhost::RunEvent::Exit) backend.shutdown();
}

void run() {
    auto opened = std::make_shared<Opened>();
    auto args = base::process_arguments();
    auto cwd = base::current_folder();
    // The program name is not an argument.
    std::vector<std::string> launch(args.empty() ? args.end() : args.begin() + 1, args.end());
    opened->deliver(paths_from_args(launch, cwd));

    webhost::Builder builder;

    auto script = top_frame_ipc::build(webhost::ipc_protocol_template(), webhost::os_name);
    if (!script.ok()) fatal("talvo: " + script.error());
    builder.ipc_script(std::move(script).value());
    builder.assets(embedded_asset);

    builder.plugin(webhost::single_instance_plugin(
        args, cwd, [opened](webhost::AppHandle& app, std::vector<std::string> second_args, std::string second_cwd) {
            on_second_instance(app, *opened, second_args, second_cwd);
        }));
    builder.plugin(webhost::dialog_plugin());
    builder.plugin(webhost::fs_plugin());

    auto close_guard = std::make_shared<CloseGuard>();
    auto backend = std::make_shared<Backend>();
    builder.on_window_event([close_guard](webhost::AppHandle& app, const webhost::WindowEvent& event) {
        guard_close(app, *close_guard, event);
    });
    builder.on_context_menu(selftest::context_menu);
    // A page loaded anew finds its documents as it left them: the files it had
    // open reopen, and its unsaved documents, kept by the backend, are offered
    // for recovery (recovery_take hands over this run's records too).
    auto recent = std::make_shared<std::shared_ptr<Recent>>();
    builder.on_page_restart([recent](webhost::AppHandle&) {
        if (*recent) (*recent)->reopen_open_files();
    });
    // The commands are served once the setup hook has built the whole state.
    builder.setup(
        [opened, close_guard, backend, recent](webhost::AppHandle& app) -> base::Result<webhost::CommandHandler> {
            auto state = on_startup(app, opened, close_guard, backend);
            if (!state) return base::Error{state.error()};
            *recent = state.value().recent;
            return webhost::CommandHandler([state = std::move(state).value()](webhost::Invocation& call) {
                return dispatch_command(state, call);
            });
        });

    auto config = config_on_own_thread();
    // The generator's own line, the one diagnostic without the "talvo: " prefix.
    if (!config.ok()) fatal("the generated application configuration failed during creation: " + config.error());

    auto app = builder.build(std::move(config).value());
    if (!app.ok()) fatal("error while building talvo: " + app.error());
    int status = app.value().run([backend](webhost::AppHandle&, webhost::RunEvent event) { on_exit(*backend, event); });
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

}  // namespace talvo
