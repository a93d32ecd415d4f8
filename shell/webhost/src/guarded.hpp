// Bodies of C callbacks (toolkit signals, D-Bus calls, queued loop calls):
// nothing thrown may cross back into C.
#pragma once

#include <cstdio>
#include <exception>

namespace webhost {

template <class F>
void guarded(const char* where, F&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "webhost: %s: %s\n", where, e.what());
    } catch (...) {
        std::fprintf(stderr, "webhost: %s: unknown failure\n", where);
    }
}

}  // namespace webhost
