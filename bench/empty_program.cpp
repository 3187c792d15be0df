// The smallest program linked as the calculator is: what a whole run of any
// such program costs before it does anything (bench/start_up_bench.cpp).
int main() {}
