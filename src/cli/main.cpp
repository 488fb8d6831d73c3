#include "cli.hpp"

int main(int argc, char** argv) { return vorn::cli::run(argc, argv); }
