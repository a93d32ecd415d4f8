// Times the phases of one kelda-quad run on a request read from standard input.
// The tool itself reads no clock; this driver links the same code and runs the
// same steps in the same order, writing the same answer bytes to standard output.
//   quad_bench               the tool's own hierarchy and solvers
//   quad_bench --reference   the plain transcription (tests/reference.cpp), from the same
//                            request reader
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"
#include "reference.h"

namespace {

using Clock = std::chrono::steady_clock;

double peak_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Page faults: each is a first touch of a page (4 KiB, or 2 MiB on huge
// pages), and on a virtual machine each can cost microseconds.
long page_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Processor time of this process, user and system: on a shared machine it
// varies less than the wall time, which also counts the waits for a core.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Phase {
    Clock::time_point start = Clock::now();
    double cpu = cpu_seconds();
    long faults = page_faults();
    void done(const std::string& name, double updates = 0) {
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double now_cpu = cpu_seconds();
        const long now_faults = page_faults();
        std::fprintf(stderr, "%-22s %8.3f s  cpu %7.3f s   peak RSS %8.1f MiB %8ld faults", name.c_str(), seconds,
                     now_cpu - cpu, peak_mib(), now_faults - faults);
        cpu = now_cpu;
        faults = now_faults;
        if (updates > 0) std::fprintf(stderr, "   %7.1f M vertex-neighbour updates/s", updates / seconds / 1e6);
        std::fprintf(stderr, "\n");
        start = Clock::now();
    }
};

// Vertex-neighbour pairs visited by one sweep over every level.
template <typename Levels>
double neighbour_entries(const Levels& levels) {
    double total = 0;
    for (const auto& level : levels)
        for (const auto& colour : level.colours) total += static_cast<double>(colour.neighbours.size());
    return total;
}

// The transcription's run, phase by phase.
void run_reference(quad::Request& request, Phase& phase) {
    std::vector<quadref::Level> levels =
        quadref::hierarchy(quadref::level0_of(request.level0), quad::min_vertices, quad::max_levels);
    request.level0 = quad::Level();  // the request's copy is not read again
    phase.done("hierarchy (" + std::to_string(levels.size()) + " levels)");
    const double entries = neighbour_entries(levels);
    const auto orientation =
        quadref::solve_orientation(levels, request.orientation_iterations, request.curvature_weight, request.seed);
    phase.done("orientation", entries * request.orientation_iterations);
    std::vector<quadref::Field> positions;
    for (std::size_t i = 0; i < request.scales.size(); ++i) {
        quadref::set_spacing(levels, request.spacings[i]);
        positions.push_back(quadref::solve_positions(levels, orientation, request.scales[i],
                                                     request.position_iterations, request.seed));
        phase.done("positions scale " + std::to_string(request.scales[i]), entries * request.position_iterations);
    }
    quadref::write_answer(stdout, levels.size(), orientation[0], positions);
    phase.done("write");
}

// How a sweep's neighbour entries divide between level 0 and the coarser levels.
void print_entry_shares(const std::vector<quad::Level>& levels) {
    double coarse = 0;
    for (std::size_t k = 1; k < levels.size(); ++k)
        for (const auto& colour : levels[k].colours) coarse += static_cast<double>(colour.neighbours.size());
    const double total = neighbour_entries(levels);
    std::fprintf(stderr, "neighbour entries per sweep: %.0f, of which coarser levels %.0f = %.0f %%\n", total, coarse,
                 total > 0 ? 100.0 * coarse / total : 0.0);
}

void run_tool(quad::Request& request, Phase& phase) {
    std::vector<quad::Level> levels = quad::hierarchy(std::move(request.level0), quad::min_vertices, quad::max_levels);
    quad::release_unconstrained(levels);
    quad::release_unspaced_areas(levels, request.spacings);
    const std::vector<std::int64_t> to_new = quad::group_classes(levels, 0);
    phase.done("hierarchy (" + std::to_string(levels.size()) + " levels)");
    print_entry_shares(levels);
    const double entries = neighbour_entries(levels);
    // As the tool does; the layout counts with the orientation phase.
    quad::plan_sweeps(levels, true);
    const auto orientation =
        quad::solve_orientation(levels, request.orientation_iterations, request.curvature_weight, request.seed, true);
    phase.done("orientation", entries * request.orientation_iterations);
    quad::release_orientation_inputs(levels);
    std::vector<std::vector<quad::Vec3>> positions;
    for (std::size_t i = 0; i < request.scales.size(); ++i) {
        quad::set_spacing(levels, quad::in_level_order(request.spacings[i], to_new));
        positions.push_back(
            quad::solve_positions(levels, orientation, request.scales[i], request.position_iterations, request.seed));
        phase.done("positions scale " + std::to_string(request.scales[i]), entries * request.position_iterations);
    }
    std::fprintf(stdout, "ok levels=%zu\n", levels.size());
    quad::write_field(stdout, orientation[0], to_new);
    for (const auto& field : positions) quad::write_field(stdout, field, to_new);
    std::fflush(stdout);
    phase.done("write");
}

}  // namespace

int main(int argc, char** argv) {
    const bool reference = argc > 1 && std::string(argv[1]) == "--reference";
    // The tool's own memory policy; the transcription runs as plain code does.
    if (!reference) quad::tune_memory();
    if (const char* w = std::getenv("QUAD_WIDTH")) quad::detail::force_sweep_width(std::atoi(w));
    // What keeping every level's pairings whole would gain, whatever its memory.
    if (const char* keep = std::getenv("QUAD_KEEP_PAIRINGS")) quad::detail::force_pairing_cache(std::atoi(keep) != 0);
    // Groups per sweep step, to weigh how closely the classes move together.
    if (const char* groups = std::getenv("QUAD_STEP_GROUPS")) quad::detail::force_step_groups(std::atoi(groups));
    Clock::time_point begin = Clock::now();
    Phase phase;
    quad::Request request;
    std::string error;
    if (!quad::read_request(stdin, request, error)) {
        std::fprintf(stderr, "error %s\n", error.c_str());
        return 1;
    }
    const double n = static_cast<double>(request.level0.positions.size());
    phase.done("read");
    if (reference) {
        run_reference(request, phase);
    } else {
        run_tool(request, phase);
    }
    double total = std::chrono::duration<double>(Clock::now() - begin).count();
    std::fprintf(stderr, "%-22s %8.3f s  cpu %7.3f s   peak RSS %8.1f MiB = %.0f bytes/vertex\n", "total", total,
                 cpu_seconds(), peak_mib(), peak_mib() * 1048576.0 / n);
    return 0;
}
