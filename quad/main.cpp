#include <csignal>
#include <cstdio>

#include "driver.h"

int main(int argc, char** argv) {
    // The exit status after a complete answer does not depend on whether the
    // reader took the bytes, so a closed output pipe must not kill the run.
    std::signal(SIGPIPE, SIG_IGN);
    quad::tune_memory();
    return quad::serve(argc, argv, stdin, stdout);
}
