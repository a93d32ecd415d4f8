#include <malloc.h>

#include <csignal>
#include <cstdio>

#include "main.h"

int main(int argc, char** argv) {
    // The exit status after a complete answer does not depend on whether the
    // reader took the bytes, so a closed output pipe must not kill the run.
    std::signal(SIGPIPE, SIG_IGN);
    // Large arrays come and go between the phases of a run; a fixed mapping
    // threshold hands each one back to the system when it is freed, so the peak
    // memory is what is live, not what the heap once held.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    return quad::serve(argc, argv, stdin, stdout);
}
