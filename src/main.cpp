/*
 * Entry point that hands the whole program over to kestrova::run.
 */
#include "app/startup.h"

int main() { kestrova::run(); }
