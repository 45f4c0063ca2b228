/*
 * Process entry point that passes its arguments on and returns RunApplication's result.
 */
#include "ui/qt/application.h"

int main(int argc, char** argv) { return parvelox::qt::RunApplication(argc, argv); }
