#include "driver/driver.h"

int main(int argc, char** argv) { return talpo::talpo_main(argc, argv); }
