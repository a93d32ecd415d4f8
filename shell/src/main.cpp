/*
 * Program entry point, which hands all its work to talvo::run.
 */
#include "shell.hpp"

int main() { talvo::run(); }
