#include <cstdio>

#include "main.h"

int main(int argc, char** argv) {
  return quad::serve(argc, argv, stdin, stdout);
}
