// Small meshes and request bytes built by the tests themselves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "field.h"

namespace quadtest {

struct Mesh {
    std::vector<double> positions;  // 3 per vertex
    std::vector<double> normals;
    std::vector<double> areas;
    std::vector<std::int64_t> edges;  // 2 per edge
    std::vector<std::int64_t> types;
    std::vector<double> constraint_dirs;
    std::vector<double> curvature_dirs;
    std::vector<double> strengths;

    std::size_t vertex_count() const { return areas.size(); }
    std::size_t edge_count() const { return edges.size() / 2; }
    void add_vertex(quad::Vec3 p, quad::Vec3 n, double area);
    void add_edge(std::int64_t a, std::int64_t b);
};

// A flat triangulated nx x ny grid in the plane z = 0 (a surface with a boundary).
Mesh grid(int nx, int ny, double step);
// A triangulated torus (a closed surface) with a curvature guide along the ring.
Mesh torus(int nu, int nv, double major, double minor);
// A triangulated open cylinder around the z axis (curved, with two boundaries).
Mesh cylinder(int around, int along, double radius, double step);

// The request bytes: header line, arrays 1 to 8, then the given spacing arrays.
std::string request(const std::string& header, const Mesh& mesh, const std::vector<std::vector<double>>& spacings = {});
std::string raw(const std::vector<double>& values);
std::string raw(const std::vector<std::int64_t>& values);

quad::Level level0(const Mesh& mesh);

struct Answer {
    int status = 0;
    std::string out;
};
// Runs `run` on a stream of the given input bytes; its status and all it wrote.
Answer run(const std::string& input, const std::function<int(std::FILE*, std::FILE*)>& run);
// Runs the driver on the given input bytes and arguments.
Answer serve(const std::string& input, std::vector<std::string> args = {});

// Splits a served answer into its status line and its binary64 values.
bool split_answer(const std::string& out, std::string& status_line, std::vector<double>& values);

}  // namespace quadtest
