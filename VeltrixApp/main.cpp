#include <cstdio>
int main() { std::puts("veltrix"); return 0; }
