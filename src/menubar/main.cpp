#include "menubar_main.hpp"

int main(int argc, char** argv) { return vorn::runMenuBar(argc, argv); }
