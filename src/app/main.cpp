/*
 * Program entry point: passes the arguments to kest::runApplication and returns its exit code.
 */
#include "app/Application.h"

int main(int argc, char *argv[]) { return kest::runApplication(argc, argv); }
