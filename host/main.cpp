#include "app/run.h"

int main() { return pomizell::app::run(); }
