// The smallest useful program, linked statically: the start-up cost of `morvane --version` is
// compared with it.
#include <cstdio>

int main() {
    std::puts("hello, world");
    return 0;
}
